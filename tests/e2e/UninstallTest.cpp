// What "Uninstall" does: removes the data folder whole, or says what is
// left; closes the catalog's window first, and only that one; copes with a
// hung catalog and with one that lets go of its files after its window.
#include "E2E.h"

#include <vector>

namespace e2e {
namespace {

using Uninstall = E2E;

// A data folder with hidden, system and nested content, nothing read-only.
void MakeRemovableTree(const std::string& data) {
    MakeFile(data + "\\settings.dat", "x");
    MakeFile(data + "\\hidden.dat", "x", FILE_ATTRIBUTE_HIDDEN);
    MakeFile(data + "\\system.dat", "x", FILE_ATTRIBUTE_SYSTEM);
    MakeFile(data + "\\both.dat", "x", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    MakeFile(data + "\\noext", "x");
    MakeFile(data + "\\cache\\a.bin", "a");
    MakeFile(data + "\\cache\\deeper\\deepest\\z.bin", "z");
    MakeFolder(data + "\\cache\\empty");
    MakeFolder(data + "\\hiddendir", FILE_ATTRIBUTE_HIDDEN);
    MakeFile(data + "\\hiddendir\\h.txt", "h", FILE_ATTRIBUTE_HIDDEN);
    MakeFolder(data + "\\systemdir", FILE_ATTRIBUTE_SYSTEM);
    MakeFile(data + "\\systemdir\\s.txt", "s");
}

TEST_F(Uninstall, SpaceKey) {
    const Cd cd = MakeCd();
    MakeFile(FreshDataFolder() + "\\settings.dat", "x");
    Program program(cd.exe);
    WaitFor([&] { return program.Focus() == program.uninstallButton; }, 3000);
    EXPECT_EQ(program.uninstallButton, program.Focus()) << "the focus after the start is on \"Uninstall\"";
    program.PressKey(VK_SPACE);
    const auto box = program.WaitBox(15000);
    ASSERT_TRUE(box) << "a message box after Space on \"Uninstall\"";
    ExpectRemovedWhole(program, *box);
    EXPECT_TRUE(program.Dismiss(*box));
    ExpectExit(program);
}

TEST_F(Uninstall, RemovesAll) {
    const Cd cd = MakeCd();
    MakeRemovableTree(FreshDataFolder());
    Program program(cd.exe);
    Program::Click(program.uninstallButton);
    const auto box = program.WaitBox(15000);
    ASSERT_TRUE(box);
    ExpectRemovedWhole(program, *box);
    EXPECT_TRUE(program.Dismiss(*box));
    const auto why = program.StaysUp(500);
    EXPECT_FALSE(why) << "after OK the program stays up: " << why.value_or("");
    ExpectExit(program);
}

TEST_F(Uninstall, NoDataFolder) {
    const Cd cd = MakeCd();
    RemoveTree(DataFolder());
    UninstallOnce(cd, [](Program& program, const Box& box, ULONGLONG) {
        ExpectResultBox(program, box, kSuccessText);
    });
    EXPECT_FALSE(Exists(DataFolder())) << "still no data folder";
}

TEST_F(Uninstall, Incomplete) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\plain.txt", "p");
    MakeFile(data + "\\readonly.txt", "r", FILE_ATTRIBUTE_READONLY);
    MakeFile(data + "\\sub\\other.txt", "o");
    MakeFile(data + "\\sub\\deep\\locked.dat", "l", FILE_ATTRIBUTE_READONLY);
    MakeFile(data + "\\sub\\deep\\free.dat", "f");
    MakeFile(data + "\\gone\\x.txt", "x");
    MakeFile(data + "\\v1.0\\inside.txt", "i");
    MakeFile(data + "\\nested\\old.bak\\b.txt", "b");
    MakeFile(data + "\\nested\\n.txt", "n");
    UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG) {
        for (const char* name : {"", "\\readonly.txt", "\\sub", "\\sub\\deep", "\\sub\\deep\\locked.dat", "\\v1.0",
                                 "\\v1.0\\inside.txt", "\\nested", "\\nested\\old.bak", "\\nested\\old.bak\\b.txt"})
            EXPECT_TRUE(Exists(data + name)) << "stays: " << data + name;
        for (const char* name : {"\\plain.txt", "\\sub\\other.txt", "\\sub\\deep\\free.dat", "\\gone", "\\nested\\n.txt"})
            EXPECT_FALSE(Exists(data + name)) << "removed: " << data + name;
        ExpectResultBox(program, box, IncompleteText(AppDataFolder() + "\\Trovamix\\"));
    });
}

TEST_F(Uninstall, ClosesCatalog) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\db\\catalog.db", "database");
    MakeFile(data + "\\marker.txt", "m");
    MakeFile(data + "\\settings.dat", "s", FILE_ATTRIBUTE_HIDDEN);
    CatalogOptions options;
    options.caption = kCatalogCaption;
    options.heldFile = data + "\\db\\catalog.db";
    options.marker = data + "\\marker.txt";
    StandInCatalog target(options);
    std::vector<std::unique_ptr<StandInCatalog>> others;
    for (const char* caption : {"Autumn Catalog - Trovamix", " - Trovamix", "Old Catalog - Trovamix",
                                "Wrong Case - Trovamix", "Spring Catalog"})
        others.push_back(std::make_unique<StandInCatalog>(caption));
    ASSERT_FALSE(DeleteFileW(LongForm(data + "\\db\\catalog.db").c_str()))
        << "fixture: the held file cannot be deleted while the catalog is open";
    UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG elapsed) {
        EXPECT_TRUE(target.Closed()) << "the catalog window \"" << kCatalogCaption << "\" received WM_CLOSE";
        EXPECT_TRUE(target.MarkerAtClose()) << "WM_CLOSE came before the removal (the data folder was whole then)";
        if (target.Closed())
            Note(Format("WM_CLOSE arrived %llu ms after the click", target.CloseTime() - (Now() - elapsed)));
        EXPECT_FALSE(IsWindow(target.Window())) << "the catalog window is gone";
        for (const auto& other : others) {
            EXPECT_FALSE(other->Closed()) << "the TFORM1 window \"" << other->Caption() << "\" is left alone";
            EXPECT_TRUE(IsWindow(other->Window())) << "the TFORM1 window \"" << other->Caption() << "\" still exists";
        }
        ExpectRemovedWhole(program, box);
    });
}

// No title line: the caption searched for is " - Trovamix".
TEST_F(Uninstall, NoTitle) {
    const Cd cd = MakeCd(CdOptions{"[General]\r\nTitle=Spring Catalog\r\ntitles=Spring Catalog\r\n"});
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\held.dat", "h");
    CatalogOptions untitledOptions;
    untitledOptions.caption = " - Trovamix";
    untitledOptions.heldFile = data + "\\held.dat";
    StandInCatalog untitled(untitledOptions);
    StandInCatalog titled(kCatalogCaption);
    UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG) {
        EXPECT_TRUE(untitled.Closed()) << "the TFORM1 window \" - Trovamix\" received WM_CLOSE";
        EXPECT_FALSE(titled.Closed()) << "the TFORM1 window \"" << kCatalogCaption << "\" is left alone";
        ExpectRemovedWhole(program, box);
    });
}

TEST_F(Uninstall, HungCatalog) {
    const Cd cd = MakeCd();
    MakeFile(FreshDataFolder() + "\\settings.dat", "s");
    CatalogOptions options;
    options.caption = kCatalogCaption;
    options.hang = true;
    StandInCatalog hung(options);
    Program program(cd.exe);
    const ULONGLONG clicked = Now();
    Program::Click(program.uninstallButton);
    const auto box = program.WaitBox(20000);
    ASSERT_TRUE(box) << "a message box despite the hung catalog window";
    const ULONGLONG elapsed = Now() - clicked;
    Note(Format("the box appeared %llu ms after the click", elapsed));
    EXPECT_LE(elapsed, 15000u) << "the box appears within 15 s despite the hung catalog window";
    ExpectRemovedWhole(program, *box);
    EXPECT_TRUE(program.Dismiss(*box));
    ExpectExit(program);
}

// The catalog's process holds a file 1.5 s past its window: the removal
// waits for that process to end, not for the window.
TEST_F(Uninstall, CatalogLetsGoLate) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\db\\catalog.db", "database");
    MakeFile(data + "\\settings.dat", "s");
    CatalogOptions options;
    options.caption = kCatalogCaption;
    options.heldFile = data + "\\db\\catalog.db";
    options.lingerMs = 1500;
    StandInCatalog catalog(options);
    EXPECT_FALSE(IsWindowVisible(catalog.Window())) << "fixture: the stand-in's window is hidden";
    UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG elapsed) {
        Note(Format("the box appeared %llu ms after the click", elapsed));
        EXPECT_LT(elapsed, 10000u) << "the box appears within 10 s of the click";
        EXPECT_FALSE(catalog.process().Alive()) << "the catalog's process has ended by then";
        EXPECT_EQ(0u, catalog.process().ExitCode()) << "the catalog's process ended by itself";
        ExpectRemovedWhole(program, box);
    });
    EXPECT_TRUE(catalog.process().WaitEnd(10000)) << "the catalog's process ends after its close request";
}

}  // namespace
}  // namespace e2e
