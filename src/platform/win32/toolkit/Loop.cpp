// The run step and its message loop, how the loop ends, and the message box
// with what waited in the queue before it.
#include "platform/win32/Runtime.h"
#include "platform/win32/Wtf8.h"
#include "platform/win32/toolkit/Control.h"

#include <utility>
#include <vector>

namespace toolkit {

ToolkitState g_toolkit;

namespace {

// The form's timer for the call CallWhenDrawn keeps: timers come after
// every paint, and take no place in the queue.
const UINT_PTR kWhenDrawnTimer = 1;

// Hands each message that waits in the queue to its window, and what that
// queues in turn, until none waits or the time is up (false), or until
// WM_QUIT is taken (true). No IsDialogMessage: the window is no dialog, so
// Tab moves no focus and Enter and Esc press no button; a focused button
// still takes Space as its own.
bool HandleUntilQuit(DWORD boundMs) {
    const DWORD start = GetTickCount();
    MSG message;
    while ((boundMs == INFINITE || GetTickCount() - start < boundMs) &&
           PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return true;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return false;
}

// The messages still queued behind WM_QUIT are delivered too.
void DrainQueue() {
    while (HandleUntilQuit(INFINITE)) g_toolkit.terminated = true;
}

// The box is on the screen. What other programs sent while it was being
// made (when the thread answers nothing) was sent before that: it is
// answered first, and so judged. Its loop then answers what comes later.
void TellBoxShown(BoxShowing& box, HWND window) {
    if (box.shown || box.telling) return;
    box.telling = true;
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    box.window = window;
    box.shown = true;
    box.shownAt = GetTickCount();
    // Taken out first: the call may show a box of its own.
    const std::function<void(std::uint32_t)> shown = std::exchange(box.whenShown, nullptr);
    if (shown) shown(box.shownAt);
}

// Watches the thread's windows while a message box is being made, for the
// moment it is on the screen.
LRESULT CALLBACK WatchForTheBox(int code, WPARAM wParam, LPARAM lParam) {
    RUNTIME_GUARD_BEGIN
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && g_toolkit.box && call->message == WM_WINDOWPOSCHANGED &&
        (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_SHOWWINDOW) && IsMessageBox(call->hwnd))
        TellBoxShown(*g_toolkit.box, call->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
    RUNTIME_GUARD_END
}

// The system runs a timer's own procedure itself, never a window's: a
// WM_TIMER another program posts to the form reaches none of this (the
// form's procedure ignores it). A tick while something still waits to be
// drawn leaves the call for the next one.
void CALLBACK MakeTheCallWhenDrawn(HWND form, UINT, UINT_PTR timer, DWORD) {
    RUNTIME_GUARD_BEGIN
    if (timer != kWhenDrawnTimer || (HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT)) return;
    KillTimer(form, kWhenDrawnTimer);
    const MessageScope scope(form, WM_TIMER);
    const std::function<void()> call = std::exchange(g_toolkit.whenDrawn, nullptr);
    if (call) call();
    RUNTIME_GUARD_END
}

}  // namespace

// The quit request: the loop ends once it has taken it and drained what is
// still queued.
void EndTheLoop() { PostQuitMessage(0); }

void SetMainWindow(Control* window) { g_toolkit.mainWindow = window; }

Control* MainWindow() { return g_toolkit.mainWindow; }

void PostCloseRequest(Control* window) {
    if (!PostMessageW(window->handle, WM_CLOSE, 0, 0)) SendMessageW(window->handle, WM_CLOSE, 0, 0);
}

void CallWhenDrawn(Control* window, std::function<void()> call) {
    g_toolkit.whenDrawn = std::move(call);
    SetTimer(window->handle, kWhenDrawnTimer, USER_TIMER_MINIMUM, MakeTheCallWhenDrawn);
}

void ShowMessage(const std::string& text, const std::function<void(std::uint32_t)>& shown) {
    // What waits in the queue was made before the box: it is handled first.
    // A quit met there is left for the box's loop, which ends at it.
    if (HandleUntilQuit(kQueueHandledMs)) EndTheLoop();
    std::vector<wchar_t> caption(1);
    if (g_toolkit.mainWindow) {
        caption.resize(static_cast<std::size_t>(GetWindowTextLengthW(g_toolkit.mainWindow->handle)) + 1);
        GetWindowTextW(g_toolkit.mainWindow->handle, caption.data(), static_cast<int>(caption.size()));
    }
    // A box shown inside another's loop waits for its own; the outer one
    // has been told already.
    BoxShowing box;
    box.whenShown = shown;
    box.focusBefore = GetFocus();
    box.outer = std::exchange(g_toolkit.box, &box);
    struct Innermost {
        BoxShowing& box;
        ~Innermost() { g_toolkit.box = box.outer; }
    } innermost{box};
    // The thread's hooks serve every box, the innermost at each moment.
    Owned<HookKind> watch, keep;
    if (!box.outer) {
        watch.Reset(SetWindowsHookExW(WH_CALLWNDPROCRET, WatchForTheBox, nullptr, GetCurrentThreadId()));
        keep.Reset(KeepEarlierInputFromTheBox().Release());
    }
    MessageBoxW(nullptr, wtf8::ToSystem(text).data(), caption.data(), MB_OK);
    TellBoxShown(box, nullptr);
}

void ShutDown(Control* window) {
    if (g_toolkit.mainWindow == window) g_toolkit.mainWindow = nullptr;
    g_toolkit.terminated = true;
    DestroyObject(window);
}

void Run(Control*& window) {
    g_toolkit.terminated = false;  // each run step starts with the flag clear
    SetMainWindow(window);
    BringUp(window);
    // Watched once the window is up: Wine's hooks cost a round trip to its
    // server at every message, and making and showing a window sends many.
    const SentMessageWatch watch;
    while (!g_toolkit.terminated) {
        WaitMessage();
        DrainQueue();
    }
    Control* object = window;
    window = nullptr;
    ShutDown(object);
}

}  // namespace toolkit
