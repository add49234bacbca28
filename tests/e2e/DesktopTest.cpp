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

constexpr DWORD kLingerMs = 3000;

// A catalog that keeps its database open 3 s (or as long as given) past its
// window, so the run waits for its process; and a marker whose presence it
// notes at its end.
struct LingeringCatalog {
    explicit LingeringCatalog(const std::string& data, DWORD lingerMs = kLingerMs) {
        MakeFile(data + "\\db\\catalog.db", "database");
        MakeFile(data + "\\marker.txt", "m");
        options.caption = kCatalogCaption;
        options.heldFile = data + "\\db\\catalog.db";
        options.marker = data + "\\marker.txt";
        options.lingerMs = lingerMs;
    }
    CatalogOptions options;
};

// Once the catalog has handled its close request, the program is waiting
// for the catalog's process to end.
void AwaitTheCatalogWait(StandInCatalog& catalog) {
    ASSERT_TRUE(WaitFor([&] { return catalog.Closed(); }, 10000)) << "the catalog was asked to close";
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result))
        ADD_FAILURE() << "the program answers message " << message << " within 5 s (" << GetLastError() << ")";
    return static_cast<LRESULT>(result);
}

// The most boxes the program shows at once until it ends or the bound passes.
int MostBoxesUntil(Program& program, DWORD boundMs) {
    int most = 0;
    const ULONGLONG end = Now() + boundMs;
    while (Now() < end && program.Alive()) {
        most = std::max(most, program.VisibleBoxes());
        Sleep(20);
    }
    return most;
}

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
        EXPECT_EQ(0, MostBoxesUntil(program, 1500)) << "no second box after the first";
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
    DWORD lingerMs = kLingerMs;  // how long the run waits for the catalog
    // Once the box shows: waits until the program has reached the request.
    void (*reached)(Program& program) = nullptr;
};

class CloseMidRun : public Desktop, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseMidRun, TheBoxStaysUntilOkThenTheProgramEnds) {
    const CloseCase& c = GetParam();
    const Cd cd = MakeCd();
    LingeringCatalog layout(FreshDataFolder(), c.lingerMs);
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
        [&c](Program& program, const Box& box, ULONGLONG) {
            ExpectRemovedWhole(program, box);
            if (c.reached) c.reached(program);
            Sleep(700);
            EXPECT_TRUE(IsWindowVisible(box.window)) << "the box stays until OK";
            EXPECT_EQ(1, program.VisibleBoxes()) << "one box";
        },
        steps);
}

void SendClose(Program& program) { Send(program.window, WM_CLOSE, 0, 0); }
void ClickExit(Program& program) { Program::Click(program.exitButton); }
void PostClose(Program& program) { PostMessageW(program.window, WM_CLOSE, 0, 0); }
void AltF4(Program& program) { program.PressAltF4(); }
// The menu opens once the run is over, before the box; Close is chosen
// there. (Keys posted together would reach the program before the menu
// that is to take them.)
void CloseFromTheSystemMenu(Program& program) {
    program.PressAlt(VK_SPACE);
    ASSERT_TRUE(WaitFor([&program] { return !VisibleWindowsOf(program.Id(), "#32768").empty(); }, 15000))
        << "the system menu opens";
    program.PressKey('C');
}
// The user takes 1.5 s in that menu, longer than the program spends on what
// waited before its box.
void CloseFromTheSystemMenuAfterAWhile(Program& program) {
    program.PressAlt(VK_SPACE);
    ASSERT_TRUE(WaitFor([&program] { return !VisibleWindowsOf(program.Id(), "#32768").empty(); }, 15000))
        << "the system menu opens";
    Sleep(1500);
    program.PressKey('C');
}
// So many messages wait before the click on Exit that the box shows long
// before the program reaches it: it takes about as long to handle them as to
// post them, 4 s, where the program gives what waits before its box 1 s. All are posted while the run still waits for the catalog;
// a selection posted to the text box last tells when the program has
// handled them.
constexpr DWORD kFloodLingerMs = 8000;
constexpr DWORD kFloodPostingMs = 4000;
constexpr WPARAM kMarkStart = 2;
constexpr LPARAM kMarkEnd = 7;
bool MarkHandled(Program& program) { return Send(program.infoBox, EM_GETSEL, 0, 0) == MAKELRESULT(kMarkStart, kMarkEnd); }
void ExitBehindAFlood(Program& program) {
    const ULONGLONG start = Now();
    unsigned long posted = 0;
    // Most cost the program next to nothing; every tenth has its frame drawn.
    for (; Now() - start < kFloodPostingMs; ++posted)
        ASSERT_TRUE(PostMessageW(program.window, posted % 10 ? WM_NULL : WM_NCPAINT, 1, 0)) << "message " << posted;
    Program::Click(program.exitButton);
    PostMessageW(program.infoBox, EM_SETSEL, kMarkStart, kMarkEnd);
    Note(Format("%lu messages posted", posted));
    ASSERT_EQ(0, program.VisibleBoxes()) << "the flood is posted while the run still goes on";
}
void FloodHandled(Program& program) {
    const ULONGLONG shown = Now();
    ASSERT_FALSE(MarkHandled(program)) << "the flood outlasts what the program handles before its box";
    ASSERT_TRUE(WaitFor([&program] { return MarkHandled(program); }, 120000)) << "the program handles the flood";
    Note(Format("the flood was handled %llu ms after the box showed", Now() - shown));
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseMidRun,
                         ::testing::Values(CloseCase{"close sent", false, SendClose},
                                           CloseCase{"Exit clicked", false, ClickExit},
                                           CloseCase{"Alt F4", false, AltF4},
                                           CloseCase{"Close from the system menu", false, CloseFromTheSystemMenu},
                                           CloseCase{"Exit clicked in a run a sent click started", true, ClickExit},
                                           CloseCase{"close posted in a run a sent click started", true, PostClose},
                                           CloseCase{"Close from the system menu after a while", false,
                                                     CloseFromTheSystemMenuAfterAWhile},
                                           CloseCase{"Exit clicked behind a flood", false, ExitBehindAFlood,
                                                     kFloodLingerMs, FloodHandled}),
                         LabelName());

// The text of a message box as the screen shows it: more than one colour
// once it has been drawn.
bool TextDrawn(HWND box) {
    RECT text{};
    if (!GetWindowRect(GetDlgItem(box, 0xFFFF), &text)) return false;
    HDC screen = GetDC(nullptr);
    const COLORREF first = GetPixel(screen, text.left, text.top);
    bool more = false;
    for (LONG y = text.top; y < text.bottom && !more; ++y)
        for (LONG x = text.left; x < text.right && !more; ++x) more = GetPixel(screen, x, y) != first;
    ReleaseDC(nullptr, screen);
    return more;
}

// A double click on Uninstall mid-run: the second run waits until the
// first box can be read. The test holds the copies' turn once the first run
// lets go of it, so the second run waits there, with the first box up.
TEST_F(Desktop, ASecondClickRunsOnceTheFirstBoxIsDrawn) {
    const Cd cd = MakeCd();
    LingeringCatalog layout(FreshDataFolder());
    StandInCatalog catalog(layout.options);
    Program program(cd.exe);
    const HANDLE turn = CreateMutexW(nullptr, FALSE, L"Local\\Trovamix.Uninstall");
    ASSERT_NE(turn, nullptr);
    Program::Click(program.uninstallButton);
    AwaitTheCatalogWait(catalog);
    Program::Click(program.uninstallButton);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(turn, 20000)) << "the first run lets go of the turn";
    const auto first = program.WaitBox(15000);
    ASSERT_TRUE(first) << "the first run's box";
    ExpectRemovedWhole(program, *first);
    Sleep(700);
    EXPECT_EQ(1, program.VisibleBoxes()) << "the second run waits for the turn";
    EXPECT_TRUE(TextDrawn(first->window)) << "the first box's text is on the screen while the second run waits";
    ReleaseMutex(turn);
    CloseHandle(turn);
    HWND second = nullptr;
    EXPECT_TRUE(WaitFor(
        [&] {
            for (HWND box : MessageBoxesOf(program.Id()))
                if (box != first->window) second = box;
            return second != nullptr;
        },
        15000))
        << "the second run's box";
    if (second) {
        EXPECT_TRUE(program.Dismiss(ReadBox(second)));
    }
    EXPECT_TRUE(program.Dismiss(*first));
    ExpectExit(program);
}

TEST_F(Desktop, SessionEndPutOffOnlyMidRun) {
    const Cd cd = MakeCd();
    LingeringCatalog layout(FreshDataFolder());
    StandInCatalog catalog(layout.options);
    RunSteps steps;
    steps.start = [](Program& program) {
        EXPECT_NE(0, Send(program.window, WM_QUERYENDSESSION, 0, 0)) << "idle, the session may end";
        Program::Click(program.uninstallButton);
    };
    steps.meanwhile = [&catalog](Program& program) {
        AwaitTheCatalogWait(catalog);
        EXPECT_EQ(0, Send(program.window, WM_QUERYENDSESSION, 0, 0)) << "mid-run, the session is asked to wait";
    };
    UninstallOnce(
        cd,
        [](Program& program, const Box& box, ULONGLONG) {
            ExpectRemovedWhole(program, box);
            EXPECT_NE(0, Send(program.window, WM_QUERYENDSESSION, 0, 0)) << "with the result shown, it may end";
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
        Program::Click(program.uninstallButton);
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
// the other waits its turn, and each box tells the truth.
TEST_F(Desktop, TwoCopiesClickedTogether) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    for (int folder = 0; folder < 40; ++folder)
        for (int file = 0; file < 100; ++file) MakeFile(data + Format("\\d%d\\f%d.dat", folder, file), "x");
    Program first(cd.exe);
    Program second(cd.exe);
    Program::Click(first.uninstallButton);
    Program::Click(second.uninstallButton);
    const auto firstBox = first.WaitBox(30000);
    const auto secondBox = second.WaitBox(30000);
    ASSERT_TRUE(firstBox && secondBox) << "a box from each copy";
    ExpectRemovedWhole(first, *firstBox);
    ExpectRemovedWhole(second, *secondBox);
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
    const auto why = program.StaysUp(1000);
    EXPECT_FALSE(why) << "the program stays up with no box: " << why.value_or("");
    EXPECT_EQ(before, Contents(data)) << "the data is whole";
    ExpectExit(program);
    DestroyWindow(foreign);
}

}  // namespace
}  // namespace e2e
