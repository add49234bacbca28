// The run step and its message loop, how the loop ends, the message box
// with what waited in the queue before it, and the call made once the box
// is drawn.
#include "platform/win32/Runtime.h"
#include "platform/win32/Wtf8.h"
#include "platform/win32/toolkit/Control.h"

#include <utility>
#include <vector>

namespace toolkit {

// The loop owns the toolkit's state: it lives as long as the program runs.
ToolkitState& State() {
    static ToolkitState state;
    return state;
}

namespace {

// The form's timer for that call: timers come after every paint, and take
// no place in the queue.
const UINT_PTR kWhenDrawnTimer = 1;

// Hands each message that waits in the queue to its window, and what that
// queues in turn, until none waits or the time is up; true when it stopped
// at WM_QUIT, which it took. No IsDialogMessage: the window is no dialog,
// so Tab moves no focus and Enter and Esc press no button; a focused button
// still takes Space as its own.
bool HandleWhatWaits(DWORD boundMs) {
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

// What the user did before closing still happens: the messages queued
// behind WM_QUIT (a click made just before the close) are delivered too.
void DrainQueue() {
    while (HandleWhatWaits(INFINITE)) State().loop.terminated = true;
}

// The box is on the screen. What other programs sent while it was being
// made (when the thread answers nothing) was sent before that: it is
// answered first, and so judged. Its loop then answers what comes later.
void NoteTheBoxOnTheScreen(BoxShowing& box, HWND window) {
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
LRESULT WatchForTheBox(int code, WPARAM wParam, LPARAM lParam) {
    BoxShowing* box = State().loop.box;
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && box && call->message == WM_WINDOWPOSCHANGED &&
        (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_SHOWWINDOW) && IsMessageBox(call->hwnd))
        NoteTheBoxOnTheScreen(*box, call->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The system runs a timer's own procedure itself, never a window's: a
// WM_TIMER another program posts to the form reaches none of this (the
// form's procedure ignores it). A tick while something still waits to be
// drawn leaves the call for the next one.
void MakeTheCallWhenDrawn(HWND form, UINT, UINT_PTR timer, DWORD) {
    if (timer != kWhenDrawnTimer || (HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT)) return;
    KillTimer(form, kWhenDrawnTimer);
    const MessageScope scope(form, WM_TIMER);
    const std::function<void()> call = std::exchange(State().loop.whenDrawn, nullptr);
    if (call) call();
}

// What waits in the queue when a box is asked for was made before it, and
// is handled before the box is made, for two reasons. Windows hands a key
// to the window with the focus, and a click to what stands at its point,
// when the program reads them: read by the box's loop, what the user typed
// during the uninstall would go to the box (Space would press its OK,
// Alt+F4 close it unread). And a close request that waited would end the
// box's loop. The bound keeps an endless stream from holding the box back;
// what is left then, the box's loop reads, and the user's input in it still
// acts where it was made (Input.cpp). A quit met here is left for the
// box's loop, which ends at it.
void HandleWhatWaitedBeforeTheBox() {
    if (HandleWhatWaits(kQueueHandledMs)) EndTheLoop();
}

// The OK box itself, captioned like the main window; `shown` is told once
// it is on the screen, or once it has gone if it never showed.
void ShowTheBox(const std::string& text, const std::function<void(std::uint32_t)>& shown) {
    std::vector<wchar_t> caption(1);
    if (const Control* main = State().loop.mainWindow) {
        caption.resize(static_cast<std::size_t>(GetWindowTextLengthW(main->handle)) + 1);
        GetWindowTextW(main->handle, caption.data(), static_cast<int>(caption.size()));
    }
    // A box shown inside another's loop waits for its own; the outer one
    // has been told already.
    BoxShowing box;
    box.whenShown = shown;
    box.focusBefore = GetFocus();
    box.outer = std::exchange(State().loop.box, &box);
    struct Innermost {
        BoxShowing& box;
        ~Innermost() { State().loop.box = box.outer; }
    } innermost{box};
    // The thread's hooks serve every box, the innermost at each moment.
    Owned<HookKind> watch, keep;
    if (!box.outer) {
        watch.Reset(SetWindowsHookExW(WH_CALLWNDPROCRET, Guarded<WatchForTheBox>, nullptr, GetCurrentThreadId()));
        keep.Reset(KeepEarlierInputFromTheBox().Release());
    }
    MessageBoxW(nullptr, wtf8::ToSystem(text).data(), caption.data(), MB_OK);
    NoteTheBoxOnTheScreen(box, nullptr);
}

}  // namespace

// The quit request: the loop ends once it has taken it and drained what is
// still queued.
void EndTheLoop() { PostQuitMessage(0); }

void SetMainWindow(Control* window) { State().loop.mainWindow = window; }

Control* MainWindow() { return State().loop.mainWindow; }

BoxShowing* InnermostBox() { return State().loop.box; }

void PostCloseRequest(Control* window) {
    if (!PostMessageW(window->handle, WM_CLOSE, 0, 0)) SendMessageW(window->handle, WM_CLOSE, 0, 0);
}

void CallWhenDrawn(Control* window, std::function<void()> call) {
    State().loop.whenDrawn = std::move(call);
    SetTimer(window->handle, kWhenDrawnTimer, USER_TIMER_MINIMUM, Guarded<MakeTheCallWhenDrawn>);
}

void ShowMessage(const std::string& text, const std::function<void(std::uint32_t)>& shown) {
    HandleWhatWaitedBeforeTheBox();
    ShowTheBox(text, shown);
}

void ShutDown(Control* window) {
    if (State().loop.mainWindow == window) State().loop.mainWindow = nullptr;
    State().loop.terminated = true;
    DestroyObject(window);
}

void Run(Control*& window) {
    State().loop.terminated = false;  // each run step starts with the flag clear
    SetMainWindow(window);
    BringUp(window);
    // Watched once the window is up and drawn: Wine's hooks cost a round
    // trip to its server at every message, and making, showing and drawing
    // a window sends many. Drawn here, no other program's message is
    // answered meanwhile, as none is while it is made and shown.
    UpdateWindow(window->handle);
    const SentMessageWatch watch;
    // What the loop hands its messages to sets the flag, which cppcheck
    // cannot see through State().
    // cppcheck-suppress knownConditionTrueFalse
    while (!State().loop.terminated) {
        WaitMessage();
        DrainQueue();
    }
    Control* object = window;
    window = nullptr;
    ShutDown(object);
}

}  // namespace toolkit
