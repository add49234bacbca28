// What "Uninstall" does: removes the data folder whole, or says what is
// left and why; closes the catalog's window first, and only that one; copes
// with a hung catalog, with one that lets go of its files after its window
// or talks to every window on its way out, and with files other programs
// let go of a moment after the click.
#include "E2E.h"
#include "LabelName.h"

#include <ostream>
#include <vector>

namespace e2e {
namespace {

using Uninstall = E2E;

// A catalog whose process keeps its database open past its window, with the
// data folder that holds that database and one file more.
CatalogOptions CatalogHoldingItsDatabase(const std::string& data) {
    MakeFile(data + "\\db\\catalog.db", "database");
    MakeFile(data + "\\settings.dat", "s");
    CatalogOptions options;
    options.caption = kCatalogCaption;
    options.heldFile = data + "\\db\\catalog.db";
    return options;
}

TEST_F(Uninstall, SpaceKey) {
    const Cd cd = MakeCd();
    MakeFile(FreshDataFolder() + "\\settings.dat", "x");
    RunSteps steps;
    steps.start = [](Program& program) {
        WaitFor([&] { return program.Focus() == program.uninstallButton; }, 3000);
        EXPECT_EQ(program.uninstallButton, program.Focus()) << "the focus after the start is on \"Uninstall\"";
        program.Type(VK_SPACE);
    };
    UninstallOnce(cd, [](Program& program, const Box& box, ULONGLONG) { ExpectRemovedWhole(program, box); }, steps);
}

TEST_F(Uninstall, RemovesAll) {
    const Cd cd = MakeCd();
    MakeRemovableTree(FreshDataFolder());
    RunSteps steps;
    steps.afterOk = [](Program& program) {
        const auto why = NotAsItWas(program);
        EXPECT_FALSE(why) << "after OK the program stays up: " << why.value_or("");
    };
    UninstallOnce(cd, [](Program& program, const Box& box, ULONGLONG) { ExpectRemovedWhole(program, box); }, steps);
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
        // Only the causes, not the folders they keep.
        ExpectIncompleteBox(program, box, AppDataFolder() + "\\Trovamix\\",
                            {"readonly.txt: read-only", "sub\\deep\\locked.dat: read-only",
                             "v1.0\\: left in place, as its name holds a full stop",
                             "nested\\old.bak\\: left in place, as its name holds a full stop"},
                            4, kByHandAdvice);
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

// The shell is asked with the application's hidden window as its owner:
// that window is made with the first uninstall, not at the start, which it
// would hold back; top-level, of no size, never shown, with no icon, and
// the same one for every uninstall after.
std::vector<HWND> ApplicationWindows(Program& program) {
    std::vector<HWND> found;
    for (HWND window : TopWindowsOf(program.Id()))
        if (SameClass(ClassOf(window), "TApplication")) found.push_back(window);
    return found;
}

TEST_F(Uninstall, ApplicationWindowComesWithTheFirstRun) {
    const Cd cd = MakeCd();
    Program program(cd.exe);
    EXPECT_TRUE(ApplicationWindows(program).empty()) << "no application window at the start";
    std::vector<HWND> made;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(Format("uninstall %d", run));
        MakeFile(FreshDataFolder() + "\\settings.dat", "x");
        program.ClickOn(program.uninstallButton);
        const auto box = program.WaitBox(15000);
        ASSERT_TRUE(box) << "the result box";
        ExpectRemovedWhole(program, *box);
        ASSERT_TRUE(program.Dismiss(*box));
        const std::vector<HWND> now = ApplicationWindows(program);
        ASSERT_EQ(1u, now.size()) << "one application window";
        if (run == 2) {
            EXPECT_EQ(made, now) << "the one made at the first uninstall";
        }
        made = now;
    }
    HWND application = made.front();
    EXPECT_EQ("TApplication", ClassOf(application));
    EXPECT_EQ(GetDesktopWindow(), GetAncestor(application, GA_PARENT)) << "top-level";
    EXPECT_EQ(nullptr, GetWindow(application, GW_OWNER)) << "owned by no window";
    EXPECT_FALSE(IsWindowVisible(application)) << "never shown";
    RECT outer{};
    GetWindowRect(application, &outer);
    EXPECT_EQ("0x0", Format("%ldx%ld", outer.right - outer.left, outer.bottom - outer.top)) << "of no size";
    {
        HookQuery query(program);
        HookReply reply{};
        ASSERT_TRUE(query.Ask(application, reply)) << "a reply from inside the program";
        EXPECT_EQ(0u, reply.bigIcon) << "WM_GETICON ICON_BIG in-process";
        EXPECT_EQ(0u, reply.smallIcon) << "WM_GETICON ICON_SMALL in-process";
        EXPECT_EQ(0u, reply.classIcon) << "the class icon in-process";
    }
    ExpectExit(program);
}

// A catalog still running once the wait for it is over may write its data
// back as it closes: the removal goes ahead all the same, and the box says
// that the catalog still runs and what to do, never that all went well.
// One hangs (its window reads no messages); one answers the close request
// and stays open, as it does when it asks "Save changes?"; one closes its
// window but its process keeps its database open past the wait.
enum class StillRunning { Hangs, StaysOpen, Lingers };

struct StillRunningCase {
    const char* label;
    StillRunning how;
    std::string (*said)(const std::string& folder);  // the box's text
};

void PrintTo(const StillRunningCase& c, std::ostream* out) { *out << c.label; }

class CatalogStillRunning : public Uninstall, public ::testing::WithParamInterface<StillRunningCase> {};

TEST_P(CatalogStillRunning, TheRemovalGoesAheadAndTheBoxSaysSo) {
    const StillRunningCase& c = GetParam();
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    // Only the lingering one holds its database: it lets go 14 s after the
    // close request, past the 10 s the program gives it.
    CatalogOptions options = CatalogHoldingItsDatabase(data);
    if (c.how == StillRunning::Lingers) options.lingerMs = 14000;
    else options.heldFile.clear();
    MakeFile(data + "\\covers\\a.jpg", "j");
    options.hang = c.how == StillRunning::Hangs;
    options.stays = c.how == StillRunning::StaysOpen;
    StandInCatalog catalog(options);
    RunSteps steps;
    steps.boxBoundMs = 25000;
    UninstallOnce(
        cd,
        [&](Program& program, const Box& box, ULONGLONG elapsed) {
            Note(Format("the box appeared %llu ms after the click", elapsed));
            EXPECT_LE(elapsed, 15000u) << "the box appears within 15 s whatever the catalog does";
            if (c.how != StillRunning::Hangs) {
                EXPECT_TRUE(catalog.Closed()) << "the catalog was asked to close";
                EXPECT_GE(elapsed, 9000u) << "the catalog was given its time to end";
            }
            EXPECT_TRUE(catalog.process().Alive()) << "fixture: the catalog still runs";
            EXPECT_EQ(c.how != StillRunning::Lingers, IsWindow(catalog.Window()) != FALSE)
                << "fixture: the catalog's window stays unless it lingers without it";
            EXPECT_FALSE(Exists(data + "\\covers")) << "what nothing held went";
            // The lingering one still holds its database, and so that file's folders.
            EXPECT_EQ(c.how == StillRunning::Lingers, Exists(data)) << Leftovers(data);
            ExpectResultBox(program, box, c.said(data + "\\"));
        },
        steps);
}

INSTANTIATE_TEST_SUITE_P(Cases, CatalogStillRunning,
                         ::testing::Values(StillRunningCase{"hung", StillRunning::Hangs, boxtext::StillRunningFolderRemoved},
                                           StillRunningCase{"stays open", StillRunning::StaysOpen,
                                                            boxtext::StillRunningFolderRemoved},
                                           StillRunningCase{"lingers past the wait", StillRunning::Lingers,
                                                            [](const std::string& folder) {
                                                                return boxtext::StillRunningSomeStayed(
                                                                    folder, "db\\catalog.db: in use by another program\r\n");
                                                            }}),
                         LabelName());

// Every copy of the catalog is asked to close: two are open with the same
// caption, and the older one, with unsaved work, stays open. The box says
// the catalog still runs, never that all went well.
TEST_F(Uninstall, EveryCopyOfTheCatalogIsAsked) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\settings.dat", "s");
    CatalogOptions unsaved;
    unsaved.caption = kCatalogCaption;
    unsaved.stays = true;
    StandInCatalog older(unsaved);
    StandInCatalog newer(kCatalogCaption);
    RunSteps steps;
    steps.boxBoundMs = 25000;
    UninstallOnce(
        cd,
        [&](Program& program, const Box& box, ULONGLONG elapsed) {
            Note(Format("the box appeared %llu ms after the click", elapsed));
            EXPECT_TRUE(older.Closed()) << "the copy with unsaved work was asked to close";
            EXPECT_TRUE(newer.Closed()) << "the other copy was asked to close";
            EXPECT_TRUE(IsWindow(older.Window())) << "fixture: the copy with unsaved work stays open";
            EXPECT_FALSE(IsWindow(newer.Window())) << "the other copy closed";
            EXPECT_FALSE(Exists(data)) << Leftovers(data);
            ExpectResultBox(program, box, boxtext::StillRunningFolderRemoved(data + "\\"));
        },
        steps);
}

// A catalog that answers the close request by starting a new copy of itself
// and ending still runs.
TEST_F(Uninstall, ACatalogThatStartsAgainStillRuns) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\settings.dat", "s");
    CatalogOptions options;
    options.caption = kCatalogCaption;
    options.startsAgain = true;
    StandInCatalog catalog(options);
    UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG) {
        EXPECT_TRUE(catalog.Closed()) << "the catalog was asked to close";
        EXPECT_FALSE(catalog.process().Alive()) << "fixture: the first copy ended";
        EXPECT_NE(nullptr, catalog.AgainWindow()) << "fixture: the copy it started runs";
        EXPECT_FALSE(Exists(data)) << Leftovers(data);
        ExpectResultBox(program, box, boxtext::StillRunningFolderRemoved(data + "\\"));
    });
}

// No data folder, and a catalog that stays open: nothing was removed, and
// the box says there was nothing to remove, and that the catalog runs.
TEST_F(Uninstall, NoDataFolderWhileTheCatalogStays) {
    const Cd cd = MakeCd();
    RemoveTree(DataFolder());
    CatalogOptions options;
    options.caption = kCatalogCaption;
    options.stays = true;
    StandInCatalog catalog(options);
    RunSteps steps;
    steps.boxBoundMs = 25000;
    UninstallOnce(
        cd,
        [&](Program& program, const Box& box, ULONGLONG) {
            EXPECT_TRUE(catalog.Closed()) << "the catalog was asked to close";
            EXPECT_FALSE(Exists(DataFolder())) << "still no data folder";
            ExpectResultBox(program, box, boxtext::StillRunningNoFolder(DataFolder() + "\\"));
        },
        steps);
}

// A catalog may start the uninstaller in a folder of its own data (after an
// Open dialog there): the program's own current folder keeps nothing.
TEST_F(Uninstall, StartedInsideTheDataFolder) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\covers\\old\\a.jpg", "j");
    MakeFile(data + "\\settings.dat", "s");
    RunSteps steps;
    steps.currentFolder = data + "\\covers\\old";
    UninstallOnce(cd, [](Program& program, const Box& box, ULONGLONG) { ExpectRemovedWhole(program, box); }, steps);
}

// The system reads a caption only up to a zero byte: a title that holds one
// would name another program's window, "Notes" or one with no caption. No
// window's caption holds a zero byte, so none is asked to close.
TEST_F(Uninstall, TitleWithAZeroByte) {
    StandInCatalog notes("Notes");
    StandInCatalog untitled("");
    for (const std::string& title : {std::string("Notes\0 Spring", 13), std::string("\0Notes", 6)}) {
        SCOPED_TRACE("title=" + Quote(title));
        const Cd cd = MakeCd(CdOptions{"[General]\r\ntitle=" + title + "\r\n"});
        MakeFile(FreshDataFolder() + "\\settings.dat", "s");
        UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG) { ExpectRemovedWhole(program, box); });
        EXPECT_FALSE(notes.Closed()) << "the TFORM1 window \"Notes\" is left alone";
        EXPECT_FALSE(untitled.Closed()) << "the TFORM1 window with no caption is left alone";
    }
    EXPECT_TRUE(IsWindow(notes.Window()) && IsWindow(untitled.Window())) << "both windows still exist";
}

// The catalog's process holds a file 1.5 s past its window: the removal
// waits for that process to end, not for the window.
TEST_F(Uninstall, CatalogLetsGoLate) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    CatalogOptions options = CatalogHoldingItsDatabase(data);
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

// A picture viewer (an indexer, a virus scanner) has a data file open with
// delete sharing and lets go 0.7 s after the click: the file's name outlives
// its deletion for that moment and keeps its folder, which must go all the
// same.
TEST_F(Uninstall, PendingDeletion) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    const std::string cover = data + "\\covers\\cover.jpg";
    MakeFile(cover, "jpeg");
    MakeFile(data + "\\covers\\back.jpg", "jpeg");
    MakeFile(data + "\\settings.dat", "s");
    HeldFile viewer(cover, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    RunSteps steps;
    steps.meanwhile = [&viewer](Program&) {
        Sleep(700);
        viewer.Release();
    };
    UninstallOnce(
        cd,
        [](Program& program, const Box& box, ULONGLONG elapsed) {
            Note(Format("the viewer let go 700 ms and the box appeared %llu ms after the click", elapsed));
            EXPECT_LT(elapsed, 5000u) << "the box appears within a few seconds";
            ExpectRemovedWhole(program, box);
        },
        steps);
}

// A catalog that talks to every window on its way out waits for the
// uninstaller's windows to answer; the uninstaller, waiting for that
// catalog's process to end, must answer them.
TEST_F(Uninstall, CatalogBroadcastsOnExit) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    CatalogOptions options = CatalogHoldingItsDatabase(data);
    options.broadcast = true;
    StandInCatalog catalog(options);
    EXPECT_FALSE(IsWindowVisible(catalog.Window())) << "fixture: the stand-in's window is hidden";
    UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG elapsed) {
        Note(Format("the box appeared %llu ms after the click", elapsed));
        EXPECT_FALSE(catalog.process().Alive()) << "the catalog's process has ended by then";
        if (const auto took = catalog.BroadcastTime()) Note(Format("the catalog's broadcast took %llu ms", *took));
        else ADD_FAILURE() << "the catalog told every window that its settings changed";
        EXPECT_LT(elapsed, 5000u) << "the box appears within a few seconds";
        ExpectRemovedWhole(program, box);
    });
    EXPECT_TRUE(catalog.process().WaitEnd(10000)) << "the catalog's process ends after its close request";
}

// A read-only file stays, and the box names it with its reason; a second
// click would change nothing, so the advice is to delete it by hand.
TEST_F(Uninstall, ReadOnlyNamed) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\notes\\2024.txt", "kept", FILE_ATTRIBUTE_READONLY);
    MakeFile(data + "\\notes\\2023.txt", "gone");
    MakeFile(data + "\\settings.dat", "s");
    UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG) {
        EXPECT_TRUE(Exists(data + "\\notes\\2024.txt")) << "stays: the read-only file";
        EXPECT_FALSE(Exists(data + "\\notes\\2023.txt")) << "removed: " << data << "\\notes\\2023.txt";
        EXPECT_FALSE(Exists(data + "\\settings.dat")) << "removed: " << data << "\\settings.dat";
        ExpectResultBox(program, box, boxtext::Incomplete(data + "\\", "notes\\2024.txt: read-only\r\n", kByHandAdvice));
    });
}

}  // namespace
}  // namespace e2e
