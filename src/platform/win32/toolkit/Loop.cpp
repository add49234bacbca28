// The run step and its message loop, how the loop ends, and the message box
// with what waited in the queue before it.
#include "platform/win32/Runtime.h"
#include "platform/win32/Wtf8.h"
#include "platform/win32/toolkit/Control.h"

#include <cwchar>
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

void TellBoxShown() {
    // Taken out first: the call may show a box of its own.
    const std::function<void(std::uint32_t)> shown = std::exchange(g_toolkit.whenBoxShown, nullptr);
    if (shown) shown(GetTickCount());
}

bool IsMessageBox(HWND window) {
    wchar_t name[8];
    return GetClassNameW(window, name, 8) == 6 && std::wcscmp(name, L"#32770") == 0;
}

// Watches the thread's windows while a message box is being made, for the
// moment it is on the screen.
LRESULT CALLBACK WatchForTheBox(int code, WPARAM wParam, LPARAM lParam) {
    RUNTIME_GUARD_BEGIN
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && g_toolkit.whenBoxShown && call->message == WM_WINDOWPOSCHANGED &&
        (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_SHOWWINDOW) && IsMessageBox(call->hwnd))
        TellBoxShown();
    return CallNextHookEx(nullptr, code, wParam, lParam);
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
    SetTimer(window->handle, kWhenDrawnTimer, USER_TIMER_MINIMUM, nullptr);
}

bool CallWhenDrawnNow(HWND form, WPARAM timer) {
    if (timer != kWhenDrawnTimer) return false;
    KillTimer(form, kWhenDrawnTimer);
    const std::function<void()> call = std::exchange(g_toolkit.whenDrawn, nullptr);
    if (call) call();
    return true;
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
    g_toolkit.whenBoxShown = shown;
    const Owned<HookKind> watch(SetWindowsHookExW(WH_CALLWNDPROCRET, WatchForTheBox, nullptr, GetCurrentThreadId()));
    MessageBoxW(nullptr, wtf8::ToSystem(text).data(), caption.data(), MB_OK);
    TellBoxShown();
}

void ShutDown(Control* window) {
    if (g_toolkit.mainWindow == window) g_toolkit.mainWindow = nullptr;
    g_toolkit.terminated = true;
    DestroyObject(window);
}

void Run(Control*& window) {
    g_toolkit.terminated = false;  // each run step starts with the flag clear
    const Owned<HookKind> watch = WatchSentMessages();
    SetMainWindow(window);
    BringUp(window);
    while (!g_toolkit.terminated) {
        WaitMessage();
        DrainQueue();
    }
    Control* object = window;
    window = nullptr;
    ShutDown(object);
}

}  // namespace toolkit
