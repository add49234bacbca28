/*
 * Runs a program as a user would: starts it, finds its window and controls, types and clicks, and
 * reads and dismisses its message boxes. Process owns the handles and remembers the exit code;
 * Program adds the window and is usable only once its constructor has found the window and the
 * three controls. Keys and clicks go to whatever is in front, so Type, TypeAlt and ClickOn bring
 * the right window forward first. Waits are bounded polls, and those for windows or boxes also
 * stop when the program ends. Failure to start throws, while later trouble with input is reported
 * and the test goes on.
 */
#include "Program.h"

#include "Files.h"
#include "Host.h"

#include <utility>
#include <vector>

namespace winetest {

std::string ClassOf(HWND window) {
    // Starts empty, so a window that has gone gives an empty class name, which matches none of the
    // classes looked for.
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::wstring WideTextOf(HWND window) {
    wchar_t text[4096] = L"";
    DWORD_PTR result = 0;
    // The message is sent because GetWindowTextW does not fetch the text of a control in another
    // process. A hung program costs at most 3 seconds and leaves the text empty; the size is in
    // characters, so longer text is cut at 4095.
    SendMessageTimeoutW(window, WM_GETTEXT, sizeof text / sizeof text[0], reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 3000, &result);
    return text;
}

std::string TextOf(HWND window) { return Utf8(WideTextOf(window)); }

DWORD ProcessOf(HWND window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    return id;
}

std::vector<HWND> TopWindowsOf(DWORD processId) {
    struct Search {
        DWORD id;
        std::vector<HWND> found;
    } search{processId, {}};
    // The callback has to be a plain function and can capture nothing, so the id and the result
    // travel through the LPARAM. Returning TRUE keeps the enumeration going.
    EnumWindows(
        [](HWND window, LPARAM param) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (ProcessOf(window) == s->id) s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> ChildrenOf(HWND parent) {
    std::vector<HWND> found;
    // EnumChildWindows descends into children of children, so controls nested in a group or panel
    // are in the result too.
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM param) CALLBACK -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Windows treats class names without regard to case, so "Button" and "BUTTON" have to match.
bool SameClass(const std::string& name, const char* expected) { return lstrcmpiA(name.c_str(), expected) == 0; }

HWND ChildOf(HWND parent, const char* className, const std::string& text) {
    for (HWND child : ChildrenOf(parent))
        if (SameClass(ClassOf(child), className) && TextOf(child) == text) return child;
    return nullptr;
}

HWND FocusOf(DWORD threadId) {
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless cbSize is set. It is used because GetFocus answers only for
    // the calling thread's own message queue.
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(threadId, &info)) return nullptr;
    return info.hwndFocus;
}

RECT ClientRectOf(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    // The rectangle is mapped as two points, its top left and bottom right corners, from the
    // screen to the parent's client area.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::vector<HWND> VisibleWindowsOf(DWORD processId, const char* className) {
    std::vector<HWND> found;
    for (HWND window : TopWindowsOf(processId))
        if (SameClass(ClassOf(window), className) && IsWindowVisible(window)) found.push_back(window);
    return found;
}

// "#32770" is the system's dialog class, so any visible dialog of the process counts as a message
// box here.
std::vector<HWND> MessageBoxesOf(DWORD processId) { return VisibleWindowsOf(processId, "#32770"); }

// ------------------------------------------------------------ the user

namespace {

INPUT Key(UINT vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(vk);
    // The scan code is filled in too, so the key messages carry one as those of a real keyboard
    // do.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

void Send(std::vector<INPUT> inputs) {
    // The whole batch goes in with one call, so no other input falls between its events. A short
    // count is reported, not thrown.
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size()) ReportProblem(Format("SendInput took %u of %u inputs", sent, static_cast<unsigned>(inputs.size())));
}

}  // namespace

void TypeKey(UINT vk) { Send({Key(vk, false), Key(vk, true)}); }

// Alt goes down first and up last, so the key is both pressed and released while Alt is held.
void TypeAltKey(UINT vk) { Send({Key(VK_MENU, false), Key(vk, false), Key(vk, true), Key(VK_MENU, true)}); }

void ClickAt(POINT point, int clicks) {
    if (!SetCursorPos(point.x, point.y)) ReportProblem(Format("SetCursorPos(%ld, %ld)", point.x, point.y));
    INPUT press{};
    press.type = INPUT_MOUSE;
    press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    INPUT release = press;
    release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    std::vector<INPUT> inputs;
    // Two clicks become press, release, press, release in one batch. The events carry no position,
    // since the cursor was moved before.
    for (int i = 0; i < clicks; ++i) inputs.insert(inputs.end(), {press, release});
    Send(inputs);
}

POINT MiddleOf(HWND window) {
    RECT area{};
    GetWindowRect(window, &area);
    return POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
}

bool BringToFront(HWND window) {
    // Activation travels through every program it touches, each in its own
    // time: a window just shown, or a box just dismissed, may take the
    // foreground back a moment later, and a program handles its activation
    // when it next reads its messages. The window must hold the foreground,
    // its program have made it active with the focus inside, a while.
    const HWND top = GetAncestor(window, GA_ROOT);
    const DWORD thread = GetWindowThreadProcessId(top, nullptr);
    // Zero means not settled at the moment; otherwise it is the time since when the window has
    // been settled.
    ULONGLONG settledSince = 0;
    return WaitFor(
        [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            const bool settled = GetForegroundWindow() == top && GetGUIThreadInfo(thread, &info) &&
                                 info.hwndActive == top && info.hwndFocus &&
                                 (info.hwndFocus == top || IsChild(top, info.hwndFocus));
            if (!settled) {
                if (GetForegroundWindow() != top) SetForegroundWindow(top);
                // Any lapse starts the count again: settled at 1000, lost at 1100 and settled at
                // 1120, the wait ends no sooner than 1270.
                settledSince = 0;
            } else if (!settledSince) {
                settledSince = Now();
            }
            return settledSince && Now() - settledSince >= 150;
        },
        10000);
}

// ------------------------------------------------------------ processes

Process::Process(const std::string& exe, const std::string& arguments, const std::string& folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The quotes keep a path with spaces together as the program's first argument. CreateProcessW
    // may write into this buffer, so it has to be a modifiable string.
    std::wstring commandLine = Wide("\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments));
    std::wstring current = Wide(folder);
    // Without a folder the program starts in the Windows directory, so it does not inherit the
    // test's current directory.
    if (current.empty()) {
        wchar_t windows[MAX_PATH] = L"C:\\windows";
        GetWindowsDirectoryW(windows, MAX_PATH);
        current = windows;
    }
    if (!CreateProcessW(Wide(exe).c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, current.c_str(),
                        &startup, &info_))
        Fail("cannot start " + exe, GetLastError());
}

// The assignment calls Close on this object first, so the members' defaults have to describe a
// process that holds nothing.
Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The program this object held so far is closed, and ended if it still runs, before the
        // other one is taken over.
        Close();
        // Leaves the source without handles, so its destructor neither closes them nor ends the
        // program.
        info_ = std::exchange(other.info_, PROCESS_INFORMATION{});
        exitCode_ = other.exitCode_;
        mustEnd_ = other.mustEnd_;
    }
    return *this;
}

Process::~Process() { Close(); }

void Process::Close() {
    if (!info_.hProcess) return;
    if (Alive()) {
        // mustEnd_ decides only whether this is reported as a problem; a running program is ended
        // either way.
        if (mustEnd_) ReportProblem("a program was still running when its test let go of it; ended it");
        Kill("let go of");
    }
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
    // With the handles cleared, a second Close returns at once.
    info_ = PROCESS_INFORMATION{};
}

bool Process::Alive() {
    // Once an exit code is known the handle is not asked again, so the answer stays the same from
    // then on.
    if (!info_.hProcess || exitCode_ != STILL_ACTIVE) return false;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0) GetExitCodeProcess(info_.hProcess, &exitCode_);
    return exitCode_ == STILL_ACTIVE;
}

DWORD Process::ExitCode() {
    // Called for its side effect of updating exitCode_. While the program runs, the result is
    // STILL_ACTIVE.
    Alive();
    return exitCode_;
}

bool Process::WaitEnd(DWORD boundMs) {
    if (info_.hProcess) WaitForSingleObject(info_.hProcess, boundMs);
    // The answer comes from Alive and not from the wait's result, so the exit code is recorded as
    // well.
    return !Alive();
}

void Process::Kill(const std::string& why) {
    if (!Alive()) return;
    if (!why.empty()) Note("ending a program (" + why + ")");
    TerminateProcess(info_.hProcess, 99);
    // TerminateProcess returns before the process has ended. The wait lets the Alive call below
    // pick up the exit code.
    WaitForSingleObject(info_.hProcess, 5000);
    Alive();
}

// --------------------------------------------------------- the program

Cd LayOutCd(const std::string& folder, const std::string& exe, const CdOptions& options) {
    // Members in braces are initialised from left to right, so the folder is emptied before
    // anything is copied into it.
    Cd cd{FreshFolder(folder), folder + "\\" + options.exeName};
    CopyFileTo(exe, cd.exe);
    if (options.dataFolder) MakeFolder(folder + "\\data");
    // MakeFile makes missing parents, so a catalog brings the data folder with it even when
    // dataFolder is false.
    if (options.catalogIni) MakeFile(folder + "\\data\\catalog.ini", *options.catalogIni);
    return cd;
}

Box ReadBox(HWND window) {
    Box box;
    box.window = window;
    box.caption = TextOf(window);
    box.owner = GetWindow(window, GW_OWNER);
    for (HWND child : ChildrenOf(window)) {
        const std::string name = ClassOf(child);
        // The message text is recognised by its control id, 0xFFFF. A box without such a control
        // has an empty text, which WaitBox takes as not filled in yet.
        if (GetDlgCtrlID(child) == 0xFFFF) {
            box.wideText = WideTextOf(child);
            box.text = Utf8(box.wideText);
        }
        if (SameClass(name, "Button") && IsWindowVisible(child)) {
            // Both lists grow together, so an index in one fits the other; Dismiss relies on that.
            box.buttons.push_back(child);
            box.buttonTexts.push_back(TextOf(child));
        }
        // Icon handles are system-wide, so STM_GETICON means something
        // across processes.
        if (SameClass(name, "Static") && IsWindowVisible(child) &&
            (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            // Stays 0 when the control does not answer in time or has no icon, and then iconShown
            // is not set.
            DWORD_PTR icon = 0;
            SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 3000, &icon);
            if (icon) box.iconShown = true;
        }
    }
    return box;
}

namespace {

// How long an ended process ran, in ms.
unsigned long long Lifetime(HANDLE process) {
    FILETIME created{}, ended{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return 0;
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    // FILETIME counts steps of 100 ns, so 10000 make a millisecond: a difference of 25,000,000 is
    // 2500 ms. The end time has a meaning only once the process has ended.
    return (ticks(ended) - ticks(created)) / 10000;
}

// A program that ends before its window may have met a desktop that can
// make none (Wine's desktop without a display driver): whether a window can
// be made there at all tells a broken desktop from a broken program.
std::string DesktopVerdict() {
    const std::string probe = "a probe that makes one window (standin.exe --make-window)";
    // A probe that cannot start becomes part of the text, because an exception from here would
    // replace the failure being explained.
    try {
        Process process(SelfFolder() + "standin.exe", "--make-window");
        if (!process.WaitEnd(20000)) {
            process.Kill("the desktop's probe did not end");
            return "; " + probe + " did not end within 20 s either";
        }
        if (process.ExitCode() == 0) return "; " + probe + " made its window in this desktop";
        return Format(". The Wine environment's desktop is broken, not the exe: %s could not make a window there "
                      "either (it ended with code %lu); Wine's reason is in the err:winediag lines of this output",
                      probe.c_str(), process.ExitCode());
    } catch (const SetupError& error) {
        return "; " + probe + " could not be started: " + error.what();
    }
}

HWND FindMainWindow(DWORD processId) {
    // Dialogs are left out, since a message box with the same caption could otherwise be taken for
    // the main window.
    for (HWND window : TopWindowsOf(processId))
        if (!SameClass(ClassOf(window), "#32770") && TextOf(window) == "Uninstaller" && IsWindowVisible(window))
            return window;
    return nullptr;
}

}  // namespace

Program::Program(const std::string& exe, DWORD boundMs, const std::string& folder) : Process(exe, "", folder) {
    WaitForInputIdle(Handle(), 10000);
    WaitFor(
        [&] {
            window = FindMainWindow(Id());
            // Also stops when the program has ended, so a crash at the start does not use up the
            // whole bound.
            return window != nullptr || !Alive();
        },
        boundMs);
    if (!window) {
        // Put together before Kill, after which the program would count as ended and its own state
        // could no longer be told.
        const std::string why = Alive() ? Format("none within %lu ms", boundMs)
                                        : Format("none; the program ended with code %lu after %llu ms", ExitCode(),
                                                 Lifetime(Handle())) +
                                              DesktopVerdict();
        // When the constructor throws, the Process base is still destroyed. Ending the program
        // first keeps Close from also reporting it as left running.
        Kill("no window");
        Fail("the window \"Uninstaller\" of " + exe + ": " + why);
    }
    uninstallButton = ChildOf(window, "Button", "Uninstall");
    exitButton = ChildOf(window, "Button", "Exit");
    for (HWND child : ChildrenOf(window))
        if (SameClass(ClassOf(child), "Edit")) infoBox = child;
    // Collects all that is missing, so one failure names every absent control.
    std::string missing;
    if (!uninstallButton) missing += " the BUTTON \"Uninstall\"";
    if (!exitButton) missing += " the BUTTON \"Exit\"";
    if (!infoBox) missing += " an EDIT";
    if (!missing.empty()) {
        Kill("controls missing");
        Fail("the window \"Uninstaller\" lacks" + missing);
    }
    // The start-up is over once the focus is set, when the window is activated.
    WaitFor([&] { return Focus() != nullptr; }, 5000);
}

// Posted, not sent: a sent BM_CLICK would not return until the button's handler has, which may be
// held up by a message box.
void Program::PostClick(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

namespace {

// Keys go to the foreground window's thread: one of the program's windows
// must be there (the window it would be while the user types to it).
void ProgramInFront(Program& program) {
    // Any window of the program will do, so a message box that is in front keeps the focus and
    // gets the keys.
    if (ProcessOf(GetForegroundWindow()) != program.Id() && !BringToFront(program.window))
        ReportProblem("the program's window cannot be brought to the foreground to type to it");
}

}  // namespace

void Program::Type(UINT vk) {
    ProgramInFront(*this);
    TypeKey(vk);
}

void Program::TypeAlt(UINT vk) {
    ProgramInFront(*this);
    TypeAltKey(vk);
}

namespace {

// Whether a click in the control's middle reaches it now.
bool Uncovered(HWND control) {
    const HWND there = WindowFromPoint(MiddleOf(control));
    // A window inside the control counts as the control itself.
    return there == control || IsChild(control, there);
}

}  // namespace

void Program::ClickOn(HWND control, int clicks) {
    // Clicked in a window that is not active, Wine may let the button lose
    // the press while it activates the window: the window is made active
    // first, as a user's first click would make it. Another window that
    // stands over the control is moved out of the way.
    const HWND top = GetAncestor(control, GA_ROOT);
    if (!BringToFront(top)) ReportProblem("the window to click cannot be brought to the foreground");
    if (!Uncovered(control)) {
        // SWP_ASYNCWINDOWPOS posts the request to the window's own thread, so a busy program does
        // not block the test. The move may therefore come later, hence the wait.
        SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
        if (!WaitFor([control] { return Uncovered(control); }, 3000))
            ReportProblem("the window to click stays covered by another");
    }
    ClickAt(MiddleOf(control), clicks);
}

std::optional<Box> Program::WaitBox(DWORD boundMs) {
    HWND box = nullptr;
    WaitFor(
        [&] {
            const auto boxes = MessageBoxesOf(Id());
            if (!boxes.empty()) box = boxes.front();
            return box != nullptr || !Alive();
        },
        boundMs);
    if (!box) {
        // Noted before Kill, while it can still be told whether the program was running or had
        // ended by itself.
        Note(Alive() ? Format("no message box within %lu ms", boundMs)
                     : Format("no message box; the program ended with code %lu", ExitCode()));
        Kill("no message box");
        return std::nullopt;
    }
    // The text is set while the dialog initialises.
    WaitFor([&] { return !ReadBox(box).text.empty(); }, 2000);
    // Read afresh after the wait. If the text is still empty after 2 seconds, the box is returned
    // as it is.
    return ReadBox(box);
}

bool Program::Dismiss(const Box& box) {
    HWND ok = nullptr;
    for (std::size_t i = 0; i < box.buttons.size(); ++i)
        if (box.buttonTexts[i] == "OK") ok = box.buttons[i];
    if (!ok) {
        ReportProblem("the box has no OK button to click");
        return false;
    }
    ClickOn(ok);
    // Hidden, destroyed or gone with its program all count as dismissed; only a box still on the
    // screen after 5 seconds gives false.
    if (!WaitFor([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window) || !Alive(); }, 5000))
        return false;
    // Gone from the screen, the box is destroyed once its loop has ended
    // (an outer box only after the inner ones): the program's windows are
    // settled again then.
    WaitFor([&] { return !IsWindow(box.window) || !Alive(); }, 10000);
    return true;
}

bool Program::BoxSeenWhileEnding(DWORD boundMs) {
    bool boxSeen = false;
    WaitFor(
        [&] {
            // Remembered from poll to poll, so a box that has closed by the time the program ends
            // still counts. Nothing is dismissed or killed here.
            if (!MessageBoxesOf(Id()).empty()) boxSeen = true;
            return !Alive();
        },
        boundMs);
    return boxSeen;
}

std::optional<DWORD> Program::Finish(DWORD boundMs) {
    if (WaitFor([&] { return !Alive(); }, boundMs)) return ExitCode();
    // Empty tells a program that had to be ended from one that ended by itself, so the code left
    // by Kill is not passed on as a result.
    Kill(Format("did not end within %lu ms", boundMs));
    return std::nullopt;
}

std::optional<DWORD> Program::Exit(DWORD boundMs) {
    // A program that has already ended has no button to click, and Finish then returns its code at
    // once.
    if (Alive()) ClickOn(exitButton);
    return Finish(boundMs);
}

}  // namespace winetest
