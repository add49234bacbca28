// The end-to-end test program's entry and shared fixture.
//
//   e2e_tests.exe --exe PATH --shipped PATH [--area NAME] [gtest flags]
//
// --area runs the cases written in <NAME>Test.cpp, whatever their suite.
#include "E2E.h"

#include <cstdio>

namespace e2e {

namespace {
std::string g_exe;
std::string g_shipped;
}  // namespace

const std::string& ExeUnderTest() { return g_exe; }
const std::string& ShippedExe() { return g_shipped; }

std::string IncompleteText(const std::string& dataFolder) {
    return "Trovamix could not be completely uninstalled.\r\n\r\nSome of its data is still in the folder\r\n" +
           dataFolder + "\r\n\r\nClose Trovamix and click Uninstall again, or delete the rest of that folder by hand.";
}

void E2E::SetUp() {
    const std::string appData = AppDataFolder();
    ASSERT_TRUE(!appData.empty() && IsFolder(appData)) << "the prefix has no application-data folder: "
                                                       << Quote(appData);
    Note("data folder " + DataFolder());
}

void E2E::TearDown() { RemoveTree(DataFolder()); }

std::string E2E::CaseFolder() const {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return SystemDrive() + "trovamix-e2e\\" + test->test_suite_name() + "." + test->name();
}

Cd E2E::MakeCd(const CdOptions& options) { return LayOutCd(CaseFolder() + "\\cd", ExeUnderTest(), options); }

void E2E::UninstallOnce(const Cd& cd, const std::function<void(Program&, const Box&, ULONGLONG)>& atBox) {
    Program program(cd.exe);
    const ULONGLONG clicked = Now();
    Program::Click(program.uninstallButton);
    const auto box = program.WaitBox(15000);
    ASSERT_TRUE(box) << "a message box within 15 s of the click on \"Uninstall\"";
    atBox(program, *box, Now() - clicked);
    EXPECT_TRUE(program.Dismiss(*box)) << "the box closes with OK";
    ExpectExit(program);
}

void ExpectSingleOk(const Box& box) {
    std::string texts;
    for (const auto& text : box.buttonTexts) texts += (texts.empty() ? "" : ", ") + Quote(text);
    EXPECT_TRUE(box.buttonTexts.size() == 1 && box.buttonTexts[0] == "OK") << "a single OK button; found: " << texts;
}

void ExpectResultBox(Program& program, const Box& box, const std::string& text) {
    EXPECT_EQ(1, program.VisibleBoxes()) << "one message box";
    EXPECT_EQ("Uninstaller", box.caption) << "the result box's caption";
    EXPECT_TRUE(Wide(text) == box.wideText) << "the result box's text\n  expected: " << Quote(text)
                                            << "\n  actual:   " << Quote(box.text);
    ExpectSingleOk(box);
    EXPECT_EQ(nullptr, box.owner) << "the result box has no owner window (GW_OWNER)";
    EXPECT_FALSE(box.iconShown) << "the result box shows no icon (MB_OK)";
    EXPECT_TRUE(IsWindowEnabled(program.window)) << "the main window stays enabled while the result box shows";
}

void ExpectRemovedWhole(Program& program, const Box& box) {
    const std::string data = DataFolder();
    EXPECT_FALSE(Exists(data)) << "the data folder is removed; " << (Exists(data) ? Leftovers(data) : "");
    ExpectResultBox(program, box, kSuccessText);
}

void ExpectExit(Program& program) {
    const auto code = program.Exit();
    ASSERT_TRUE(code) << "the program ends after a click on \"Exit\"";
    EXPECT_EQ(0u, *code) << "the exit code after \"Exit\"";
}

}  // namespace e2e

namespace {

// The full names of the cases written in <area>Test.cpp.
std::string AreaFilter(const std::string& area) {
    const std::string file = area + "Test.cpp";
    std::string filter;
    const auto* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const auto* suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const auto* test = suite->GetTestInfo(j);
            const std::string path = test->file();
            if (path.size() > file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0 &&
                (path[path.size() - file.size() - 1] == '/' || path[path.size() - file.size() - 1] == '\\'))
                filter += (filter.empty() ? "" : ":") + std::string(suite->name()) + "." + test->name();
        }
    }
    return filter;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    winetest::SetProblemReporter([](const std::string& text) { ADD_FAILURE() << text; });
    const std::vector<std::string> arguments = winetest::Arguments();
    std::string area;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option.compare(0, 7, "--gtest") == 0) continue;
        if (i + 1 >= arguments.size()) {
            std::fprintf(stderr, "usage: e2e_tests.exe --exe PATH --shipped PATH [--area NAME] [gtest flags]\n");
            return 2;
        }
        if (option == "--exe") e2e::g_exe = arguments[++i];
        else if (option == "--shipped") e2e::g_shipped = arguments[++i];
        else if (option == "--area") area = arguments[++i];
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    for (const std::string* exe : {&e2e::g_exe, &e2e::g_shipped}) {
        if (exe->empty() || !winetest::Exists(*exe)) {
            std::fprintf(stderr, "an exe to test is missing: %s\n", winetest::Quote(*exe).c_str());
            return 1;
        }
    }
    if (!area.empty()) {
        const std::string filter = AreaFilter(area);
        if (filter.empty()) {
            std::fprintf(stderr, "no cases in the area %s (%sTest.cpp)\n", area.c_str(), area.c_str());
            return 1;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
