// What a click on "Uninstall" does, seen through the fake machine.
#include "FakeTest.h"

#include "BoxTexts.h"

#include "common/Exceptions.h"
#include "platform/Application.h"

#include <functional>
#include <ostream>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kAppData = "C:\\Users\\Ann\\AppData\\Roaming";
// The two spellings are not interchangeable: the box names the folder with a trailing separator,
// while the fake machine's log has none. Both are built from kAppData, which has to stay above
// them because namespace constants in one file are initialised in order.
const std::string kDataFolder = kAppData + "\\Trovamix\\";
const std::string kFolder = kAppData + "\\Trovamix";
const char kSuccess[] = "Trovamix has been successfully uninstall!";
const char kSettings[] = "C:\\Program\\data\\catalog.ini";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The incomplete box: its opening, the folder line, what stayed (lines ending
// in CR LF) and the closing advice.
const char kTryAgain[] = "Close Trovamix and click Uninstall again, or delete the rest of that folder by hand.";
// The advice depends on why entries stayed: something in use asks for another try, access denied
// mentions an administrator, and the other reasons in these tests get this plain line. Where a
// file in use stayed beside a read-only one, the other try wins.
const char kByHand[] = "You can delete the rest of that folder by hand.";
const char kByHandDenied[] =
    "You can delete the rest of that folder by hand (perhaps with an administrator's help).";

using boxtext::Incomplete;
using boxtext::StillRunningFolderRemoved;
using boxtext::StillRunningSomeStayed;

// Builds the main window on the fake machine, and leaves it to the test to set up the folder, the
// settings and the catalog's windows before the click. The checks then read the fake's log, its
// boxes and its clock.
class UninstallAction : public FakeTest {
protected:
    void SetUp() override {
        FakeTest::SetUp();
        BuildMainWindow(Form1, nullptr);
        fake::ClearLog();
    }
    // Runs after tests whose handler threw as well, so a cursor left waiting on an error path
    // fails there too. It is asked before the base class tears down.
    void TearDown() override {
        EXPECT_FALSE(fake::WaitCursorShown()) << "the wait cursor stayed";
        FakeTest::TearDown();
    }

    // Sets the two things a click reads, the shell's folder and the settings file. The default
    // title makes the caption searched for "Spring Catalog - Trovamix". No data folder is made
    // here, so a test that adds none runs with nothing to remove.
    static void Catalog(const std::string& appData,
                        const std::string& settings = "[Catalog]\r\ntitle=Spring Catalog\r\n") {
        fake::SetShellAppData(appData);
        fake::MakeFile(kSettings, settings);
    }

    // A failed ASSERT_TRUE returns from this helper alone: the test that called it goes on.
    static void ClickUninstall() { ASSERT_TRUE(fake::Click(Form1->UninstallButton)); }

    // Holds list and close-request as well, which remove nothing: a test that expects this to be
    // empty also shows that no walk began and that the catalog was left alone.
    static std::vector<std::string> Changes() {
        return LogOf({"list", "delete", "rmdir", "rmlink", "close-request"});
    }

    // The latest box, or empty text if none showed, so that a test without a box fails its
    // comparison instead of reading from an empty list.
    static std::string Said() { return fake::Messages().empty() ? std::string() : fake::Messages().back().text; }
};

// The database is held until the catalog's window closes, so a removal begun earlier would find it
// in use and leave the folder. The file under Other shows that the removal stays within the data
// folder.
TEST_F(UninstallAction, ClosesTheCatalogThenRemovesTheFolderThenReports) {
    Catalog(kAppData);
    fake::MakeFile(kAppData + "\\Trovamix\\catalog.db");
    fake::MakeFile(kAppData + "\\Trovamix\\Cache\\page.bin");
    fake::HoldOpen(kAppData + "\\Trovamix\\catalog.db");
    fake::MakeFile(kAppData + "\\Other\\keep.txt");
    // The catalog lets go of its database when it closes.
    fake::WindowBehaviour catalog;
    catalog.onClose = [] { fake::LetGo(kAppData + "\\Trovamix\\catalog.db"); };
    fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix", catalog);
    ClickUninstall();

    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_TRUE(fake::IsFile(kAppData + "\\Other\\keep.txt"));
    ASSERT_EQ(fake::CloseRequests().size(), 1u);
    EXPECT_EQ(fake::CloseRequests()[0].timeoutMs, 10000u);

    const int located = fake::IndexOf("shell-appdata");
    const int read = fake::IndexOf("read-file");
    const int closed = fake::IndexOf("close-request");
    const int firstSearch = fake::IndexOf("list");
    // A negative index would pass the comparisons below, so these two are checked first. The other
    // two need no check of their own: closed has to exceed located, and firstSearch has to exceed
    // closed, so both are then above 0.
    ASSERT_GE(located, 0);
    ASSERT_GE(read, 0);
    EXPECT_LT(located, closed);
    EXPECT_LT(read, closed);
    EXPECT_LT(closed, firstSearch);
    EXPECT_THAT(fake::Log("message"), ElementsAre("Uninstaller|Trovamix has been successfully uninstall!"));
    EXPECT_EQ(fake::Events().back().op, "message-closed") << "nothing after the box";
}

TEST_F(UninstallAction, WaitCursorFromTheClickUntilTheBox) {
    Catalog(kAppData);
    fake::MakeFile(kAppData + "\\Trovamix\\x.txt");
    fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix");
    ClickUninstall();
    // LogOf writes the event's name, a blank and its detail, while Log gives the detail alone. The
    // wait cursor comes before the shell is asked, and the normal one is logged after the box's
    // entry.
    EXPECT_THAT(LogOf({"cursor", "shell-appdata", "close-request", "delete", "message"}),
                ElementsAre("cursor wait", "shell-appdata " + kAppData, "close-request Spring Catalog - Trovamix",
                            "delete " + kFolder + "\\x.txt", "message Uninstaller|" + std::string(kSuccess),
                            "cursor normal"));
}

// There is no settings file, so reading it raises EInOutError with the wait cursor and the session
// block already in place. Both have to be undone on the way out, and the run has to count as over,
// or the window would go on refusing to close.
TEST_F(UninstallAction, WaitCursorAndSessionEndBlockEndWhenAnErrorLeavesTheHandler) {
    fake::SetShellAppData(kAppData);
    EXPECT_THROW(ClickUninstall(), EInOutError);
    EXPECT_THAT(fake::Log("cursor"), ElementsAre("wait", "normal"));
    EXPECT_THAT(fake::Log("session-end-unblock"), ::testing::SizeIs(1));
    EXPECT_TRUE(fake::QueryEndSession());
    EXPECT_TRUE(fake::RequestClose(Form1->Window)) << "the run is over: a close goes ahead";
}

// ---- The catalog and its process ---------------------------------------------

struct CatalogCase {
    const char* label;
    // How long the window takes to answer the close request. endsAfterMs runs from that answer:
    // 300 and 1500 put the end of the program at 1800.
    unsigned answerMs;
    bool answers;
    int endsAfterMs;  // negative: never
    bool lettingGoOnEnd;  // the catalog holds a data file until its program ends
    std::vector<std::string> steps;  // close, end and removal events, in order
    bool folderGone;
    std::uint32_t ms;  // from the click to the box
    std::string said;  // the box's text
    bool windowStays = false;  // it handles the request and stays open (it asks "Save changes?")
};

class CatalogProcess : public UninstallAction, public ::testing::WithParamInterface<CatalogCase> {};

// Each row gives the catalog a way to answer and to end, then compares the order of events, the
// fate of the folder, the fake time until the box and the box's text. A program that outlasts the
// bound does not stop the removal, which goes on and says that the catalog still runs.
TEST_P(CatalogProcess, IsWaitedForWithinTheBoundBeforeTheRemoval) {
    const CatalogCase& c = GetParam();
    Catalog(kAppData);
    const std::string held = kAppData + "\\Trovamix\\catalog.db";
    fake::MakeFile(held);
    fake::WindowBehaviour catalog;
    catalog.answerMs = c.answerMs;
    catalog.answers = c.answers;
    catalog.endsAfterMs = c.endsAfterMs;
    catalog.closes = !c.windowStays;
    // With no held file, the folder can go even while the catalog runs; this separates the box
    // that says the folder was removed from the one that lists what stayed.
    if (c.lettingGoOnEnd) {
        fake::HoldOpen(held);
        catalog.onEnd = [held] { fake::LetGo(held); };
    }
    fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix", catalog);
    const std::uint32_t start = fake::Now();
    ClickUninstall();
    ASSERT_EQ(fake::CloseRequests().size(), 1u);
    EXPECT_EQ(fake::CloseRequests()[0].timeoutMs, 10000u);
    EXPECT_EQ(LogOf({"close-request", "process-end", "list"}), c.steps);
    EXPECT_EQ(fake::Exists(kDataFolder), !c.folderGone);
    EXPECT_EQ(fake::Messages().at(0).shownAt - start, c.ms);
    EXPECT_EQ(Said(), c.said);
}

const std::string kCaption = "Spring Catalog - Trovamix";
const std::string kDatabaseInUse = "catalog.db: in use by another program\r\n";

// The edge is 10000 ms from the request: 2000 to answer and 8000 to end still counts as ended,
// while 2000 and 8500 make 10500, so the removal starts at 10000 with the database in use. A
// window that answers at 12000 or not at all costs the same 10000. In the last row the window
// answers at once but stays, and its program is waited for until the bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogProcess,
    ::testing::Values(
        CatalogCase{"ends at once", 0, true, 0, true,
                    {"close-request " + kCaption, "process-end " + kCaption, "list " + kFolder}, true, 0, kSuccess},
        // However slowly, within the bound.
        CatalogCase{"lets go late", 300, true, 1500, true,
                    {"close-request " + kCaption, "process-end " + kCaption, "list " + kFolder}, true, 1800, kSuccess},
        CatalogCase{"ends at the bound", 2000, true, 8000, true,
                    {"close-request " + kCaption, "process-end " + kCaption, "list " + kFolder}, true, 10000, kSuccess},
        CatalogCase{"never ends", 2000, true, -1, true, {"close-request " + kCaption, "list " + kFolder}, false,
                    10000, StillRunningSomeStayed(kDataFolder, kDatabaseInUse)},
        CatalogCase{"ends after the bound", 2000, true, 8500, true, {"close-request " + kCaption, "list " + kFolder},
                    false, 10000, StillRunningSomeStayed(kDataFolder, kDatabaseInUse)},
        CatalogCase{"answers after the bound", 12000, true, 0, false,
                    {"close-request " + kCaption, "list " + kFolder}, true, 10000,
                    StillRunningFolderRemoved(kDataFolder)},
        CatalogCase{"hangs", 0, false, 0, false, {"close-request " + kCaption, "list " + kFolder}, true, 10000,
                    StillRunningFolderRemoved(kDataFolder)},
        CatalogCase{"stays open", 0, true, -1, false, {"close-request " + kCaption, "list " + kFolder}, true, 10000,
                    StillRunningFolderRemoved(kDataFolder), true}),
    LabelName());

TEST_F(UninstallAction, NoCatalogWindowMeansNoWait) {
    Catalog(kAppData);
    fake::AddTopWindow("TFORM1", "Autumn Catalog - Trovamix");
    const std::uint32_t start = fake::Now();
    ClickUninstall();
    // Nothing asked to close, and no catalog's end waited for.
    EXPECT_THAT(fake::Log("close-request"), IsEmpty());
    EXPECT_THAT(fake::Log("process-end"), IsEmpty());
    EXPECT_EQ(fake::Messages().at(0).shownAt, start);
}

// The system reads a caption only up to a zero byte: a title that holds one
// would name another program's window ("Notes", or one with no caption).
// No window's caption holds a zero byte, so none is asked to close.
TEST_F(UninstallAction, ATitleWithAZeroByteAsksNoWindowToClose) {
    // The lengths are given because the constructor from a plain literal stops at the first zero
    // byte: Notes, the zero and the five characters after it make 11, and the zero with Notes
    // makes 6.
    for (const std::string& title : {std::string("Notes\0 more", 11), std::string("\0Notes", 6)}) {
        fake::Reset();
        BuildMainWindow(Form1, nullptr);
        Catalog(kAppData, "title=" + title + "\r\n");
        fake::MakeFile(kAppData + "\\Trovamix\\catalog.db");
        fake::AddTopWindow("TFORM1", "Notes");
        fake::AddTopWindow("TFORM1", "");
        ClickUninstall();
        // Searched before the removal, and again once it is over.
        EXPECT_THAT(fake::Log("find-window"),
                    ElementsAre("TFORM1|" + title + " - Trovamix", "TFORM1|" + title + " - Trovamix"));
        EXPECT_THAT(fake::CloseRequests(), IsEmpty()) << "title " << ::testing::PrintToString(title);
        EXPECT_FALSE(fake::Exists(kDataFolder));
        EXPECT_EQ(Said(), kSuccess);
    }
}

// A catalog may start the uninstaller with its own current folder inside the
// data folder: the program's hold on it must not keep the folder.
TEST_F(UninstallAction, ItsOwnCurrentFolderKeepsNothing) {
    Catalog(kAppData);
    fake::MakeFile(kFolder + "\\Covers\\Old\\a.jpg");
    // Two levels down, so a hold on it would keep Old, Covers and the data folder itself, as
    // Windows does not remove a folder that is a process's current one.
    fake::SetCurrentFolder(kFolder + "\\Covers\\Old");
    ClickUninstall();
    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_EQ(Said(), kSuccess);
    EXPECT_LT(fake::IndexOf("leave-current-folder"), fake::IndexOf("list")) << "left before the removal";
}

// Every copy of the catalog is asked, within one bound for them all: one
// with unsaved work stays open, and the box says the catalog still runs.
TEST_F(UninstallAction, EveryCopyOfTheCatalogIsAskedToClose) {
    Catalog(kAppData);
    fake::MakeFile(kFolder + "\\notes.txt");
    // Two windows that must be left alone: the first has another title, the second the right
    // caption but another class.
    fake::AddTopWindow("TFORM1", "Autumn Catalog - Trovamix");
    fake::AddTopWindow("TApplication", "Spring Catalog - Trovamix");
    fake::WindowBehaviour unsaved;
    unsaved.answerMs = 400;
    unsaved.closes = false;
    unsaved.endsAfterMs = -1;
    const auto older = fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix", unsaved);
    fake::WindowBehaviour closes;
    closes.answerMs = 100;
    closes.endsAfterMs = 200;
    // Differs from the caption searched for in case alone, and still counts as a copy of the
    // catalog.
    const auto newer = fake::AddTopWindow("TFORM1", "spring catalog - TROVAMIX", closes);
    const std::uint32_t start = fake::Now();
    ClickUninstall();
    ASSERT_EQ(fake::CloseRequests().size(), 2u);
    EXPECT_EQ(fake::CloseRequests()[0].window, older);
    EXPECT_EQ(fake::CloseRequests()[0].timeoutMs, 10000u);
    EXPECT_EQ(fake::CloseRequests()[1].window, newer);
    // The older copy's answer took 400 of the 10000. This copy answers at 500 and ends at 700, yet
    // the box waits until 10000, because the older one never ends.
    EXPECT_EQ(fake::CloseRequests()[1].timeoutMs, 9600u) << "what is left of the one bound";
    EXPECT_THAT(fake::Log("process-end"), ElementsAre("spring catalog - TROVAMIX"));
    EXPECT_EQ(fake::Messages().at(0).shownAt - start, 10000u);
    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_EQ(Said(), StillRunningFolderRemoved(kDataFolder));
}

// The first copy uses up the whole bound by itself. The second is still asked, but adds no time.
TEST_F(UninstallAction, CopiesThatHangShareOneBound) {
    Catalog(kAppData);
    fake::WindowBehaviour hangs;
    hangs.answers = false;
    fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix", hangs);
    fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix", hangs);
    const std::uint32_t start = fake::Now();
    ClickUninstall();
    EXPECT_EQ(fake::CloseRequests().size(), 2u);
    EXPECT_EQ(fake::Messages().at(0).shownAt - start, 10000u) << "10 s for all, not for each";
}

// A catalog whose close brings up another copy, or one started while the
// removal runs: the catalog still runs once the run is over, and may bring
// data back.
struct AgainCase {
    const char* label;
    bool onClose;  // started as the first copy closes; else while the removal waits
    bool goesDuringTheRemoval = false;  // and ends again while the removal waits
};

class CatalogRunningAgain : public UninstallAction, public ::testing::WithParamInterface<AgainCase> {};

// The folder goes in all three rows, but the box has to say that the catalog still runs. The
// second row expects this even though the new copy has ended before the removal is over, and in
// the last row no catalog runs yet at the click.
TEST_P(CatalogRunningAgain, IsToldAsStillRunning) {
    Catalog(kAppData);
    fake::MakeFile(kFolder + "\\notes.txt");
    // Static, so that the lambda without captures can set it and the waiting hook can read it
    // later. It outlives the test, which is why the next line clears what an earlier row left.
    static platform::WindowHandle again;
    again = nullptr;
    const auto startAgain = [] { again = fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix"); };
    // A viewer holds a file 100 ms into the removal, which waits for it.
    fake::MakeFile(kFolder + "\\covers\\a.jpg");
    // Forces a wait inside the removal, which is the moment the rows use to start or end a copy
    // during it. The hold is short enough for the file to go in the end.
    fake::HoldOpenSharingDelete(kFolder + "\\covers\\a.jpg", 100);
    const AgainCase c = GetParam();
    if (c.onClose) {
        fake::WindowBehaviour restarts;
        restarts.onClose = startAgain;
        fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix", restarts);
    }
    fake::WhileWaiting([c, startAgain] {
        // The hook can also run in waits before the removal, such as the one for the catalog's
        // end; a logged pause marks the removal's own.
        if (fake::Log("pause").empty()) return;  // not yet the removal's wait
        fake::WhileWaiting(nullptr);
        if (c.goesDuringTheRemoval) fake::EndTopWindow(again);
        if (!c.onClose) startAgain();
    });
    ClickUninstall();
    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_EQ(Said(), StillRunningFolderRemoved(kDataFolder));
}

INSTANTIATE_TEST_SUITE_P(Cases, CatalogRunningAgain,
                         ::testing::Values(AgainCase{"as it closes", true},
                                           AgainCase{"as it closes, gone by the removal's end", true, true},
                                           AgainCase{"during the removal", false}),
                         LabelName());

// No data folder, and a catalog that stays: nothing was removed, and the
// catalog still runs.
TEST_F(UninstallAction, NoDataFolderWhileTheCatalogStays) {
    Catalog(kAppData);
    fake::WindowBehaviour stays;
    // It handles the request but stays open, and its program never ends, so the box has to tell
    // both that there was no folder and that the catalog still runs.
    stays.closes = false;
    stays.endsAfterMs = -1;
    fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix", stays);
    ClickUninstall();
    EXPECT_EQ(Said(), boxtext::StillRunningNoFolder(kDataFolder));
}

struct CaptionCase {
    const char* label;
    std::string settings;
    std::string caption;
};

class CaptionSearched : public UninstallAction, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionSearched, IsTitlePlusSuffix) {
    Catalog(kAppData, GetParam().settings);
    ClickUninstall();
    // Searched before the removal, and again once it is over.
    EXPECT_THAT(fake::Log("find-window"), ElementsAre("TFORM1|" + GetParam().caption, "TFORM1|" + GetParam().caption));
}

// A settings file without a title gives an empty one, not an error, so the caption is the suffix
// alone. Of two title lines the last counts, and its blanks are kept: " B " and " - Trovamix" meet
// with two blanks between B and the dash.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionSearched,
    ::testing::Values(CaptionCase{"title", "title=Spring Catalog\r\n", "Spring Catalog - Trovamix"},
                      CaptionCase{"no title line", "[x]\r\nname=Spring\r\n", " - Trovamix"},
                      CaptionCase{"empty file", "", " - Trovamix"},
                      CaptionCase{"empty title", "title=\r\n", " - Trovamix"},
                      CaptionCase{"last title with blanks", "title=A\r\ntitle= B \r\n", " B  - Trovamix"},
                      // The catalog's own code page: the bytes go to the search as they are.
                      CaptionCase{"code page bytes", "title=Caf\xE9\r\n", "Caf\xE9 - Trovamix"}),
    LabelName());

// ---- What reaches the window while a run waits ---------------------------------
// The run's rule is RunRule's (RunRuleTest.cpp holds its table); these rows
// show that the window's handlers hand it each request with its moment and
// maker, and carry out what it decides. The run's waits answer what other
// programs send, so their messages reach the window in the middle of it;
// what the user does meanwhile is read before the box shows, or once it is
// on the screen.

const std::string kDatabase = kFolder + "\\db\\catalog.db";
const std::string kSuccessBox = "message Uninstaller|" + std::string(kSuccess);

// A catalog that keeps its database open 1.5 s past its window.
class DuringARun : public UninstallAction {
protected:
    void SetUp() override {
        UninstallAction::SetUp();
        Catalog(kAppData);
        fake::MakeFile(kDatabase);
        fake::MakeFile(kFolder + "\\notes.txt");
        fake::HoldOpen(kDatabase);
        fake::WindowBehaviour catalog;
        // The wait for this end gives a run its first wait, and so the moment at which the hooks
        // below send their requests.
        catalog.endsAfterMs = 1500;
        catalog.onEnd = [] { fake::LetGo(kDatabase); };
        fake::AddTopWindow("TFORM1", kCaption, catalog);
    }

    // Once, in the first wait of the run.
    static void OnceWhileWaiting(const std::function<void()>& send) {
        // Unhooks itself first, as the run may wait more than once and the request is to be sent a
        // single time.
        fake::WhileWaiting([send] {
            fake::WhileWaiting(nullptr);
            send();
        });
    }

    static std::vector<std::string> Boxes() { return LogOf({"message", "when-drawn", "drawn-call"}); }
    static std::vector<std::string> Closing() {
        return LogOf({"message", "message-closed", "post-close", "close-query", "quit"});
    }
};

// What the user or another program does mid-run, and when it is read.
struct RequestCase {
    const char* label;
    bool sentStart;  // another program's click starts the run
    std::function<void()> midRun;   // in the run's first wait
    // The moment is handed over because the request is read later than it was made: the rows
    // expect it to be judged by midRunAt, not by the time of reading.
    std::function<void(std::uint32_t midRunAt)> beforeBox;  // read before the box shows
    std::function<void(std::uint32_t midRunAt)> onceShown;  // read once the box is on the screen
    std::vector<std::string> boxes;
    std::vector<std::string> closing;
};

// gtest prints a parameter's raw bytes when it knows no better way; it finds this function by its
// name and the type's namespace.
void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.label; }

class RequestDuringARun : public DuringARun, public ::testing::WithParamInterface<RequestCase> {};

// Notes the fake time of the run's first wait, then lets the row deliver requests in that wait,
// just before the box and while the box shows. The two later hooks get the noted time, so a click
// made during the run can arrive after it. The first list shows whether a second run followed, the
// other what became of a close.
TEST_P(RequestDuringARun, IsHandedToTheRuleWithItsMomentAndCarriedOut) {
    const RequestCase& c = GetParam();
    std::uint32_t midRunAt = 0;
    OnceWhileWaiting([&c, &midRunAt] {
        midRunAt = fake::Now();
        // Rows leave the hooks they do not use as {}, and calling an empty std::function throws,
        // hence the checks.
        if (c.midRun) c.midRun();
    });
    fake::BeforeBoxShows([&c, &midRunAt] {
        fake::BeforeBoxShows(nullptr);
        if (c.beforeBox) c.beforeBox(midRunAt);
    });
    fake::WhileBoxShows([&c, &midRunAt] {
        fake::WhileBoxShows(nullptr);
        if (c.onceShown) c.onceShown(midRunAt);
    });
    ASSERT_TRUE(c.sentStart ? fake::SendClick(Form1->UninstallButton) : fake::Click(Form1->UninstallButton));
    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(LogOf({"message-closed", "post-close", "close-query", "quit"}), c.closing);
}

const std::vector<std::string> kOneBox = {kSuccessBox};
// Between the two boxes stand a when-drawn request and the call it led to, so the second run
// starts from that call and not from the click's own handler.
const std::vector<std::string> kSecondRunOnceDrawn = {kSuccessBox, "when-drawn Uninstaller", "drawn-call ",
                                                     kSuccessBox};
// The blank at the end is LogOf's: the event has no detail to follow it.
const std::vector<std::string> kDismissed = {"message-closed "};
// The close goes out after the box is dismissed. No quit entry follows, as these rows stop at the
// posted close.
const std::vector<std::string> kCloseAfterOk = {"message-closed ", "post-close Uninstaller"};
// Unlike a click on Exit, a close request first asks the window, which refuses it; the run keeps
// it and posts a close of its own after the box.
const std::vector<std::string> kQueriedCloseAfterOk = {"close-query Uninstaller", "message-closed ",
                                                      "post-close Uninstaller"};

void UsersClickMadeAt(std::uint32_t at) { fake::Click(Form1->UninstallButton, at); }
void UsersExitMadeAt(std::uint32_t at) { fake::Click(Form1->ExitButton, at); }
void CloseMadeAtIsKept(std::uint32_t at) { EXPECT_FALSE(fake::RequestClose(Form1->Window, at)); }

// Two things decide: who made the request and when. A click that another program sent during a run
// starts nothing, while the user's own click made in it brings a second run, whether it is read
// before the box or with the box on the screen. A close made during the run waits for the box to
// be dismissed, even when it is read late. One made once the box shows is let through at once, so
// quit stands before message-closed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestDuringARun,
    ::testing::Values(
        RequestCase{"a click sent mid-run", false, [] { fake::SendClick(Form1->UninstallButton); }, {}, {}, kOneBox,
                    kDismissed},
        RequestCase{"the user's click made mid-run, read before the box", false, {}, UsersClickMadeAt, {},
                    kSecondRunOnceDrawn, {"message-closed ", "message-closed "}},
        RequestCase{"the user's click made mid-run, read once the box shows", false, {}, {}, UsersClickMadeAt,
                    kSecondRunOnceDrawn, {"message-closed ", "message-closed "}},
        RequestCase{"the user's click made mid-run of a run a sent click started", true, {}, UsersClickMadeAt, {},
                    kSecondRunOnceDrawn, {"message-closed ", "message-closed "}},
        RequestCase{"a close sent mid-run", false, [] { EXPECT_FALSE(fake::RequestClose(Form1->Window)); }, {}, {},
                    kOneBox, kQueriedCloseAfterOk},
        RequestCase{"a click sent to Exit mid-run", false, [] { fake::SendClick(Form1->ExitButton); }, {}, {},
                    kOneBox, kCloseAfterOk},
        RequestCase{"a close made mid-run, read before the box", false, {}, CloseMadeAtIsKept, {}, kOneBox,
                    kQueriedCloseAfterOk},
        RequestCase{"a close made mid-run of a run a sent click started", true, {}, CloseMadeAtIsKept, {}, kOneBox,
                    kQueriedCloseAfterOk},
        RequestCase{"a close made mid-run, read once the box shows", false, {}, {}, CloseMadeAtIsKept, kOneBox,
                    kQueriedCloseAfterOk},
        RequestCase{"Exit clicked mid-run, read once the box shows", false, {}, {}, UsersExitMadeAt, kOneBox,
                    kCloseAfterOk},
        RequestCase{"a close made once the box is on the screen", false, {}, {},
                    [](std::uint32_t) { EXPECT_TRUE(fake::RequestClose(Form1->Window)); }, kOneBox,
                    {"close-query Uninstaller", "quit ", "message-closed "}},
        RequestCase{"Exit clicked once the box is on the screen", false, {}, {},
                    [](std::uint32_t) { fake::Click(Form1->ExitButton); }, kOneBox,
                    {"post-close Uninstaller", "message-closed "}}),
    LabelName());

// A second run started while the first one's box shows: a close made during
// it waits until the user has dismissed both boxes.
TEST_F(DuringARun, ACloseKeptInASecondRunWaitsForEveryBox) {
    fake::WhileBoxShows([] {
        fake::WhileBoxShows(nullptr);
        // Set from within the first box, so it catches the second one. The Exit click is then made
        // during the second run, while the first box is still open.
        fake::BeforeBoxShows([] {
            fake::BeforeBoxShows(nullptr);
            fake::Click(Form1->ExitButton, fake::Now());  // made during the second run
        });
        fake::Click(Form1->UninstallButton);
    });
    ClickUninstall();
    // Both dismissals come before the close: posted as soon as the second box went, it would reach
    // the window while the first is still open.
    EXPECT_THAT(Closing(), ElementsAre(kSuccessBox, kSuccessBox, "message-closed ", "message-closed ",
                                       "post-close Uninstaller"));
}

TEST_F(DuringARun, TheSessionsEndIsPutOffWithAReasonUntilTheBoxShows) {
    EXPECT_TRUE(fake::QueryEndSession()) << "idle, the session may end";
    std::vector<bool> answers;
    // Neither this hook nor the two below unhook themselves, so each call adds an answer, and the
    // last comes from the box.
    fake::WhileWaiting([&answers] { answers.push_back(fake::QueryEndSession()); });
    fake::BeforeBoxShows([&answers] { answers.push_back(fake::QueryEndSession()); });
    fake::WhileBoxShows([&answers] { answers.push_back(fake::QueryEndSession()); });
    ClickUninstall();
    // One answer from a wait, one before the box and one in it are the least a full run gives. The
    // check also keeps end() - 1 below valid and stops Each from passing on an empty range.
    ASSERT_GE(answers.size(), 3u);
    EXPECT_THAT(std::vector<bool>(answers.begin(), answers.end() - 1), ::testing::Each(false));
    EXPECT_TRUE(answers.back()) << "once the box shows, the run is over";
    EXPECT_THAT(fake::Log("session-end-block"), ElementsAre("Uninstaller|Removing Trovamix data"));
}

// Another copy of the program removing the same data folder.
struct LockCase {
    const char* label;
    int otherLetsGoAfterMs;  // negative: never
    bool taken;
    std::uint32_t waitedMs;
};

class AnotherCopysRun : public UninstallAction, public ::testing::WithParamInterface<LockCase> {};

TEST_P(AnotherCopysRun, IsWaitedForBeforeTheCatalogIsAskedToClose) {
    const LockCase& c = GetParam();
    Catalog(kAppData);
    fake::MakeFile(kFolder + "\\x.txt");
    fake::AddTopWindow("TFORM1", kCaption);
    fake::HoldLock("Trovamix.Uninstall", c.otherLetsGoAfterMs);
    const std::uint32_t start = fake::Now();
    ClickUninstall();
    std::vector<std::string> steps = {"cursor wait", "lock Trovamix.Uninstall", "close-request " + kCaption,
                                      "list " + kFolder};
    // A run that went ahead without the lock has nothing to give back, so no unlock may be logged
    // for it.
    if (c.taken) steps.push_back("unlock Trovamix.Uninstall");
    steps.insert(steps.end(), {kSuccessBox, "cursor normal"});
    EXPECT_EQ(LogOf({"cursor", "lock", "close-request", "list", "unlock", "message"}), steps);
    EXPECT_EQ(fake::Succeeded("lock").size(), c.taken ? 1u : 0u);
    EXPECT_EQ(fake::Messages().at(0).shownAt - start, c.waitedMs);
    EXPECT_FALSE(fake::LockHeld("Trovamix.Uninstall"));
}

// After 60000 ms the wait is given up, and the run still closes the catalog, removes the folder
// and reports success, just without an unlock.
INSTANTIATE_TEST_SUITE_P(Cases, AnotherCopysRun,
                         ::testing::Values(LockCase{"no other copy", 0, true, 0},
                                           LockCase{"lets go after 3 s", 3000, true, 3000},
                                           // Stuck: the removal goes ahead after a minute.
                                           LockCase{"never lets go", -1, false, 60000}),
                         LabelName());

TEST_F(UninstallAction, WaitsKeepTheirBoundsWhateverArrivesMeanwhile) {
    Catalog(kAppData);
    fake::MakeFile(kFolder + "\\covers\\a.jpg");
    fake::HoldOpenSharingDelete(kFolder + "\\covers\\a.jpg");
    fake::WindowBehaviour catalog;
    catalog.endsAfterMs = -1;
    fake::AddTopWindow("TFORM1", kCaption, catalog);
    fake::HoldLock("Trovamix.Uninstall", 2000);
    int sent = 0;
    // Stays hooked, so each wait that calls it brings a click, a close and a session query. None
    // of them may lengthen a bound or begin another run.
    fake::WhileWaiting([&sent] {
        ++sent;
        fake::SendClick(Form1->UninstallButton);
        fake::RequestClose(Form1->Window);
        fake::QueryEndSession();
    });
    const std::uint32_t start = fake::Now();
    ClickUninstall();
    EXPECT_GT(sent, 3);
    // 2000 for the lock, 10000 for a catalog whose program never ends and 2000 for the name
    // pending deletion make 14000 in all.
    EXPECT_EQ(fake::Messages().at(0).shownAt - start, 2000u + 10000u + 2000u) << "the lock, the catalog, the pending name";
    EXPECT_THAT(fake::Log("message"),
                ElementsAre("Uninstaller|" +
                            StillRunningSomeStayed(kDataFolder, "covers\\a.jpg: in use by another program\r\n")));
    EXPECT_EQ(fake::Log("post-close").size(), 1u) << "the close requests kept are honoured once";
}

// ---- The data folder ---------------------------------------------------------

struct BaseCase {
    const char* label;
    std::string appData;  // as the shell gives it
    std::string onDisk;   // where that folder is
    std::string removed;  // the path the removal is given
};

class DataFolderBase : public UninstallAction, public ::testing::WithParamInterface<BaseCase> {};

TEST_P(DataFolderBase, IsRemovedByItsPlainAbsolutePath) {
    const BaseCase& c = GetParam();
    Catalog(c.appData);
    fake::MakeFile(c.onDisk + "\\Trovamix\\x.txt");
    fake::MakeFile(c.onDisk + "\\Trovamix\\sub\\y.txt");
    fake::MakeFile(c.onDisk + "\\Other\\keep.txt");
    ClickUninstall();
    // The first link check, the first listing and the last rmdir all name the data folder, in one
    // spelling: it is entered first and removed after what it holds.
    EXPECT_EQ(fake::Log("is-link").at(0), c.removed);
    EXPECT_EQ(fake::Log("list").at(0), c.removed);
    EXPECT_EQ(fake::Log("rmdir").back(), c.removed);
    EXPECT_FALSE(fake::Exists(c.onDisk + "\\Trovamix"));
    EXPECT_TRUE(fake::IsFile(c.onDisk + "\\Other\\keep.txt"));
    EXPECT_EQ(Said(), kSuccess);
}

// The removal gets the normalised path, whatever form the shell gave. In the row with dot parts,
// '.' goes and '..' takes Bob away, which leaves kAppData. For the drive root, onDisk is D:
// without its separator, since the test adds \Trovamix and would otherwise double it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderBase,
    ::testing::Values(
        BaseCase{"drive", kAppData, kAppData, kFolder},
        BaseCase{"trailing separator", "C:\\Data\\", "C:\\Data", "C:\\Data\\Trovamix"},
        BaseCase{"drive root", "D:\\", "D:", "D:\\Trovamix"},
        BaseCase{"unc", "\\\\server\\share\\Ann", "\\\\server\\share\\Ann", "\\\\server\\share\\Ann\\Trovamix"},
        BaseCase{"forward slashes and doubled separators", "C:/Users//Ann\\\\AppData/Roaming", kAppData, kFolder},
        BaseCase{"dot parts", "C:\\Users\\.\\Bob\\..\\Ann\\AppData\\Roaming", kAppData, kFolder},
        BaseCase{"already long", "\\\\?\\C:\\Users\\Ann\\AppData\\Roaming", kAppData, kFolder},
        BaseCase{"already long unc", "\\\\?\\UNC\\server\\share\\Ann", "\\\\server\\share\\Ann",
                 "\\\\server\\share\\Ann\\Trovamix"},
        BaseCase{"cyrillic user", "C:\\users\\Дмитрий\\AppData\\Roaming", "C:\\users\\Дмитрий\\AppData\\Roaming",
                 "C:\\users\\Дмитрий\\AppData\\Roaming\\Trovamix"}),
    LabelName());

// The tree behind the link is compared as a whole, and the empty list, delete and rmdir logs show
// that the link was taken away by its own call, without the target being entered.
TEST_F(UninstallAction, ADataFolderThatIsALinkLosesOnlyTheLink) {
    Catalog(kAppData);
    fake::MakeFile("C:\\Users\\Ann\\Documents\\thesis.doc");
    fake::MakeFile("C:\\Users\\Ann\\Documents\\sub\\notes.txt");
    fake::MakeFolderLink(kAppData + "\\Trovamix", "C:\\Users\\Ann\\Documents");
    const auto target = fake::Tree("C:\\Users\\Ann\\Documents");
    ClickUninstall();

    EXPECT_FALSE(fake::Exists(kAppData + "\\Trovamix"));
    EXPECT_EQ(fake::Tree("C:\\Users\\Ann\\Documents"), target);
    EXPECT_THAT(fake::Log("list"), IsEmpty());
    EXPECT_THAT(fake::Log("delete"), IsEmpty());
    EXPECT_THAT(fake::Log("rmdir"), IsEmpty());
    EXPECT_THAT(fake::Log("rmlink"), ElementsAre(kFolder));
    EXPECT_EQ(Said(), kSuccess);
}

TEST_F(UninstallAction, ALinkThatCannotBeRemovedIsReportedNotWalked) {
    Catalog(kAppData);
    fake::MakeFile("C:\\Elsewhere\\precious.txt");
    fake::MakeFolderLink(kAppData + "\\Trovamix", "C:\\Elsewhere");
    // Error 5 is access denied. The failure must not lead to trying the folder's contents instead,
    // as these belong to the link's target.
    fake::Fail("rmlink", kAppData + "\\Trovamix", 5);
    ClickUninstall();
    EXPECT_TRUE(fake::IsFile("C:\\Elsewhere\\precious.txt"));
    EXPECT_THAT(fake::Log("delete"), IsEmpty());
    EXPECT_EQ(Said(), Incomplete(kDataFolder, "Trovamix (a link): access denied\r\n", kByHandDenied));
}

// Something made a file of that name: it is named as a file, and stays.
TEST_F(UninstallAction, AFileInPlaceOfTheDataFolderIsNamedAsOneAndStays) {
    Catalog(kAppData);
    fake::MakeFile(kFolder, "not ours");
    ClickUninstall();
    EXPECT_TRUE(fake::IsFile(kFolder));
    EXPECT_THAT(fake::Log("message"),
                ElementsAre("Uninstaller|" + Incomplete(kDataFolder, "Trovamix: a file, not a folder\r\n", kByHand)));
}

TEST_F(UninstallAction, NoFolderToRemoveStillReportsSuccess) {
    Catalog(kAppData);
    ClickUninstall();
    ClickUninstall();
    EXPECT_THAT(fake::Log("message"), ElementsAre("Uninstaller|" + std::string(kSuccess),
                                                  "Uninstaller|" + std::string(kSuccess)));
    EXPECT_THAT(fake::Log("close-request"), IsEmpty());
}

// ---- What stayed, and why ------------------------------------------------------

struct LeftoverCase {
    const char* label;
    std::string appData;
    std::function<void(const std::string& folder)> leave;
    std::string stayed;  // the box's lines
    std::string advice;
};

class WhatStays : public UninstallAction, public ::testing::WithParamInterface<LeftoverCase> {};

// Each row also has gone.txt, which must be removed: an entry that stays does not stop the removal
// of the others. The box's text is compared as a whole, so the order of the lines, the count and
// the advice are all checked.
TEST_P(WhatStays, IsToldEntryByEntryWithItsReason) {
    const LeftoverCase& c = GetParam();
    const std::string folder = c.appData + "\\Trovamix";
    Catalog(c.appData);
    fake::MakeFile(folder + "\\gone.txt");
    c.leave(folder);
    ClickUninstall();
    EXPECT_FALSE(fake::Exists(folder + "\\gone.txt"));
    ASSERT_EQ(fake::Messages().size(), 1u);
    EXPECT_EQ(fake::Messages()[0].caption, "Uninstaller");
    EXPECT_EQ(fake::Messages()[0].text, Incomplete(folder + "\\", c.stayed, c.advice));
}

void ReadOnly(const std::string& path) { fake::MakeFile(path, "", fake::kReadOnly); }

void HeldOpen(const std::string& path) {
    fake::MakeFile(path);
    fake::HoldOpen(path);
}

const std::string kCyrillicAppData = "C:\\users\\\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9\\AppData\\Roaming";
const std::string kDe = "\xD0\x94";  // a two-byte letter

// In the lines a folder ends in a separator, a file does not, and a link is marked as one. Paths
// are relative to the data folder, which is itself named Trovamix. The first row leaves a file two
// folders down and expects one line, though sub and deep stay with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhatStays,
    ::testing::Values(
        // Only the cause is named, not the folders that stay because of it.
        LeftoverCase{"read only file", kAppData, [](const std::string& f) { ReadOnly(f + "\\sub\\deep\\locked.txt"); },
                     "sub\\deep\\locked.txt: read-only\r\n", kByHand},
        LeftoverCase{"folder with a full stop", kAppData,
                     [](const std::string& f) { fake::MakeFile(f + "\\v1.0\\kept.txt"); },
                     "v1.0\\: left in place, as its name holds a full stop\r\n", kByHand},
        LeftoverCase{"file held open", kAppData, [](const std::string& f) { HeldOpen(f + "\\open.db"); },
                     "open.db: in use by another program\r\n", kTryAgain},
        LeftoverCase{"pending deletion that outlasts the wait", kAppData,
                     [](const std::string& f) {
                         fake::MakeFile(f + "\\covers\\a.jpg");
                         // Held with delete sharing and no time given, so the deletion is accepted
                         // but the name stays until the holder lets go, which outlasts the
                         // removal's wait.
                         fake::HoldOpenSharingDelete(f + "\\covers\\a.jpg");
                     },
                     "covers\\a.jpg: in use by another program\r\n", kTryAgain},
        LeftoverCase{"access denied", kAppData,
                     [](const std::string& f) {
                         fake::MakeFile(f + "\\secret.dat");
                         fake::Fail("delete", f + "\\secret.dat", 5);
                     },
                     "secret.dat: access denied\r\n", kByHandDenied},
        LeftoverCase{"folder that cannot be listed", kAppData,
                     [](const std::string& f) {
                         fake::MakeFile(f + "\\sub\\x.txt");
                         // The listing fails, so the walk does not learn of x.txt; the line names
                         // the folder, which is the cause.
                         fake::Fail("list", f + "\\sub", 5);
                     },
                     "sub\\: access denied\r\n", kByHandDenied},
        LeftoverCase{"other error in the system's words", kAppData,
                     [](const std::string& f) {
                         fake::MakeFile(f + "\\sub\\x.txt");
                         // The listing fails after 0 entries. The box has no words of its own for
                         // error 59, so the system's text is shown.
                         fake::FailListingAfter(f + "\\sub", 0, 59);
                     },
                     "sub\\: An unexpected network error occurred\r\n", kByHand},
        LeftoverCase{"error the system has no words for", kAppData,
                     [](const std::string& f) {
                         fake::MakeFile(f + "\\sub\\x.txt");
                         fake::FailListingAfter(f + "\\sub", 0, 1392);
                     },
                     "sub\\: error 1392\r\n", kByHand},
        LeftoverCase{"link that no handle shows to be one", kAppData,
                     [](const std::string& f) {
                         fake::MakeFolderLink(f + "\\odd", "C:\\Elsewhere");
                         fake::Fail("rmlink", f + "\\odd", 4390);
                     },
                     "odd (a link): left in place, as removing it could touch what it points to\r\n", kByHand},
        LeftoverCase{"link", kAppData,
                     [](const std::string& f) {
                         fake::MakeFile("C:\\Elsewhere\\precious.txt");
                         fake::MakeFolderLink(f + "\\shared", "C:\\Elsewhere");
                         fake::Fail("rmlink", f + "\\shared", 5);
                     },
                     "shared (a link): access denied\r\n", kByHandDenied},
        LeftoverCase{"the data folder itself", kAppData, [](const std::string& f) { fake::Fail("rmdir", f, 5); },
                     "Trovamix\\: access denied\r\n", kByHandDenied},
        // It became a file after it was listed.
        LeftoverCase{"a file in place of a subfolder", kAppData,
                     [](const std::string& f) {
                         fake::MakeFile(f + "\\sub\\x.txt");
                         // Listing and removing both fail as they do on a file, since 267 is what
                         // Windows gives for a path that is not a folder. The line therefore has
                         // no trailing separator.
                         fake::Fail("list", f + "\\sub", 267);
                         fake::Fail("rmdir", f + "\\sub", 267);
                     },
                     "sub: a file, not a folder\r\n", kByHand},
        // A folder watcher holds it with delete sharing past the wait.
        LeftoverCase{"the data folder itself pending", kAppData,
                     [](const std::string& f) { fake::HoldOpenSharingDelete(f); },
                     "Trovamix\\: in use by another program\r\n", kTryAgain},
        LeftoverCase{"the data folder itself read only", kAppData,
                     [](const std::string& f) { fake::MakeFolder(f, fake::kReadOnly); }, "Trovamix\\: read-only\r\n",
                     kByHand},
        LeftoverCase{"read only folder", kAppData,
                     [](const std::string& f) {
                         fake::MakeFolder(f + "\\locked", fake::kReadOnly);
                         fake::MakeFile(f + "\\locked\\x.txt");
                     },
                     "locked\\: read-only\r\n", kByHand},
        LeftoverCase{"cyrillic user with a read only file", kCyrillicAppData,
                     [](const std::string& f) { ReadOnly(f + "\\\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.txt"); },
                     "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.txt: read-only\r\n", kByHand},
        // Another try helps with what was in use, whatever else stayed.
        LeftoverCase{"read only and in use", kAppData,
                     [](const std::string& f) {
                         ReadOnly(f + "\\a.txt");
                         HeldOpen(f + "\\b.db");
                     },
                     "a.txt: read-only\r\nb.db: in use by another program\r\n", kTryAgain},
        // The advice counts the entries not listed too.
        LeftoverCase{"one more than listed", kAppData,
                     [](const std::string& f) {
                         // Three lines are shown at most, so 4 entries give three of them and a
                         // count of 1.
                         for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"}) ReadOnly(f + "\\" + name);
                     },
                     "1.txt: read-only\r\n2.txt: read-only\r\n3.txt: read-only\r\nand 1 more\r\n", kByHand},
        LeftoverCase{"more than three", kAppData,
                     [](const std::string& f) {
                         for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"}) ReadOnly(f + "\\" + name);
                         // The fifth entry falls among the 2 not shown, yet as the one in use it
                         // turns the advice to another try.
                         HeldOpen(f + "\\5.db");
                     },
                     "1.txt: read-only\r\n2.txt: read-only\r\n3.txt: read-only\r\nand 2 more\r\n", kTryAgain}),
    LabelName());

// A folder watcher still holds what an earlier click removed: the names
// wait for it, and a second click tells the same as the first.
struct WatchedCase {
    const char* label;
    std::string held;  // relative to the data folder; empty for the folder itself
    std::string line;
};

class StillWatched : public UninstallAction, public ::testing::WithParamInterface<WatchedCase> {};

TEST_P(StillWatched, IsToldAsInUseAtEveryClick) {
    Catalog(kAppData);
    const std::string held = GetParam().held.empty() ? kFolder : kFolder + "\\" + GetParam().held;
    fake::MakeFolder(held);
    fake::MakeFile(held + "\\x.txt");
    fake::HoldOpenSharingDelete(held);
    ClickUninstall();
    // By now the deletion is pending from the first click. The second click has to meet that name
    // and report it as in use, not as gone or denied.
    ClickUninstall();
    const std::string told = "Uninstaller|" + Incomplete(kDataFolder, GetParam().line, kTryAgain);
    EXPECT_THAT(fake::Log("message"), ElementsAre(told, told));
    EXPECT_FALSE(fake::Exists(held + "\\x.txt"));
    // Ends the pending state: with the last hold gone, the deletion that was already accepted
    // takes effect without another click.
    fake::LetGo(held);
    EXPECT_FALSE(fake::Exists(held)) << "it was removed, and went once let go";
}

INSTANTIATE_TEST_SUITE_P(Cases, StillWatched,
                         ::testing::Values(WatchedCase{"the data folder", "", "Trovamix\\: in use by another program\r\n"},
                                           WatchedCase{"a subfolder", "covers",
                                                       "covers\\: in use by another program\r\n"}),
                         LabelName());

struct FolderLineCase {
    const char* label;
    std::string appData;
    std::string onDisk;
    std::string shown;
};

class FolderLine : public UninstallAction, public ::testing::WithParamInterface<FolderLineCase> {};

TEST_P(FolderLine, NamesTheFolderAsRemovedInItsUsualForm) {
    Catalog(GetParam().appData);
    // A read-only file is left so that the incomplete box comes up, as the success text names no
    // folder.
    ReadOnly(GetParam().onDisk + "\\Trovamix\\x.txt");
    ClickUninstall();
    EXPECT_EQ(Said(), Incomplete(GetParam().shown, "x.txt: read-only\r\n", kByHand));
}

// What is shown is the normalised path with a separator added. The row with forward slashes loses
// the doubled separator, Bob together with its '..', and the '.', which gives kDataFolder.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderLine,
    ::testing::Values(FolderLineCase{"drive root", "D:\\", "D:", "D:\\Trovamix\\"},
                      FolderLineCase{"trailing separator", "C:\\Data\\", "C:\\Data", "C:\\Data\\Trovamix\\"},
                      FolderLineCase{"forward slashes and dot parts", "C:/Users//Bob/..\\Ann/./AppData\\Roaming", kAppData,
                                     kDataFolder},
                      FolderLineCase{"unc", "\\\\server\\share\\Ann", "\\\\server\\share\\Ann",
                                     "\\\\server\\share\\Ann\\Trovamix\\"},
                      FolderLineCase{"already long", "\\\\?\\" + kAppData, kAppData, kDataFolder}),
    LabelName());

TEST_F(UninstallAction, ANameLetGoWithinTheWaitEndsInSuccess) {
    Catalog(kAppData);
    fake::MakeFile(kAppData + "\\Trovamix\\covers\\a.jpg");
    fake::MakeFile(kAppData + "\\Trovamix\\settings.dat");
    // A viewer holds the picture with delete sharing and lets go 0.7 s later.
    fake::HoldOpenSharingDelete(kAppData + "\\Trovamix\\covers\\a.jpg", 700);
    const std::uint32_t start = fake::Now();
    ClickUninstall();
    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_EQ(Said(), kSuccess);
    // Below the removal's 2000 ms wait, so the run went on once the name was let go and did not
    // sit out the bound.
    EXPECT_LT(fake::Messages().at(0).shownAt - start, 2000u);
}

TEST_F(UninstallAction, ADataFolderAFolderWatcherLetsGoOfWithinTheWaitEndsInSuccess) {
    Catalog(kAppData);
    fake::MakeFile(kFolder + "\\settings.dat");
    // Here the folder itself is held, so the wait has to cover the last step of the removal as
    // well.
    fake::HoldOpenSharingDelete(kFolder, 700);
    const std::uint32_t start = fake::Now();
    ClickUninstall();
    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_EQ(Said(), kSuccess);
    EXPECT_LT(fake::Messages().at(0).shownAt - start, 2000u);
}

TEST_F(UninstallAction, AnExpandableRegistryPathIsExpandedAndItsFolderRemoved) {
    fake::SetVariable("USERPROFILE", "C:\\Users\\Ann");
    // No folder is set for the shell, so the path comes from the registry; the last argument marks
    // the value as expandable. Left unexpanded, it would begin with %USERPROFILE% and be refused
    // for lack of a root.
    fake::SetRegistryString(platform::RootKey::CurrentUser, kShellFolders, "AppData",
                            "%USERPROFILE%\\AppData\\Roaming", true);
    fake::MakeFile(kSettings, "title=Spring Catalog\r\n");
    fake::MakeFile(kFolder + "\\x.txt");
    ClickUninstall();
    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_EQ(Said(), kSuccess);
}

TEST_F(UninstallAction, NamesOutsideAnyCodePageAreRemoved) {
    Catalog(kAppData);
    for (const char* name : {"Кино.txt", "日本.txt", "\xF0\x9F\x8E\xAC.txt", "Ελληνικά\\Файл.dat",
                             "\xED\xA0\x80lone.txt"})
        fake::MakeFile(kAppData + "\\Trovamix\\" + name);
    fake::MakeFile(kAppData + "\\Trovamix\\Скрытый.txt", "", fake::kHidden);
    ClickUninstall();
    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_EQ(Said(), kSuccess);
}

TEST_F(UninstallAction, TheDeepestTreeTheSystemAllowsIsRemoved) {
    // One-letter folders down to the longest path there is: 32,767
    // characters, about 16,000 levels.
    std::string deepest = kFolder;
    while (deepest.size() + 2 <= 32767) deepest += "\\a";
    // kFolder has 37 characters and each level adds 2, so the loop stops at exactly 32767 after
    // 16365 levels.
    Catalog(kAppData);
    fake::MakeFolder(deepest);
    // Puts a file well inside the tree: the last separator at or before 20000 is at 19999, so the
    // path is cut there, 9981 levels down.
    fake::MakeFile(deepest.substr(0, deepest.rfind('\\', 20000)) + "\\middle.txt");
    // With the log on, one event for each level would already store some 268 million characters of
    // paths, at about 16400 on average.
    fake::KeepLog(false);
    ClickUninstall();
    EXPECT_FALSE(fake::Exists(kDataFolder));
    // A listing kept open at each level would mean thousands at once; the walk has to finish one
    // before it begins the next.
    EXPECT_EQ(fake::MostListedAtOnce(), 1);
    EXPECT_EQ(Said(), kSuccess);
}

// ---- Failures --------------------------------------------------------------------

struct FailureCase {
    const char* label;
    std::function<void()> setUp;
    bool registryError;  // else the input/output error
};

class FailureBeforeTheWork : public UninstallAction, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureBeforeTheWork, ChangesNothing) {
    GetParam().setUp();
    fake::MakeFile(kAppData + "\\Trovamix\\catalog.db");
    fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix");
    // The caption that an empty title would give. A failed read taken for an empty file would ask
    // this window to close.
    fake::AddTopWindow("TFORM1", " - Trovamix");
    const auto before = fake::Tree("C:\\");
    fake::ClearLog();
    // EXPECT_THROW needs its type at compile time, so a row cannot hold the type and picks a
    // branch instead.
    if (GetParam().registryError) {
        EXPECT_THROW(fake::Click(Form1->UninstallButton), ERegistryException);
    } else {
        EXPECT_THROW(fake::Click(Form1->UninstallButton), EInOutError);
    }
    EXPECT_THAT(Changes(), IsEmpty());
    EXPECT_THAT(fake::Log("message"), IsEmpty());
    EXPECT_EQ(fake::Tree("C:\\"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureBeforeTheWork,
    ::testing::Values(FailureCase{"no settings file",
                                  [] {
                                      fake::SetShellAppData(kAppData);
                                      fake::MakeFolder("C:\\Program\\data");
                                  },
                                  false},
                      FailureCase{"no data folder beside the exe",
                                  [] {
                                      fake::SetShellAppData(kAppData);
                                      fake::MakeFolder("C:\\Program");
                                  },
                                  false},
                      FailureCase{"unreadable settings",
                                  [] {
                                      fake::SetShellAppData(kAppData);
                                      fake::MakeFile(kSettings, "title=Spring Catalog\r\n");
                                      // The read breaks off after 3 bytes, within the word title,
                                      // so part of a line is at hand when the error comes and must
                                      // not be used.
                                      fake::FailReadAfter(3, 23);
                                  },
                                  false},
                      FailureCase{"registry value of a wrong type",
                                  [] {
                                      fake::SetRegistryNonText(platform::RootKey::CurrentUser, kShellFolders,
                                                               "AppData");
                                      fake::MakeFile(kSettings, "title=Spring Catalog\r\n");
                                  },
                                  true}),
    LabelName());

TEST_F(UninstallAction, SettingsErrorLeavesTheHandlerAsInOutError) {
    fake::SetShellAppData(kAppData);
    try {
        ClickUninstall();
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        // 3 is the Windows code for a path not found: nothing has been made under C:\Program, so
        // the folder is absent and not just the file.
        EXPECT_EQ(error.ErrorCode(), 3u);
    }
}

TEST_F(UninstallAction, RegistryErrorLeavesTheHandlerAsRegistryException) {
    // There is no settings file either, so the registry error shows that the data folder is looked
    // up before the settings are read.
    fake::SetRegistryNonText(platform::RootKey::CurrentUser, kShellFolders, "AppData");
    EXPECT_THROW(ClickUninstall(), ERegistryException);
}

struct UnusableCase {
    const char* label;
    std::string appData;  // empty: no source gives one
};

class UnusableBase : public UninstallAction, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableBase, RemovesNothingAndSaysSo) {
    if (!GetParam().appData.empty()) fake::SetShellAppData(GetParam().appData);
    fake::MakeFile(kSettings, "title=Spring Catalog\r\n");
    // Whatever such a base could resolve to.
    for (const char* folder : {"C:\\Trovamix", "C:\\Users\\Ann\\Trovamix", "C:\\Users\\Ann\\%APPDATA%\\Trovamix",
                               "C:\\Users\\Ann\\Trovamix\\Trovamix", "C:\\Windows\\Trovamix",
                               "C:\\Users\\Ann\\relative\\Trovamix", "C:\\x\\Trovamix", "C:\\Users\\Ann.\\Trovamix"})
        fake::MakeFile(std::string(folder) + "\\x.txt");
    fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix");
    const auto before = fake::Tree("C:\\");
    ClickUninstall();
    // The catalog's window is open and must not be asked to close: with no usable base there is no
    // removal to close it for.
    EXPECT_THAT(Changes(), IsEmpty());
    EXPECT_EQ(fake::Tree("C:\\"), before);
    EXPECT_THAT(fake::Log("message"),
                ElementsAre("Uninstaller|The Trovamix data folder could not be found, so nothing was removed."));
}

// These are refusals of the base rule seen from the click. C:relative and C: depend on a current
// folder, and Windows would read Ann. as Ann, so going on with such a base could remove another
// folder.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableBase,
                         ::testing::Values(UnusableCase{"none", ""}, UnusableCase{"unexpanded variable", "%APPDATA%"},
                                           UnusableCase{"relative", "Trovamix"},
                                           UnusableCase{"rooted without drive", "\\Windows"},
                                           UnusableCase{"drive relative", "C:relative"},
                                           UnusableCase{"drive alone", "C:"},
                                           UnusableCase{"unc without share", "\\\\server"},
                                           UnusableCase{"triple separator", "\\\\\\x"},
                                           UnusableCase{"climbs above the root", "C:\\..\\x"},
                                           UnusableCase{"trailing full stop", "C:\\Users\\Ann."},
                                           UnusableCase{"device path", "\\\\.\\C:\\x"},
                                           UnusableCase{"long form with a dot part", "\\\\?\\C:\\Users\\.\\Ann"}),
                         LabelName());

// ---- The shell's owner window ----------------------------------------------------
// The shell may show a prompt over the application's hidden window; with no
// application object it is asked with no owner.

TEST_F(UninstallAction, TheShellIsAskedWithTheApplicationWindowAsOwner) {
    Catalog(kAppData);
    ClickUninstall();
    EXPECT_THAT(fake::ShellOwners(), ElementsAre(fake::ApplicationHandle()));
}

TEST_F(UninstallAction, WithoutAnApplicationObjectTheShellIsAskedWithNoOwner) {
    Application = nullptr;  // fake::Reset gives it back
    Catalog(kAppData);
    fake::MakeFile(kFolder + "\\x.txt");
    ClickUninstall();
    EXPECT_THAT(fake::ShellOwners(), ElementsAre(platform::WindowHandle{}));
    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_EQ(Said(), kSuccess);
}

TEST_F(UninstallAction, WorksOnABareFormToo) {
    fake::Reset();
    Catalog(kAppData);
    fake::MakeFile(kAppData + "\\Trovamix\\x.txt");
    // Made directly, without BuildMainWindow, so the handler has to work without that step, and
    // with the null sender passed below.
    MainForm form;
    form.OnUninstallClick(nullptr, toolkit::Click{fake::Now(), Maker::User});
    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_THAT(fake::Messages(), ::testing::SizeIs(1));
    EXPECT_EQ(fake::Messages()[0].text, kSuccess);
}

}  // namespace
