// What a busy desktop does to a running uninstall: while the program waits
// for the catalog it answers what other programs send, so clicks, close
// requests and the session's end reach it mid-run; a folder watcher holds
// the data folder; a second copy clicks at the same moment; messages carry
// parameters that mean nothing in the program.
#include "E2E.h"
#include "LabelName.h"

#include <algorithm>
#include <memory>

namespace e2e {
namespace {

using Desktop = E2E;

// An accessibility tool or a test robot presses the button by sending it
// BM_CLICK while the run waits: no second run inside the first.
TEST_F(Desktop, ClickSentMidRun) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    LingeringCatalog layout(data);
    StandInCatalog catalog(layout.options);
    RunSteps steps;
    steps.meanwhile = [&catalog](Program& program) {
        AwaitTheCatalogWait(catalog);
        Send(program.uninstallButton, BM_CLICK, 0, 0);
    };
    steps.afterOk = [](Program& program) {
        const auto why = NotAsItWas(program);
        EXPECT_FALSE(why) << "no second run after the first: " << why.value_or("");
    };
    UninstallOnce(
        cd,
        [&catalog](Program& program, const Box& box, ULONGLONG) {
            ExpectRemovedWhole(program, box);
            EXPECT_TRUE(catalog.process().WaitEnd(5000)) << "the catalog's process has ended";
            EXPECT_TRUE(catalog.MarkerAtEnd()) << "nothing was deleted before the catalog's process ended";
        },
        steps);
}

// However a close request comes mid-run, the user sees the result first,
// and the program ends by itself after OK: Task Manager's "End task" sends
// WM_CLOSE; a click on Exit, Alt+F4 and Close chosen from the system menu
// by keyboard wait in the queue until the run is over. A run that a test
// robot started by sending its click is no different.
struct CloseCase {
    const char* label;
    bool startSent;  // the run was started by a BM_CLICK sent to Uninstall
    void (*close)(Program& program);
};

class CloseMidRun : public Desktop, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseMidRun, TheBoxStaysUntilOkThenTheProgramEnds) {
    const CloseCase& c = GetParam();
    const Cd cd = MakeCd();
    LingeringCatalog layout(FreshDataFolder());
    StandInCatalog catalog(layout.options);
    RunSteps steps;
    if (c.startSent) {
        steps.start = [](Program& program) {
            EXPECT_EQ(0, Send(program.uninstallButton, BM_CLICK, 0, 0)) << "the sender has its answer at once";
        };
    }
    steps.meanwhile = [&catalog, &c](Program& program) {
        AwaitTheCatalogWait(catalog);
        c.close(program);
    };
    steps.afterOk = [](Program& program) {
        const auto code = program.Finish(10000);
        ASSERT_TRUE(code) << "the program ends by itself after OK";
        EXPECT_EQ(0u, *code);
    };
    UninstallOnce(
        cd,
        [](Program& program, const Box& box, ULONGLONG) {
            ExpectRemovedWhole(program, box);
            const auto why = NotAsItWas(program, 1);
            EXPECT_FALSE(why) << "the box stays until OK, alone: " << why.value_or("");
            EXPECT_TRUE(IsWindowVisible(box.window)) << "the box stays until OK";
        },
        steps);
}

void SendClose(Program& program) { Send(program.window, WM_CLOSE, 0, 0); }
void ClickExit(Program& program) { program.ClickOn(program.exitButton); }
void PostClose(Program& program) { PostMessageW(program.window, WM_CLOSE, 0, 0); }
void AltF4(Program& program) { program.TypeAltF4(); }
// The menu opens once the run is over, before the box; Close is chosen
// there once it shows. (Typed at once, the letter could be read before the
// menu that is to take it.)
void CloseFromTheSystemMenu(Program& program) {
    program.TypeAlt(VK_SPACE);
    ASSERT_TRUE(WaitFor([&program] { return !VisibleWindowsOf(program.Id(), "#32768").empty(); }, 15000))
        << "the system menu opens";
    program.Type('C');
}
// The user takes 1.5 s in that menu, longer than the program spends on what
// waited before its box.
void CloseFromTheSystemMenuAfterAWhile(Program& program) {
    program.TypeAlt(VK_SPACE);
    ASSERT_TRUE(WaitFor([&program] { return !VisibleWindowsOf(program.Id(), "#32768").empty(); }, 15000))
        << "the system menu opens";
    Sleep(1500);
    program.Type('C');
}
INSTANTIATE_TEST_SUITE_P(Cases, CloseMidRun,
                         ::testing::Values(CloseCase{"close sent", false, SendClose},
                                           CloseCase{"Exit clicked", false, ClickExit},
                                           CloseCase{"Alt F4", false, AltF4},
                                           CloseCase{"Close from the system menu", false, CloseFromTheSystemMenu},
                                           CloseCase{"Exit clicked in a run a sent click started", true, ClickExit},
                                           CloseCase{"close posted in a run a sent click started", true, PostClose},
                                           CloseCase{"Close from the system menu after a while", false,
                                                     CloseFromTheSystemMenuAfterAWhile}),
                         LabelName());

// The copies' lock as the test holds it: taken once the first run lets go,
// so that the second run waits there, and given back however the case
// ends; a case that failed while holding it would otherwise leave every
// later case of this program waiting for a lock nobody gives back.
class TestLock {
public:
    TestLock() : mutex_(CreateMutexW(nullptr, FALSE, kLockName)) {}
    TestLock(const TestLock&) = delete;
    TestLock& operator=(const TestLock&) = delete;
    ~TestLock() {
        LetGo();
        if (mutex_) CloseHandle(mutex_);
    }
    bool Made() const { return mutex_ != nullptr; }
    // True when the lock was free within the bound (not left by a copy that
    // died holding it).
    bool Take(DWORD boundMs) {
        const DWORD wait = WaitForSingleObject(mutex_, boundMs);
        held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
        return wait == WAIT_OBJECT_0;
    }
    void LetGo() {
        if (held_) ReleaseMutex(mutex_);
        held_ = false;
    }

private:
    HANDLE mutex_;
    bool held_ = false;
};

// The first run's box is up, and the second run, kept from a click, waits
// for the lock the test holds: the first box is drawn meanwhile; once the
// lock is let go, the second run's box follows, and both are answered. The
// second run has no catalog to wait for and nothing pending, so the wait it
// is found in is the lock's.
void ExpectTheSecondRunToWaitForTheLock(Program& program, const Box& first, TestLock& lock) {
    ExpectRemovedWhole(program, first);
    EXPECT_TRUE(WaitFor([&program] { return RunGoingOn(program); }, 15000)) << "the second run starts";
    EXPECT_TRUE(WaitsInItsRun(program)) << "the second run waits for the lock";
    EXPECT_EQ(1, program.VisibleBoxes()) << "the second run waits for the lock";
    EXPECT_TRUE(TextDrawn(first.window)) << "the first box's text is on the screen while the second run waits";
    lock.LetGo();
    HWND second = nullptr;
    EXPECT_TRUE(WaitFor(
        [&] {
            for (HWND box : MessageBoxesOf(program.Id()))
                if (box != first.window) second = box;
            return second != nullptr;
        },
        15000))
        << "the second run's box";
    if (second) {
        EXPECT_TRUE(program.Dismiss(ReadBox(second)));
    }
    EXPECT_TRUE(program.Dismiss(first));
    ExpectExit(program);
}

// A double click on Uninstall mid-run: the second run waits until the
// first box can be read. The test holds the copies' lock once the first run
// lets go of it, so the second run waits there, with the first box up.
TEST_F(Desktop, ASecondClickRunsOnceTheFirstBoxIsDrawn) {
    const Cd cd = MakeCd();
    LingeringCatalog layout(FreshDataFolder());
    StandInCatalog catalog(layout.options);
    Program program(cd.exe);
    TestLock lock;
    ASSERT_TRUE(lock.Made());
    program.ClickOn(program.uninstallButton);
    AwaitTheCatalogWait(catalog);
    program.ClickOn(program.uninstallButton);
    ASSERT_TRUE(lock.Take(20000)) << "the first run lets go of the lock";
    const auto first = program.WaitBox(15000);
    ASSERT_TRUE(first) << "the first run's box";
    ExpectTheSecondRunToWaitForTheLock(program, *first, lock);
}

// Task Manager's "End task" sends its close while the program shows its
// box (held there, BoxHold, as the box comes on the screen), when the
// program answers nothing: it was sent during the run, and waits for the
// box to be dismissed.
TEST_F(Desktop, ACloseSentWhileTheBoxIsMadeWaitsForOk) {
    const Cd cd = MakeCd();
    MakeRemovableTree(FreshDataFolder());
    Program program(cd.exe);
    BoxHold hold(program, kAsItShows);
    program.ClickOn(program.uninstallButton);
    ASSERT_TRUE(hold.WaitHeld(15000)) << "the program makes its box";
    ASSERT_TRUE(SendNotifyMessageW(program.window, WM_CLOSE, 0, 0));
    hold.Release();
    ASSERT_TRUE(hold.WaitShown(10000)) << "the box comes on the screen";
    EXPECT_TRUE(hold.QueuedAtShow() & QS_SENDMESSAGE) << "the close waits to be answered as the box shows";
    const auto box = program.WaitBox(10000);
    ASSERT_TRUE(box) << "the result box";
    ExpectRemovedWhole(program, *box);
    const auto why = NotAsItWas(program, 1);
    EXPECT_FALSE(why) << "the box stays until OK, alone: " << why.value_or("");
    EXPECT_TRUE(IsWindowVisible(box->window)) << "the box stays until OK";
    EXPECT_TRUE(program.Dismiss(*box));
    const auto code = program.Finish(10000);
    ASSERT_TRUE(code) << "the program ends by itself after OK";
    EXPECT_EQ(0u, *code);
}

// A user's second click mid-run waits for the first box to be drawn, on the
// program's timer; another program posts the form timer messages of every
// small number meanwhile. They start nothing: the second run still waits
// until the first box can be read (the test holds the copies' lock, so the
// second run waits there once it starts).
TEST_F(Desktop, TimerMessagesAnotherProgramPostsStartNoKeptClick) {
    const Cd cd = MakeCd();
    LingeringCatalog layout(FreshDataFolder());
    StandInCatalog catalog(layout.options);
    Program program(cd.exe);
    TestLock lock;
    ASSERT_TRUE(lock.Made());
    BoxHold hold(program);
    program.ClickOn(program.uninstallButton);
    AwaitTheCatalogWait(catalog);
    program.ClickOn(program.uninstallButton);
    ASSERT_TRUE(hold.WaitHeld(20000)) << "the first run makes its box";
    ASSERT_TRUE(lock.Take(0)) << "the first run has let go of the lock";
    // Read once the box is on the screen, before anything is drawn.
    for (WPARAM timer = 0; timer <= 16; ++timer) ASSERT_TRUE(PostMessageW(program.window, WM_TIMER, timer, 0));
    hold.Release();
    ASSERT_TRUE(hold.WaitShown(10000)) << "the box comes on the screen";
    EXPECT_TRUE(hold.QueuedAtShow() & QS_POSTMESSAGE) << "the timer messages wait as the box shows";
    const auto first = program.WaitBox(15000);
    ASSERT_TRUE(first) << "the first run's box";
    ExpectTheSecondRunToWaitForTheLock(program, *first, lock);
}

TEST_F(Desktop, SessionEndPutOffOnlyMidRun) {
    const Cd cd = MakeCd();
    LingeringCatalog layout(FreshDataFolder());
    StandInCatalog catalog(layout.options);
    RunSteps steps;
    steps.start = [](Program& program) {
        EXPECT_NE(0, Send(program.window, WM_QUERYENDSESSION, 0, 0)) << "idle, the session may end";
        program.ClickOn(program.uninstallButton);
    };
    steps.meanwhile = [&catalog](Program& program) {
        AwaitTheCatalogWait(catalog);
        EXPECT_EQ(0, Send(program.window, WM_QUERYENDSESSION, 0, 0)) << "mid-run, the session is asked to wait";
    };
    UninstallOnce(
        cd,
        [](Program& program, const Box& box, ULONGLONG) {
            ExpectRemovedWhole(program, box);
            EXPECT_TRUE(RunOverOnceTheBoxShows(program)) << "with the result shown, it may end";
        },
        steps);
}

// A folder watcher (an Explorer window, a sync client) holds the data
// folder itself with delete sharing and lets go 0.7 s after the click.
TEST_F(Desktop, DataFolderWatched) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\settings.dat", "s");
    MakeFile(data + "\\cache\\a.bin", "a");
    std::unique_ptr<HeldFile> watcher;
    RunSteps steps;
    // Held only once the program runs, so that it inherits nothing of it.
    steps.start = [&](Program& program) {
        watcher = std::make_unique<HeldFile>(data, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             FILE_LIST_DIRECTORY);
        program.ClickOn(program.uninstallButton);
    };
    steps.meanwhile = [&watcher](Program&) {
        Sleep(700);
        watcher->Release();
    };
    UninstallOnce(
        cd,
        [](Program& program, const Box& box, ULONGLONG elapsed) {
            Note(Format("the box appeared %llu ms after the click", elapsed));
            ExpectRemovedWhole(program, box);
        },
        steps);
}

// Two copies started from the CD, both clicked at once: one removes while
// the other waits for the lock, and each box tells the truth.
TEST_F(Desktop, TwoCopiesClickedTogether) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    for (int folder = 0; folder < 40; ++folder)
        for (int file = 0; file < 100; ++file) MakeFile(data + Format("\\d%d\\f%d.dat", folder, file), "x");
    Program first(cd.exe);
    Program second(cd.exe);
    // The system puts windows and boxes in the screen's middle: the user
    // drags the second copy's aside to see both.
    const auto moveAside = [](HWND window) {
        RECT place{};
        GetWindowRect(window, &place);
        return SetWindowPos(window, nullptr, place.left + 300, place.top, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
    };
    ASSERT_TRUE(moveAside(second.window));
    first.ClickOn(first.uninstallButton);
    // The second click comes while the first run is on, as from a user who
    // clicks one window and then the other.
    ASSERT_TRUE(WaitFor([] { return LockHeld(); }, 10000)) << "the first copy's run holds the lock";
    second.ClickOn(second.uninstallButton);
    const auto firstBox = first.WaitBox(30000);
    const auto secondBox = second.WaitBox(30000);
    ASSERT_TRUE(firstBox && secondBox) << "a box from each copy";
    ExpectRemovedWhole(first, *firstBox);
    ExpectRemovedWhole(second, *secondBox);
    // One box over the other, either may still take the foreground from
    // the other: the second is dragged aside, then each is answered.
    ASSERT_TRUE(moveAside(secondBox->window));
    EXPECT_TRUE(first.Dismiss(*firstBox));
    EXPECT_TRUE(second.Dismiss(*secondBox));
    ExpectExit(first);
    ExpectExit(second);
}

LRESULT CALLBACK Inert(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Parameters that are handles or pointers of another process mean nothing
// in the program: they must not raise its error report. (Wine passes these
// two on unchanged; it refuses to send the colour messages across
// processes.)
TEST_F(Desktop, ForeignParameters) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    MakeRemovableTree(data);
    const std::string before = Contents(data);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Inert;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TrovamixForeign";
    RegisterClassW(&windowClass);
    HWND foreign = CreateWindowExW(0, windowClass.lpszClassName, L"foreign", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   windowClass.hInstance, nullptr);
    ASSERT_NE(nullptr, foreign);
    // Read as the program's own record, this would lead to address 0x20.
    SetWindowLongPtrW(foreign, GWLP_USERDATA, 0x10);
    Program program(cd.exe);
    Send(program.window, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), reinterpret_cast<LPARAM>(foreign));
    Send(program.window, WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
    Send(program.window, WM_DPICHANGED, MAKEWPARAM(144, 144), 0x10);
    const auto why = NotAsItWas(program);
    EXPECT_FALSE(why) << "the program stays up with no box: " << why.value_or("");
    EXPECT_EQ(before, Contents(data)) << "the data is whole";
    ExpectExit(program);
    DestroyWindow(foreign);
}

}  // namespace
}  // namespace e2e
