// The window toolkit (Toolkit.cpp) on the real system, under Wine, where the
// fake cannot show how windows go. Memory that is freed here becomes
// unreadable and is never handed out again, so a control used after it is
// gone stops the run with an access violation instead of passing by luck.
#include "platform/Toolkit.h"
#include "common/Exceptions.h"
#include "platform/win32/Dpi.h"
#include "platform/win32/Runtime.h"

#include "LabelName.h"
#include "Program.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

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
    const win32::DpiSources& system = win32::SystemDpiSources();
    ASSERT_NE(system.forWindow, nullptr);
    ASSERT_NE(system.forMonitor, nullptr);
    EXPECT_GT(system.forWindow(window_), 0u);
    EXPECT_GT(win32::MonitorDpi(window_, system), 0u);
    EXPECT_EQ(&win32::SystemDpiSources(), &system) << "looked up once";
}

}  // namespace
