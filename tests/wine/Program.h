// Windows of other processes, processes with a bound on every wait, the
// user's keys and clicks, and the program under test: a CD laid out with the
// exe and data\catalog.ini, the program started from it, clicked, keyed, its
// message box read and dismissed, its end and exit code.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace winetest {

// ------------------------------------------------------------ windows

std::string ClassOf(HWND window);
// WM_GETTEXT, which works across processes.
std::wstring WideTextOf(HWND window);
std::string TextOf(HWND window);
DWORD ProcessOf(HWND window);
std::vector<HWND> TopWindowsOf(DWORD processId);
std::vector<HWND> ChildrenOf(HWND parent);
// The first child of this class (letter case aside) with this text; nullptr
// if none.
HWND ChildOf(HWND parent, const char* className, const std::string& text);
bool SameClass(const std::string& name, const char* expected);
// The focused window of a thread (GetGUIThreadInfo works across processes).
HWND FocusOf(DWORD threadId);
// A child's rectangle in its parent's client area.
RECT ClientRectOf(HWND child);
// The process's visible top-level windows of this class: its message boxes
// ("#32770"), its open menus ("#32768").
std::vector<HWND> VisibleWindowsOf(DWORD processId, const char* className);
std::vector<HWND> MessageBoxesOf(DWORD processId);

// ------------------------------------------------------------ the user

// Keys and clicks as the user makes them, through the system's input
// (SendInput), never posted to a chosen window: the system hands a key to
// the window that has the focus when its program reads it, and a click to
// whatever stands at its point then. Keys go to the thread of the window in
// the foreground.
void TypeKey(UINT vk);
void TypeAltKey(UINT vk);  // with Alt held: Alt+F4, Alt+Space
// The left button pressed and let go at a point of the screen, once or in
// quick succession (2: a double click).
void ClickAt(POINT point, int clicks = 1);
POINT MiddleOf(HWND window);
// Brings the top-level window to the foreground, unless it is there;
// whether it is there then.
bool BringToFront(HWND window);

// ------------------------------------------------------------ processes

// A process this test started. Letting go of one still running ends it; if
// it was meant to end by itself, that is reported as a problem.
class Process {
public:
    Process() = default;
    // Starts `exe` with `arguments` (already quoted as needed) in `folder`
    // (default: the Windows folder, deliberately not the exe's); throws.
    Process(const std::string& exe, const std::string& arguments, const std::string& folder = std::string());
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    bool Alive();
    // STILL_ACTIVE while it runs.
    DWORD ExitCode();
    // Whether it ended within the bound.
    bool WaitEnd(DWORD boundMs);
    // Ends it, saying why unless `why` is empty.
    void Kill(const std::string& why);
    DWORD Id() const { return info_.dwProcessId; }
    DWORD ThreadId() const { return info_.dwThreadId; }
    HANDLE Handle() const { return info_.hProcess; }
    // Whether letting go of it while it runs is a problem (it is by default).
    void SetMustEnd(bool mustEnd) { mustEnd_ = mustEnd; }

private:
    void Close();
    PROCESS_INFORMATION info_{};
    DWORD exitCode_ = STILL_ACTIVE;
    bool mustEnd_ = true;
};

// --------------------------------------------------------- the program

// A folder as on the CD: the exe and, unless left out, data\catalog.ini.
struct Cd {
    std::string folder;
    std::string exe;
};
struct CdOptions {
    std::optional<std::string> catalogIni;  // its bytes, zeros too; none: no catalog.ini
    bool dataFolder = true;            // false: no data\ at all
    const char* exeName = "Uninstall.exe";
};
// Makes `folder` afresh with a copy of `exe` under its name on the CD.
Cd LayOutCd(const std::string& folder, const std::string& exe, const CdOptions& options);

// The uninstaller's message box as read from outside.
struct Box {
    HWND window = nullptr;
    std::string caption;
    std::wstring wideText;  // compared as read: no code page in between
    std::string text;
    std::vector<HWND> buttons;
    std::vector<std::string> buttonTexts;
    HWND owner = nullptr;
    bool iconShown = false;
};
Box ReadBox(HWND box);

class Program : public Process {
public:
    static constexpr DWORD kStartBoundMs = 30000;
    // Starts the exe in `folder` (default: the Windows folder) and waits for
    // its window "Uninstaller" and controls; throws if they do not come.
    explicit Program(const std::string& exe, DWORD boundMs = kStartBoundMs, const std::string& folder = std::string());

    HWND window = nullptr;
    HWND uninstallButton = nullptr;
    HWND exitButton = nullptr;
    HWND infoBox = nullptr;

    HWND Focus() { return FocusOf(ThreadId()); }
    // BM_CLICK posted to a button, as another program clicks it.
    static void PostClick(HWND button);
    // The user: a key typed while one of the program's windows is in the
    // foreground (its window is brought there if none is), and a click in
    // the middle of a window or control (its window brought to the front).
    void Type(UINT vk);
    void TypeAlt(UINT vk);
    void TypeAltF4() { TypeAlt(VK_F4); }
    void ClickOn(HWND control, int clicks = 1);
    void DoubleClickOn(HWND control) { ClickOn(control, 2); }

    // The message box, within the bound: nothing if none came (the program
    // is then ended). Waits for the box's text to be set.
    std::optional<Box> WaitBox(DWORD boundMs);
    int VisibleBoxes() { return static_cast<int>(MessageBoxesOf(Id()).size()); }
    // OK clicked, and waits for the box to go; false if it stays.
    bool Dismiss(const Box& box);
    // Waits for the end; tells whether a message box showed meanwhile.
    bool BoxSeenWhileEnding(DWORD boundMs);
    // Clicks Exit unless it has ended, and waits for it to end; its code, or
    // nothing if it did not end (it is then ended).
    std::optional<DWORD> Exit(DWORD boundMs = 10000);
    // Waits for it to end by itself; its code, or nothing (it is then ended).
    std::optional<DWORD> Finish(DWORD boundMs);
};

}  // namespace winetest
