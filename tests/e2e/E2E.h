// What the end-to-end tests of Uninstall.exe under Wine share: the exes
// under test, the fixture every case starts from, the product's texts as
// a user reads them, and the checks of the result box.
//
// Each area of the program has its file (WindowTest.cpp, ...); the test
// program runs one area at a time (--area), and ctest runs each area on
// each build (register.cmake).
#pragma once

#include "BoxTexts.h"
#include "Files.h"
#include "Host.h"
#include "Program.h"
#include "StandIn.h"
#include "hook.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace winetest;

// The exe of this test program's word size (--exe), and the 32-bit one
// that ships (--shipped).
const std::string& ExeUnderTest();
const std::string& ShippedExe();

// An earlier title line (LF only), lines that are no entry of "title", and
// the last entry, which counts.
constexpr char kCatalogIni[] =
    "[General]\r\n"
    "title=Old Catalog\n"
    "Title=Wrong Case\r\n"
    "title =Wrong Blank\r\n"
    "title=Spring Catalog\r\n"
    "version=7\r\n";
constexpr char kCatalogCaption[] = "Spring Catalog - Trovamix";
constexpr char kInfoText[] = "\r\nTrovamix Uninstaller\r\n     ! For CD -  Users Only!\r\n";
constexpr char kSuccessText[] = "Trovamix has been successfully uninstall!";
// The incomplete-uninstall box and the one while the catalog still runs
// are boxtext's (BoxTexts.h); the advice where nothing will change:
constexpr char kByHandAdvice[] = "You can delete the rest of that folder by hand.";

// How a run goes besides its box: what starts it, what happens before the
// box shows, how long the box may take, and what follows its OK.
struct RunSteps {
    std::string currentFolder;                // the program's; default: the Windows folder
    std::function<void(Program&)> start;      // default: a click on Uninstall
    std::function<void(Program&)> meanwhile;  // once started
    DWORD boxBoundMs = 15000;
    std::function<void(Program&)> afterOk;
};

// Every case: the prefix has an application-data folder, the case has a
// scratch folder of its own, and the data folder is cleared at the end.
class E2E : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // C:\trovamix-e2e\<case>: outside the user's profile, so that a CD's
    // path stays plain whatever the user's name.
    std::string CaseFolder() const;
    // A CD in the case folder with a copy of the exe under test.
    Cd MakeCd(const CdOptions& options = CdOptions{kCatalogIni});
    // An empty per-user data folder.
    std::string FreshDataFolder() { return FreshFolder(DataFolder()); }

    // Starts the program from `cd`, starts one uninstall and runs `atBox`
    // while the result box shows, with the time since the start; then OK
    // and Exit (which a program that ended by itself needs no more).
    void UninstallOnce(const Cd& cd, const std::function<void(Program&, const Box&, ULONGLONG)>& atBox,
                       const RunSteps& steps = RunSteps());
};

// The uninstall action's box: caption, text, one OK, no owner, no icon, the
// main window enabled while it shows.
void ExpectResultBox(Program& program, const Box& box, const std::string& text);
// The same, for a box whose entries come in the file system's own order:
// each listed line is one of `lines` (a line ending in '*' stands for any
// line it begins), each listed once, at most three of `total` listed and the
// rest counted, then the advice.
void ExpectIncompleteBox(Program& program, const Box& box, const std::string& dataFolder,
                         const std::vector<std::string>& lines, std::size_t total, const std::string& advice);
void ExpectSingleOk(const Box& box);
// The data folder went whole, and the box says so.
void ExpectRemovedWhole(Program& program, const Box& box);
// Exit clicked (unless it ended already), and the program ends with code 0.
void ExpectExit(Program& program);

// A catalog that keeps its database open 3 s (or as long as given) past its
// window, so the run waits for its process; and a marker whose presence it
// notes at its end.
constexpr DWORD kLingerMs = 3000;
struct LingeringCatalog {
    explicit LingeringCatalog(const std::string& data, DWORD lingerMs = kLingerMs);
    CatalogOptions options;
};
// Once the catalog has handled its close request, the program is waiting
// for the catalog's process to end.
void AwaitTheCatalogWait(StandInCatalog& catalog);

// A message another program sends; a failure if the program does not
// answer within 5 s.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A check that something did not happen waits for the event that would
// have shown it, never for a time. What the program makes of what others
// posted or the user typed, it has made once it has read its queue: asked
// inside its thread (the hook, hook.h) until nothing but sent messages
// waits there; false if that does not come within the bound. (What a timer
// of its own brings comes later: a click kept for once a box is drawn.)
bool QueueRead(Program& program, DWORD boundMs = 10000);
// Once the program has read its queue: why it is not as it was (it ended,
// its window went, an uninstall goes on, more or fewer message boxes show
// than given), or nothing.
std::optional<std::string> NotAsItWas(Program& program, int boxes = 0);
// Whether an uninstall goes on: the program asks the session's end to wait.
bool RunGoingOn(Program& program);
// A box can be on the screen a moment before its program hears of it; what
// others send meanwhile is answered as made during the run. Whether the run
// is over within a bound, once its box shows.
bool RunOverOnceTheBoxShows(Program& program);
// Whether the program waits inside its run (for the catalog, for the
// copies' lock), answering what is sent but reading nothing posted: a
// message posted to it stays unread while it answers two questions sent
// after it, and the run goes on.
bool WaitsInItsRun(Program& program);
// The text of a message box as the screen shows it: more than one colour
// once it has been drawn.
bool TextDrawn(HWND box);

// The program's copies share one lock, this mutex, for an uninstall.
constexpr wchar_t kLockName[] = L"Local\\Trovamix.Uninstall";
// Whether a copy holds the lock now: its run is on.
bool LockHeld();

// A data folder with hidden, system and nested content, nothing read-only.
void MakeRemovableTree(const std::string& data);

// "(left,top) widthxheight" of a control in its parent's client area.
std::string Geometry(long left, long top, long width, long height);
std::string GeometryOf(HWND control);

// WM_GETMINMAXINFO holds the window at this outer size, and no edge or
// corner offers resizing (WM_NCHITTEST).
void ExpectHeldAt(Program& program, SIZE size);
void ExpectNoSizingEdges(Program& program);

// A hook of the tests' hook DLL (e2ehook.dll, hook.cpp) set on the
// program's thread, of this kind (WH_CALLWNDPROC, WH_CBT) and with this
// procedure of the DLL; throws if it cannot be set. Removed when it goes.
class ProgramHook {
public:
    ProgramHook(Program& program, int kind, const char* procedure);
    ~ProgramHook();
    ProgramHook(const ProgramHook&) = delete;
    ProgramHook& operator=(const ProgramHook&) = delete;

private:
    HMODULE module_ = nullptr;
    HHOOK hook_ = nullptr;
};

// Sent from another process, WM_GETFONT and WM_GETICON answer nothing under
// Wine: the hook DLL (hook.cpp) asks inside the program's thread and sends
// the answer back to a window of ours. It also hands the window a DPI
// change there.
class HookQuery {
public:
    explicit HookQuery(Program& program);
    ~HookQuery();
    HookQuery(const HookQuery&) = delete;
    HookQuery& operator=(const HookQuery&) = delete;

    // A control's or the window's font and icons; false if no answer came.
    bool Ask(HWND target, HookReply& reply);
    // The system's WM_DPICHANGED for a move to a screen of `dpi`, with the
    // rectangle it suggests; false if the hook did not answer.
    bool ChangeDpi(HWND window, int dpi, const RECT& suggested, HookReply& reply);
    // What waits in the queue of the window's thread (QS_ bits) as it takes
    // the question; false if the hook did not answer.
    bool Queued(HWND window, DWORD& queued);

private:
    bool Query(HWND target, std::uint32_t kind, HookReply& reply);
    static LRESULT CALLBACK ReplyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND reply_ = nullptr;
    std::optional<ProgramHook> hook_;  // set once the reply window is there
};

// Holds the program's next message box while it is made (hook.h), the
// program's thread answering nothing, for as long as the test wants, so
// that what the user or another program does "in the moments before the
// box shows" happens then for sure: on the point of showing (made and
// placed, not yet on the screen), or as it shows (on the screen, before the
// program hears of it).
class BoxHold {
public:
    explicit BoxHold(Program& program, BoxHoldPoint point = kBeforeShowing);
    ~BoxHold();
    BoxHold(const BoxHold&) = delete;
    BoxHold& operator=(const BoxHold&) = delete;

    // Whether the program holds its box within the bound.
    bool WaitHeld(DWORD boundMs);
    // The box's window, made and placed though not shown.
    HWND Box() const;
    void Release();
    // Whether the box has come on the screen within the bound, and what
    // then waited in the program's queue (QS_KEY, QS_MOUSEBUTTON,
    // QS_SENDMESSAGE, QS_POSTMESSAGE, ...).
    bool WaitShown(DWORD boundMs);
    DWORD QueuedAtShow() const { return state_->queuedAtShow; }

private:
    HANDLE mapping_ = nullptr;
    BoxHoldState* state_ = nullptr;
    std::optional<ProgramHook> hook_;  // set once the hold is armed, removed once it is let go
};

}  // namespace e2e
