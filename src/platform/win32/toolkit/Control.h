// The record behind each window and control of the toolkit, the toolkit's
// state, and what the toolkit's rooms ask of each other. The rooms:
// Controls.cpp (windows, controls and their window procedures),
// Placement.cpp (sizes, places, styles, fonts and DPI), Loop.cpp (the
// message loop, how it ends, the message box and the call made once it is
// drawn), Busy.cpp (the wait cursor and the sign-out block), Requests.cpp
// (who made the request being handled, and when) and Input.cpp (what the
// user typed or clicked before a box showed, read by the box's loop). The
// state is one object for the program's run, which the loop owns; each
// room keeps its own part of it.
#pragma once

#include "platform/Layout.h"
#include "platform/Toolkit.h"
#include "platform/win32/Owned.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toolkit {

struct FontKind {
    using Handle = HFONT;
    static Handle None() { return nullptr; }
    static void Close(Handle handle) { DeleteObject(handle); }
};

struct HookKind {
    using Handle = HHOOK;
    static Handle None() { return nullptr; }
    static void Close(Handle handle) { UnhookWindowsHookEx(handle); }
};

// A window or control and everything it owns: its font, its system window
// and its children, freed in that order of need (children, last created
// first, before their parent; the font after the window that uses it).
struct Control {
    Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    ~Control() {
        dying = true;
        while (!children.empty()) children.pop_back();
        if (handle) DestroyWindow(handle);
        // The system moves the focus while windows go: the parent must not
        // hand it back to a control that is gone.
        if (parent && parent->lastFocused == this) parent->lastFocused = nullptr;
    }

    Owned<FontKind> font;
    HWND handle = nullptr;
    Control* parent = nullptr;
    std::vector<std::unique_ptr<Control>> children;  // in creation order

    // The record a child is created from; box and font as at 96 DPI.
    const wchar_t* className = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    layout::Box box;
    Font fontAt96;
    int dpi = layout::kDesignDpi;  // what box and font are laid out for

    ClickEvent click;
    bool dying = false;
    bool transparent = false;
    bool stylesPending = false;  // style and exStyle not yet given to the window
    WNDPROC systemProc = nullptr;

    // Of a top-level window.
    std::vector<std::function<void()>> disposals;
    CloseQuery closeQuery;
    Control* lastFocused = nullptr;
    bool fixed = false;
    SIZE fixedSize{};
    // A place and size asked for while it is not on the screen: its outer
    // rectangle once it is (TakePendingStyles).
    bool placePending = false;
    RECT pendingPlace{};
};

// Who made the message being handled, and when (Requests.cpp).
struct Origin {
    bool foreign = false;  // another program sent it
    DWORD madeAt = 0;
};

// A message box being shown (ShowMessage); a box shown inside another's
// loop is the innermost, and knows the outer one.
struct BoxShowing {
    BoxShowing* outer = nullptr;
    HWND window = nullptr;  // once it is on the screen
    bool telling = false;   // shown is being told
    bool shown = false;
    DWORD shownAt = 0;
    // Called once the box is on the screen.
    std::function<void(std::uint32_t)> whenShown;
    // Where keys typed before the box were going: the focus just before it.
    HWND focusBefore = nullptr;
    // Of the input made before the box that its loop reads (Input.cpp): a
    // left press, where it was made, and whether Space's press was read.
    struct Spot {
        HWND window = nullptr;  // the program's window that stood there
        LRESULT part = HTNOWHERE;
        HWND button = nullptr;  // the push button there, if any
    } press;
    bool spacePressRead = false;
};

// ---- The toolkit's state ----------------------------------------------------------

// The note the hook takes of a message about to be sent to a window
// procedure (Requests.cpp).
struct SentNote {
    HWND window = nullptr;
    UINT message = 0;
    bool foreign = false;  // sent by another thread
};

// Each room's part under its name: loop (Loop.cpp), controls (Controls.cpp),
// requests (Requests.cpp), busy (Busy.cpp).
struct ToolkitState {
    struct {
        Control* mainWindow = nullptr;
        // Set when the loop takes WM_QUIT, and at ShutDown: the loop ends
        // once the queue is drained.
        bool terminated = false;
        BoxShowing* box = nullptr;  // the innermost message box being shown
        std::function<void()> whenDrawn;  // the call CallWhenDrawn keeps for the form's timer
    } loop;
    struct {
        bool formClassRegistered = false;
    } controls;
    struct {
        SentNote sentNote;
        bool watchingSent = false;  // a SentMessageWatch lives
        // Of the message our window procedures handle now; depth counts them.
        Origin origin;
        int depth = 0;
    } requests;
    struct {
        int depth = 0;  // live Busy objects
        HCURSOR cursorBefore = nullptr;  // the cursor before the first of them
    } busy;
};

// Loop.cpp: the one state, made at its first use (before the first window)
// and kept until the program ends.
ToolkitState& State();

// ---- What the rooms ask of each other ----------------------------------------------

// Our own windows only: their data is ours.
inline Control* FromHandle(HWND handle) {
    return reinterpret_cast<Control*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
}

// A message box (ours or the system's make them all of this class).
inline bool IsMessageBox(HWND window) {
    wchar_t name[8];
    return GetClassNameW(window, name, 8) == 6 && std::wcscmp(name, L"#32770") == 0;
}

// Controls.cpp: creates the window's controls and shows it.
void BringUp(Control* window);
// Whether a WM_SYSKEYDOWN with these parameters is Alt+F4.
bool IsAltF4(WPARAM key, LPARAM flags);
// The close request of the window's top-level window, asked for now.
void AskToClose(HWND window);
// Hides a top-level window, frees what is tied to it, and destroys it.
void DestroyObject(Control* window);

// Placement.cpp: a live control to its box at its DPI; flags may keep its
// place or size. Style changes on a live window keep its outer size and
// place; one not yet shown takes them when it is (TakePendingStyles), and
// with them the place and size its top-level window was given meanwhile.
void Place(Control* control, UINT flags);
void TakePendingStyles(Control* control);
// The form laid out for the DPI of the screen it moved to (WM_DPICHANGED).
LRESULT TakeTheNewDpi(Control* form, WPARAM wParam, LPARAM lParam);

// Busy.cpp: while busy, the system's cursor requests (WM_SETCURSOR, which
// arrives whenever a nested loop runs) get the wait cursor; true when this
// one did.
bool ShowWaitCursor();
// Whether a Busy lives, which puts off the session's end.
bool SessionEndPutOff();

// Loop.cpp: how a close ends the loop: it ends once it has taken the quit
// request this posts and drained what is still queued.
void EndTheLoop();
// The end of the run step, once the loop has ended; or at once, without
// the loop, when the user's session ends (and the program with it): the
// main window is let go, the loop is over, and the window is destroyed.
void ShutDown(Control* window);
// The innermost message box being shown, or null.
BoxShowing* InnermostBox();

// Requests.cpp: each of our window procedures handles its message inside
// one, which tells who made the message, and when, so that its click or
// close query is handed both.
class MessageScope {
public:
    MessageScope(HWND window, UINT message);
    // For what the toolkit does itself on behalf of a request made so.
    explicit MessageScope(const Origin& origin);
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;
    ~MessageScope();

    // Who made the message handled inside it, and when.
    const Origin& Made() const { return made_; }

private:
    Origin made_;
    Origin outer_;
};
// Notes each message sent to the thread while it lives. Until one does, the
// system's own answer is taken, which is true while no nested loop has run.
class SentMessageWatch {
public:
    SentMessageWatch();
    SentMessageWatch(const SentMessageWatch&) = delete;
    SentMessageWatch& operator=(const SentMessageWatch&) = delete;
    ~SentMessageWatch();

private:
    Owned<HookKind> hook_;
};

// Input.cpp: while it lives, input made before the innermost box showed
// that the box's loop reads acts on the window it was made for, never on
// the box (platform/Input.h).
Owned<HookKind> KeepEarlierInputFromTheBox();

}  // namespace toolkit
