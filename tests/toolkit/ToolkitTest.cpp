// The window toolkit (platform/win32/toolkit/) on the real system, under
// Wine, where the fake cannot show how windows go. Memory that is freed here
// becomes unreadable and is never handed out again, so a control used after
// it is gone stops the run with an access violation instead of passing by
// luck.
#include "platform/Toolkit.h"
#include "common/Exceptions.h"
#include "platform/win32/Dpi.h"
#include "platform/win32/Runtime.h"

#include "LabelName.h"
#include "Host.h"
#include "Program.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

// ---- Freed memory faults ------------------------------------------------------

namespace {

constexpr std::size_t kHeader = 16;  // the block's size, kept before it

}  // namespace

void* operator new(std::size_t size) {
    const std::size_t total = size + kHeader;
    void* block = VirtualAlloc(nullptr, total, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!block) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = total;
    return static_cast<char*>(block) + kHeader;
}

void operator delete(void* memory) noexcept {
    if (!memory) return;
    void* block = static_cast<char*>(memory) - kHeader;
    DWORD previous = 0;
    VirtualProtect(block, *static_cast<std::size_t*>(block), PAGE_NOACCESS, &previous);
}

void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }

namespace {

// The system swallows faults inside window procedures, so a read of freed
// memory is caught first, here, and ends the run.
LONG CALLBACK OnFault(EXCEPTION_POINTERS* fault) {
    const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const void* address = reinterpret_cast<const void*>(record.ExceptionInformation[1]);
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(address, &info, sizeof info) != sizeof info || info.State != MEM_COMMIT ||
        info.Protect != PAGE_NOACCESS || info.Type != MEM_PRIVATE)
        return EXCEPTION_CONTINUE_SEARCH;
    std::fprintf(stderr, "toolkit: freed memory at %p was used (code at %p)\n", address, record.ExceptionAddress);
    std::fflush(stderr);
    ExitProcess(4);
}

const PVOID g_faultWatch = AddVectoredExceptionHandler(1, OnFault);

}  // namespace

// ---- What the toolkit needs of the run-time -------------------------------------

namespace runtime {

void ReportAndEnd(const std::exception_ptr&) noexcept {
    std::fprintf(stderr, "toolkit: an error reached a window procedure\n");
    ExitProcess(3);
}

void EndProgram(int code) noexcept { ExitProcess(static_cast<UINT>(code)); }

}  // namespace runtime

namespace {

// ---- Focus while the form goes -----------------------------------------------------

const char kCaption[] = "Toolkit focus while the form goes";

HWND g_form = nullptr;
HWND g_first = nullptr;
HWND g_second = nullptr;
bool g_focusedSecond = false;
bool g_askedForFocus = false;

// While the first button goes, after the second (which had the focus) is
// gone, the form is told that it has the focus, as the system may tell it
// while its windows go.
LRESULT CALLBACK OnEveryMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call && call->hwnd == g_first && call->message == WM_DESTROY && !g_askedForFocus) {
        g_askedForFocus = true;
        SendMessageA(g_form, WM_SETFOCUS, 0, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Runs inside the toolkit's message loop once the form is up.
void CALLBACK OnceUp(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    for (HWND window : winetest::TopWindowsOf(GetCurrentProcessId()))
        if (winetest::TextOf(window) == kCaption) g_form = window;
    g_first = winetest::ChildOf(g_form, "Button", "First");
    g_second = winetest::ChildOf(g_form, "Button", "Second");
    SetFocus(g_second);
    g_focusedSecond = GetFocus() == g_second;
    SetWindowsHookExA(WH_CALLWNDPROC, OnEveryMessage, nullptr, GetCurrentThreadId());
    PostMessageA(g_form, WM_CLOSE, 0, 0);
}

TEST(Toolkit, AFocusedControlThatIsGoneIsNeverHandedTheFocusAgain) {
    toolkit::Control* window = toolkit::NewForm(nullptr, kCaption);
    toolkit::NewButton(window, "First");
    toolkit::NewButton(window, "Second");
    ASSERT_NE(SetTimer(nullptr, 0, 50, OnceUp), 0u);
    toolkit::Run(window);  // ends at the close request, destroying the form
    ASSERT_TRUE(g_form && g_first && g_second) << "the form and its buttons were found";
    EXPECT_TRUE(g_focusedSecond) << "the second button had the focus";
    EXPECT_TRUE(g_askedForFocus) << "the form was told it has the focus while its buttons went";
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(IsWindow(g_form));
}

// ---- The result box and what waited before it ---------------------------------------

// The visible message box of this thread, if any.
HWND VisibleBox() {
    const std::vector<HWND> boxes = winetest::MessageBoxesOf(GetCurrentProcessId());
    return boxes.empty() ? nullptr : boxes.front();
}

// The window of this process so captioned.
HWND FormCaptioned(const char* caption) {
    for (HWND window : winetest::TopWindowsOf(GetCurrentProcessId()))
        if (winetest::TextOf(window) == caption) return window;
    return nullptr;
}

// Whether the window and its children have been painted since they showed.
bool Drawn(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE)) return false;
    for (HWND child : winetest::ChildrenOf(window))
        if (GetUpdateRect(child, nullptr, FALSE)) return false;
    return true;
}

const char kBoxCaption[] = "Toolkit box and its queue";

struct BoxRun {
    toolkit::Control* form = nullptr;
    std::vector<std::string> order;  // what the program saw, in turn
    bool boxOnScreenWhenShown = false;
    bool boxDrawnBeforeTheCall = false;
    bool boxUpAtTheCall = false;
    bool closing = false;
};
BoxRun g_box;

void CALLBACK DismissTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
    if (HWND box = VisibleBox()) {
        KillTimer(nullptr, timer);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
}

// Inside the loop once the form is up: a click and Alt+F4 wait in the
// queue when the box is asked for. Once it shows, a call is asked for once
// it has been drawn.
void CALLBACK ShowTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND focus = winetest::ChildOf(FormCaptioned(kBoxCaption), "Button", "Queued");
    PostMessageA(focus, BM_CLICK, 0, 0);
    PostMessageA(focus, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29));
    PostMessageA(focus, WM_SYSKEYUP, VK_F4, 1 | (1 << 29) | (3u << 30));
    toolkit::ShowMessage("Toolkit box text", [](std::uint32_t) {
        g_box.order.push_back("shown");
        g_box.boxOnScreenWhenShown = VisibleBox() != nullptr;
        toolkit::CallWhenDrawn(g_box.form, [] {
            g_box.order.push_back("call");
            g_box.boxUpAtTheCall = VisibleBox() != nullptr;
            g_box.boxDrawnBeforeTheCall = g_box.boxUpAtTheCall && Drawn(VisibleBox());
            SetTimer(nullptr, 0, 50, DismissTheBox);
        });
    });
    g_box.order.push_back("dismissed");
    g_box.closing = true;
    toolkit::PostCloseRequest(g_box.form);
}

TEST(Toolkit, WhatWaitedInTheQueueIsHandledBeforeTheBoxShowsAndACallWaitsForItsPaint) {
    g_box.form = toolkit::NewForm(nullptr, kBoxCaption);
    toolkit::Control* button = toolkit::NewButton(g_box.form, "Queued");
    toolkit::OnClick(button, [](toolkit::Control*, const toolkit::Click& click) {
        g_box.order.push_back(click.maker == Maker::OtherProgram ? "sent click" : "click");
    });
    toolkit::OnCloseQuery(g_box.form, [](std::uint32_t) {
        if (!g_box.closing) g_box.order.push_back("close");
        return g_box.closing;
    });
    ASSERT_NE(SetTimer(nullptr, 0, 50, ShowTheBox), 0u);
    toolkit::Control* window = g_box.form;
    toolkit::Run(window);
    EXPECT_EQ(g_box.order, (std::vector<std::string>{"click", "close", "shown", "call", "dismissed"}))
        << "the queued click and Alt+F4's close come before the box, which shows once";
    EXPECT_TRUE(g_box.boxOnScreenWhenShown) << "shown is told while the box is on the screen";
    EXPECT_TRUE(g_box.boxUpAtTheCall) << "the call comes while the box is up";
    EXPECT_TRUE(g_box.boxDrawnBeforeTheCall) << "the box and its text were drawn before the call";
}

// The call waits for what is on the screen to be drawn, on the form's own
// timer: timer messages another program posts to the form (of every small
// number, read before any paint) make it neither early nor twice.
const char kTimerCaption[] = "Toolkit timer messages posted";

struct TimerCall {
    toolkit::Control* form = nullptr;
    int calls = 0;
    bool drawnAtTheCall = false;
};
TimerCall g_timer;

void CALLBACK CloseTheTimerForm(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    PostMessageA(FormCaptioned(kTimerCaption), WM_CLOSE, 0, 0);
}

void CALLBACK AskForTheCallAndPostTimers(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND form = FormCaptioned(kTimerCaption);
    InvalidateRect(form, nullptr, TRUE);
    toolkit::CallWhenDrawn(g_timer.form, [form] {
        if (g_timer.calls++ == 0) g_timer.drawnAtTheCall = Drawn(form);
        SetTimer(nullptr, 0, 300, CloseTheTimerForm);
    });
    for (WPARAM number = 0; number <= 16; ++number) PostMessageA(form, WM_TIMER, number, 0);
}

TEST(Toolkit, TimerMessagesAnotherProgramPostsMakeNoCallEarly) {
    g_timer = TimerCall{};
    g_timer.form = toolkit::NewForm(nullptr, kTimerCaption);
    toolkit::Control* window = g_timer.form;
    ASSERT_NE(SetTimer(nullptr, 0, 50, AskForTheCallAndPostTimers), 0u);
    toolkit::Run(window);
    EXPECT_EQ(g_timer.calls, 1) << "the call is made once";
    EXPECT_TRUE(g_timer.drawnAtTheCall) << "the form was drawn before the call";
}

// ---- What the user typed or clicked while the box was being made ------------------------

// The system hands a key to the window with the focus when the key is read,
// not when it was typed: the tests' typing goes through that routing.
TEST(Toolkit, TheTestsKeysGoWhereTheFocusIsWhenTheyAreRead) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND frame = CreateWindowExA(0, "STATIC", "Toolkit routing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                                 nullptr, nullptr, instance, nullptr);
    ASSERT_NE(frame, nullptr);
    HWND typedIn = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, frame, nullptr, instance, nullptr);
    HWND readIn = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 50, 200, 24, frame, nullptr, instance, nullptr);
    ASSERT_TRUE(winetest::BringToFront(frame));
    SetFocus(typedIn);
    winetest::TypeKey('Q');
    Sleep(100);  // typed while the thread reads nothing
    SetFocus(readIn);
    winetest::WaitFor(
        [] {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            return false;
        },
        300);
    EXPECT_EQ(winetest::TextOf(typedIn), "") << "the window that had the focus when the key was typed";
    EXPECT_EQ(winetest::TextOf(readIn), "q") << "the window that had it when the key was read";
    DestroyWindow(frame);
}

// Input the user makes while the box is being made is read once it is on
// the screen and has the focus: it acts on the form it was made for, by
// the rule in platform/Input.h, and never on the box, which stays until an
// OK clicked once it shows. A close another thread sends meanwhile is
// answered before the box is told to be on the screen.
const char kEarlyCaption[] = "Toolkit input made before the box";

struct Early {
    HWND form = nullptr;
    HWND button = nullptr;
    std::vector<std::string> order;  // what the form saw, in turn
    DWORD shownAt = 0;
    DWORD latestMade = 0;  // when the latest click or close was made, as told
    bool clickSent = false;
    bool boxStayed = false;  // the box was still up before the OK
    bool acted = false;
};
Early g_early;

struct EarlyCase {
    const char* label;
    void (*act)(HWND box);  // while the box is being made
    std::vector<std::string> order;
};

const EarlyCase* g_earlyCase = nullptr;

void Made(const char* what, std::uint32_t madeAt) {
    g_early.order.push_back(what);
    g_early.latestMade = madeAt;
}

DWORD WINAPI SendTheCloseNotice(LPVOID form) {
    SendNotifyMessageA(static_cast<HWND>(form), WM_CLOSE, 0, 0);
    return 0;
}

// While the box is being made: placed, not yet on the screen.
LRESULT CALLBACK ActWhileTheBoxIsMade(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call && call->message == WM_SHOWWINDOW && call->wParam && !g_early.acted &&
        winetest::SameClass(winetest::ClassOf(call->hwnd), "#32770")) {
        g_early.acted = true;
        g_earlyCase->act(call->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK ClickOkOnceShown(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = VisibleBox();
    if (!box) return;
    KillTimer(nullptr, timer);
    g_early.boxStayed = true;
    winetest::ClickAt(winetest::MiddleOf(GetDlgItem(box, IDOK)));
}

void CALLBACK ShowTheEarlyBox(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    g_early.form = FormCaptioned(kEarlyCaption);
    g_early.button = winetest::ChildOf(g_early.form, "Button", "Go");
    winetest::BringToFront(g_early.form);
    SetFocus(g_early.button);
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, ActWhileTheBoxIsMade, nullptr, GetCurrentThreadId());
    toolkit::ShowMessage("Toolkit early box", [](std::uint32_t shownAt) {
        g_early.order.push_back("shown");
        g_early.shownAt = shownAt;
        SetTimer(nullptr, 0, 700, ClickOkOnceShown);
    });
    UnhookWindowsHookEx(hook);
    g_early.order.push_back("dismissed");
    PostMessageA(g_early.form, WM_CLOSE, 0, 0);
}

void TypeSpace(HWND) { winetest::TypeKey(VK_SPACE); }
void TypeAltF4(HWND) { winetest::TypeAltKey(VK_F4); }
void TypeEnter(HWND) { winetest::TypeKey(VK_RETURN); }
// The form's button is where the box's OK will stand.
void ClickWhereOkWillStand(HWND box) {
    const POINT spot = winetest::MiddleOf(GetDlgItem(box, IDOK));
    POINT inForm = spot;
    ScreenToClient(g_early.form, &inForm);
    SetWindowPos(g_early.button, nullptr, inForm.x - 40, inForm.y - 10, 80, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    winetest::ClickAt(spot);
}
void SendAClose(HWND) {
    const HANDLE sender = CreateThread(nullptr, 0, SendTheCloseNotice, g_early.form, 0, nullptr);
    if (sender) {
        WaitForSingleObject(sender, 5000);
        CloseHandle(sender);
    }
}

class MadeBeforeTheBox : public ::testing::TestWithParam<EarlyCase> {};

TEST_P(MadeBeforeTheBox, ActsOnTheFormNeverOnTheBox) {
    g_earlyCase = &GetParam();
    g_early = Early{};
    toolkit::Control* window = toolkit::NewForm(nullptr, kEarlyCaption);
    toolkit::SetClientSize(window, 600, 400);
    toolkit::CenterOnScreen(window);
    toolkit::Control* button = toolkit::NewButton(window, "Go");
    toolkit::OnClick(button, [](toolkit::Control*, const toolkit::Click& click) {
        Made("click", click.madeAt);
        g_early.clickSent = click.maker == Maker::OtherProgram;
    });
    toolkit::OnCloseQuery(window, [](std::uint32_t madeAt) {
        if (g_early.order.empty() || g_early.order.back() != "dismissed") {
            Made("close", madeAt);
            return false;
        }
        return true;
    });
    toolkit::SetMainWindow(window);
    ASSERT_NE(SetTimer(nullptr, 0, 50, ShowTheEarlyBox), 0u);
    toolkit::Run(window);  // ends at the close that follows the box
    EXPECT_EQ(g_early.order, GetParam().order);
    EXPECT_TRUE(g_early.boxStayed) << "the box stayed until the OK clicked once it showed";
    EXPECT_FALSE(g_early.clickSent) << "a click made by the user";
    if (g_early.latestMade) {
        EXPECT_LE(static_cast<LONG>(g_early.latestMade - g_early.shownAt), 0) << "made before the box showed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MadeBeforeTheBox,
    ::testing::Values(EarlyCase{"Space on the focused button", TypeSpace, {"shown", "click", "dismissed"}},
                      EarlyCase{"Alt F4", TypeAltF4, {"shown", "close", "dismissed"}},
                      EarlyCase{"Enter", TypeEnter, {"shown", "dismissed"}},
                      EarlyCase{"a click where the OK will stand", ClickWhereOkWillStand,
                                {"shown", "click", "dismissed"}},
                      EarlyCase{"a close another thread sends", SendAClose, {"close", "shown", "dismissed"}}),
    LabelName());

// ---- A click another program sends ----------------------------------------------------

const char kSentCaption[] = "Toolkit sent click";

struct SentClick {
    HWND button = nullptr;
    DWORD answeredAt = 0;  // when the sender had its answer
    DWORD eventEndedAt = 0;
    std::vector<bool> sent;  // whether each event was told another program made the click
};
SentClick g_sent;

DWORD WINAPI SendTheClick(LPVOID) {
    SendMessageA(g_sent.button, BM_CLICK, 0, 0);
    g_sent.answeredAt = GetTickCount();
    return 0;
}

// Answers what the thread sends until it ends.
void AnswerUntilItEnds(HANDLE sender) {
    winetest::WaitFor(
        [sender] {
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
            return WaitForSingleObject(sender, 0) == WAIT_OBJECT_0;
        },
        10000);
    CloseHandle(sender);
}

void CALLBACK ClickFromAnotherThread(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND form = FormCaptioned(kSentCaption);
    g_sent.button = winetest::ChildOf(form, "Button", "Sent");
    HANDLE sender = CreateThread(nullptr, 0, SendTheClick, nullptr, 0, nullptr);
    EXPECT_NE(sender, nullptr);
    // Answers the sent click, whose event runs a while.
    if (sender) AnswerUntilItEnds(sender);
    PostMessageA(form, WM_CLOSE, 0, 0);
}

TEST(Toolkit, AClickAnotherThreadSendsIsAnsweredBeforeItsEventRuns) {
    toolkit::Control* window = toolkit::NewForm(nullptr, kSentCaption);
    toolkit::Control* button = toolkit::NewButton(window, "Sent");
    toolkit::OnClick(button, [](toolkit::Control*, const toolkit::Click& click) {
        g_sent.sent.push_back(click.maker == Maker::OtherProgram);
        Sleep(1000);  // as a run that waits
        g_sent.eventEndedAt = GetTickCount();
    });
    ASSERT_NE(SetTimer(nullptr, 0, 50, ClickFromAnotherThread), 0u);
    toolkit::Run(window);
    ASSERT_EQ(g_sent.sent, std::vector<bool>{true}) << "one event, told that the click was sent";
    EXPECT_NE(g_sent.answeredAt, 0u);
    EXPECT_LT(static_cast<LONG>(g_sent.answeredAt - g_sent.eventEndedAt), 0) << "the sender went on before the event ended";
}

// Another thread sends the form the request to open its system menu; while
// the menu's loop runs, a click the user made waited in the queue and is
// handled there. It is the user's: the sender, still waiting for the menu,
// is not answered by it.
const char kMenuCaption[] = "Toolkit click in a sent menu";

struct MenuClick {
    HWND form = nullptr;
    HWND button = nullptr;
    bool senderDone = false;
    std::vector<bool> sent;
    bool senderDoneAtTheClick = true;
};
MenuClick g_menu;

DWORD WINAPI OpenTheMenu(LPVOID) {
    SendMessageA(g_menu.form, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    g_menu.senderDone = true;
    return 0;
}

void CALLBACK ClickInTheMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    if (winetest::VisibleWindowsOf(GetCurrentProcessId(), "#32768").empty()) return;
    KillTimer(nullptr, timer);
    PostMessageA(g_menu.button, BM_CLICK, 0, 0);
}

void CALLBACK OpenTheMenuFromAnotherThread(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    g_menu.form = FormCaptioned(kMenuCaption);
    g_menu.button = winetest::ChildOf(g_menu.form, "Button", "Menu");
    SetTimer(nullptr, 0, 50, ClickInTheMenu);
    HANDLE sender = CreateThread(nullptr, 0, OpenTheMenu, nullptr, 0, nullptr);
    EXPECT_NE(sender, nullptr);
    if (sender) AnswerUntilItEnds(sender);
    PostMessageA(g_menu.form, WM_CLOSE, 0, 0);
}

TEST(Toolkit, AClickHandledInAMenuAnotherThreadOpenedIsTheUsers) {
    toolkit::Control* window = toolkit::NewForm(nullptr, kMenuCaption);
    toolkit::Control* button = toolkit::NewButton(window, "Menu");
    toolkit::OnClick(button, [](toolkit::Control*, const toolkit::Click& click) {
        g_menu.sent.push_back(click.maker == Maker::OtherProgram);
        g_menu.senderDoneAtTheClick = g_menu.senderDone;
        // The menu's loop takes the key and closes.
        PostMessageA(g_menu.form, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageA(g_menu.form, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    ASSERT_NE(SetTimer(nullptr, 0, 50, OpenTheMenuFromAnotherThread), 0u);
    toolkit::Run(window);
    ASSERT_EQ(g_menu.sent, std::vector<bool>{false}) << "one event, told that the user made the click";
    EXPECT_FALSE(g_menu.senderDoneAtTheClick) << "the menu's sender still waits for the menu";
    EXPECT_TRUE(g_menu.senderDone);
}

// ---- A DPI change's rectangle -------------------------------------------------------

// The rectangle WM_DPICHANGED points at is read only where all of it can be
// read: the message may come from another program with any pointer.
TEST(Toolkit, ADpiChangeTakesItsRectangleOnlyWhereItCanBeRead) {
    const char kCaption[] = "Toolkit DPI change";
    toolkit::NewForm(nullptr, kCaption);
    HWND form = FormCaptioned(kCaption);
    ASSERT_NE(form, nullptr);
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    auto* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD previous = 0;
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &previous));
    auto* whole = reinterpret_cast<RECT*>(pages + page - sizeof(RECT));
    *whole = RECT{100, 50, 400, 250};
    RECT before{};
    GetWindowRect(form, &before);

    // Its last half lies in a page that cannot be read.
    SendMessageA(form, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(pages + page - 8));
    RECT after{};
    GetWindowRect(form, &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << "a rectangle that cannot be read whole changes nothing";

    SendMessageA(form, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(whole));
    GetWindowRect(form, &after);
    EXPECT_TRUE(EqualRect(whole, &after)) << "the window takes the rectangle suggested: (" << after.left << ","
                                          << after.top << ")-(" << after.right << "," << after.bottom << ")";
    DestroyWindow(form);
    VirtualFree(pages, 0, MEM_RELEASE);
}

// ---- A form the system will not make ----------------------------------------------

const char kRefusedCaption[] = "Toolkit form the system refuses";

// The system refuses the window so captioned, as it does when the desktop's
// memory is spent. Wine sets no error code for a window a hook refuses (the
// last one stays, whatever it was), so the hook sets that case's code.
LRESULT CALLBACK RefuseTheForm(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const char* caption = reinterpret_cast<const CBT_CREATEWNDA*>(lParam)->lpcs->lpszName;
        if (caption && std::strcmp(caption, kRefusedCaption) == 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(Toolkit, AFormTheSystemWillNotMakeRaisesTheSystemsError) {
    const HHOOK hook = SetWindowsHookExA(WH_CBT, RefuseTheForm, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    bool raised = false;
    std::string className, message;
    unsigned code = 0;
    try {
        toolkit::NewForm(nullptr, kRefusedCaption);
    } catch (const EOSError& error) {
        raised = true;
        className = error.ClassName();
        message = error.Message();
        code = error.ErrorCode();
    }
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(raised) << "NewForm raised EOSError";
    EXPECT_EQ(className, "EOSError");
    EXPECT_EQ(code, static_cast<unsigned>(ERROR_NOT_ENOUGH_MEMORY)) << "the system's code for the refused window";
    const std::string text = platform::ErrorText(code);
    ASSERT_FALSE(text.empty()) << "the system has words for code " << code;
    EXPECT_EQ(message, "System Error.  Code: " + std::to_string(code) + ".\r\n" + text);
    EXPECT_NE(message.back(), '\n') << "without the system text's line break";
    for (HWND window : winetest::TopWindowsOf(GetCurrentProcessId()))
        EXPECT_NE(winetest::TextOf(window), kRefusedCaption) << "no window of the refused form is left";
}

// ---- Which DPI a window is laid out for -------------------------------------------

// What the scripted lookups answer, and what they were asked.
struct DpiScript {
    UINT window = 0;
    HRESULT monitorResult = S_OK;
    UINT monitor = 0;
    HWND askedWindow = nullptr;
    HMONITOR askedMonitor = nullptr;
    int askedType = -1;
};
DpiScript g_dpi;

UINT WINAPI ScriptedWindowDpi(HWND window) {
    g_dpi.askedWindow = window;
    return g_dpi.window;
}

HRESULT WINAPI ScriptedMonitorDpi(HMONITOR monitor, MONITOR_DPI_TYPE type, UINT* dpiX, UINT* dpiY) {
    g_dpi.askedMonitor = monitor;
    g_dpi.askedType = type;
    *dpiX = *dpiY = g_dpi.monitor;  // a failed call's answer must be ignored
    return g_dpi.monitorResult;
}

constexpr int kDevice = 0;  // the expected DPI is the screen device's

struct DpiCase {
    const char* label;
    bool windowLookup;
    UINT window;
    bool monitorLookup;
    HRESULT monitorResult;
    UINT monitor;
    int expected;
};

class DpiWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = CreateWindowExA(0, "STATIC", "Toolkit DPI", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override { DestroyWindow(window_); }

    HWND window_ = nullptr;
};

class DpiOrder : public DpiWindow, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(DpiOrder, FirstWayThatAnswersWins) {
    const DpiCase& c = GetParam();
    g_dpi = DpiScript{c.window, c.monitorResult, c.monitor};
    win32::DpiSources sources;
    if (c.windowLookup) sources.forWindow = ScriptedWindowDpi;
    if (c.monitorLookup) sources.forMonitor = ScriptedMonitorDpi;
    HDC screen = GetDC(nullptr);
    const int device = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(win32::DpiOf(window_, sources), c.expected == kDevice ? device : c.expected);
    if (c.windowLookup) {
        EXPECT_EQ(g_dpi.askedWindow, window_);
    }
    if (g_dpi.askedMonitor) {
        EXPECT_EQ(g_dpi.askedMonitor, MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST)) << "the window's monitor";
        EXPECT_EQ(g_dpi.askedType, MDT_EFFECTIVE_DPI) << "the DPI the user set for it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DpiOrder,
    ::testing::Values(DpiCase{"the window's wins", true, 120, true, S_OK, 144, 120},
                      DpiCase{"window answers 0, the monitor's", true, 0, true, S_OK, 144, 144},
                      DpiCase{"no window lookup, the monitor's", false, 0, true, S_OK, 144, 144},
                      DpiCase{"monitor fails, the device's", true, 0, true, E_INVALIDARG, 144, kDevice},
                      DpiCase{"monitor answers 0, the device's", false, 0, true, S_OK, 0, kDevice},
                      DpiCase{"window answers 0 and no monitor lookup, the device's", true, 0, false, S_OK, 0,
                              kDevice},
                      DpiCase{"neither lookup, the device's", false, 0, false, S_OK, 0, kDevice}),
    LabelName());

// Both are in Wine; through the pointers they answer as the system does.
TEST_F(DpiWindow, TheSystemsLookupsAreFoundAndAnswer) {
    const win32::DpiSources system = win32::SystemDpiSources();
    ASSERT_NE(system.forWindow, nullptr);
    ASSERT_NE(win32::DpiForMonitorOfShcore(), nullptr);
    EXPECT_GT(system.forWindow(window_), 0u);
    EXPECT_GT(win32::MonitorDpi(window_, system), 0u);
}

// Wine has every function the program looks up, under the names asked for.
TEST(NewerCalls, EachIsFoundHere) {
    const win32::NewerSystemCalls& newer = win32::NewerCalls();
    const win32::ShellCalls& shell = win32::Shell();
    const std::pair<const char*, const void*> calls[] = {
        {"SetDefaultDllDirectories", reinterpret_cast<const void*>(newer.setDefaultDllDirectories)},
        {"SetDllDirectoryW", reinterpret_cast<const void*>(newer.setDllDirectory)},
        {"AddVectoredExceptionHandler", reinterpret_cast<const void*>(newer.addVectoredExceptionHandler)},
        {"RemoveVectoredExceptionHandler", reinterpret_cast<const void*>(newer.removeVectoredExceptionHandler)},
        {"RtlGetLastNtStatus", reinterpret_cast<const void*>(newer.rtlGetLastNtStatus)},
        {"ShutdownBlockReasonCreate", reinterpret_cast<const void*>(newer.shutdownBlockReasonCreate)},
        {"ShutdownBlockReasonDestroy", reinterpret_cast<const void*>(newer.shutdownBlockReasonDestroy)},
        {"GetDpiForWindow", reinterpret_cast<const void*>(newer.getDpiForWindow)},
        {"GetDpiForMonitor", reinterpret_cast<const void*>(win32::DpiForMonitorOfShcore())},
        {"SHGetSpecialFolderLocation", reinterpret_cast<const void*>(shell.getSpecialFolderLocation)},
        {"SHGetPathFromIDListW", reinterpret_cast<const void*>(shell.getPathFromIdList)},
        {"SHGetMalloc", reinterpret_cast<const void*>(shell.getMalloc)},
    };
    for (const auto& call : calls) EXPECT_NE(call.second, nullptr) << call.first;
    EXPECT_EQ(&win32::NewerCalls(), &newer) << "looked up once";
}

}  // namespace
