// The error report: a catalog.ini that cannot be read ends the program
// with the report, before anything has changed.
#include "E2E.h"

namespace e2e {
namespace {

// The report shows an address with a pointer's width, and this program is
// built for the same word size as the exe it tests: 8 digits on the 32-bit
// build, 16 on the 64-bit one.
constexpr std::size_t kAddressDigits = 2 * sizeof(void*);

// Head, the address in upper-case hex digits, tail.
bool MatchesReport(const std::string& text, const std::string& message) {
    const std::string head = "Exception EInOutError in module Uninstall.exe at ";
    const std::string tail = ".\n" + message;
    if (text.size() != head.size() + kAddressDigits + tail.size()) return false;
    if (text.compare(0, head.size(), head) != 0) return false;
    for (std::size_t i = head.size(); i < head.size() + kAddressDigits; ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'F'))) return false;
    return text.compare(head.size() + kAddressDigits, tail.size(), tail) == 0;
}

class Errors : public E2E {
protected:
    void Run(bool dataFolderOnCd, const std::string& message) {
        const Cd cd = MakeCd(CdOptions{nullptr, dataFolderOnCd});
        const std::string data = FreshDataFolder();
        MakeFile(data + "\\marker.txt", "m");
        MakeFile(data + "\\sub\\s.txt", "s");
        const auto untouched = [&] { return Exists(data + "\\marker.txt") && Exists(data + "\\sub\\s.txt"); };
        StandInCatalog titled(kCatalogCaption);
        StandInCatalog untitled(" - Trovamix");
        Program program(cd.exe);
        Program::Click(program.uninstallButton);
        const auto box = program.WaitBox(15000);
        ASSERT_TRUE(box) << "the error report after the click on \"Uninstall\"";
        EXPECT_EQ(1, program.VisibleBoxes()) << "one message box";
        EXPECT_EQ("Application Error", box->caption);
        EXPECT_TRUE(MatchesReport(box->text, message))
            << "the report's text\n  expected: "
            << Quote("Exception EInOutError in module Uninstall.exe at " + std::string(kAddressDigits, 'X') + ".\n" +
                     message)
            << " (X: an upper-case hex digit)\n  actual:   " << Quote(box->text);
        ExpectSingleOk(*box);
        EXPECT_EQ(nullptr, box->owner) << "the report has no owner window (GW_OWNER)";
        EXPECT_TRUE(box->iconShown) << "the report shows the error icon";
        EXPECT_FALSE(IsWindowEnabled(program.window)) << "the main window is disabled while it shows (task-modal)";
        EXPECT_TRUE(untouched()) << "the data folder is untouched while the report shows";
        EXPECT_FALSE(titled.Closed() || untitled.Closed()) << "no catalog window was asked to close";
        EXPECT_TRUE(program.Dismiss(*box));
        const auto code = program.Finish(10000);
        ASSERT_TRUE(code) << "the program ends after OK on the report";
        EXPECT_EQ(1u, *code) << "the exit code after the report";
        EXPECT_TRUE(untouched()) << "the data folder is untouched after the end";
        EXPECT_FALSE(titled.Closed() || untitled.Closed()) << "the catalog windows were not closed";
    }
};

TEST_F(Errors, NoCatalogIni) { Run(true, "File not found."); }
TEST_F(Errors, NoDataFolderOnCd) { Run(false, "Invalid filename."); }

}  // namespace
}  // namespace e2e
