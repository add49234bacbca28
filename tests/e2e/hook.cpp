// A WH_CALLWNDPROC hook that the end-to-end tests install on the program's
// thread. Under Wine (and on Windows), WM_GETFONT and WM_GETICON sent from
// another process give nothing useful, so this hook reads them in-process
// and hands the result back to the tests' reply window with WM_COPYDATA.
// It also hands the window a DPI change from inside its thread, tells what
// waits in its queue, and holds a message box on the point of showing; a
// second hook refuses message boxes (hook.h).
#include "hook.h"

namespace {

UINT QueryMessage() {
    static const UINT message = RegisterWindowMessageA(E2E_QUERY_MESSAGE);
    return message;
}

void Send(HWND target, HWND replyWindow, std::uint32_t kind, HookReply& reply) {
    COPYDATASTRUCT data{};
    data.dwData = kind;
    data.cbData = sizeof reply;
    data.lpData = &reply;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(replyWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(target), reinterpret_cast<LPARAM>(&data),
                        SMTO_BLOCK, 5000, &result);
}

void Answer(HWND target, HWND replyWindow, std::uint32_t kind) {
    HookReply reply{};
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(target, WM_GETFONT, 0, 0));
    reply.hasFont = font != nullptr;
    if (font) GetObjectA(font, sizeof reply.font, &reply.font);
    reply.bigIcon = static_cast<std::uint64_t>(SendMessageA(target, WM_GETICON, ICON_BIG, 0));
    reply.smallIcon = static_cast<std::uint64_t>(SendMessageA(target, WM_GETICON, ICON_SMALL, 0));
    reply.classIcon = static_cast<std::uint64_t>(GetClassLongPtrA(target, GCLP_HICON));
    Send(target, replyWindow, kind, reply);
}

// The caption's numbers, in order; false when it holds fewer than count.
bool ReadNumbers(HWND window, long* numbers, int count) {
    char text[128] = "";
    GetWindowTextA(window, text, sizeof text);
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        while (*p == ' ') ++p;
        const bool negative = *p == '-';
        if (negative) ++p;
        if (*p < '0' || *p > '9') return false;
        long value = 0;
        while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
        numbers[i] = negative ? -value : value;
    }
    return true;
}

void ChangeDpi(HWND window, HWND replyWindow) {
    long request[5];
    if (!ReadNumbers(replyWindow, request, 5)) return;
    const WORD dpi = static_cast<WORD>(request[0]);
    RECT suggested{request[1], request[2], request[3], request[4]};
    HFONT before[16] = {};
    int count = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child && count < 16; child = GetWindow(child, GW_HWNDNEXT))
        before[count++] = reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0));
    SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    HookReply reply{};
    for (int i = 0; i < count; ++i)
        if (before[i] && GetObjectType(before[i]) != 0) ++reply.staleFonts;
    Send(window, replyWindow, kDpiChange, reply);
}

void TellTheQueue(HWND target, HWND replyWindow) {
    HookReply reply{};
    reply.queued = HIWORD(GetQueueStatus(QS_ALLINPUT));
    Send(target, replyWindow, kQueueState, reply);
}

BoxHoldState* State() {
    static BoxHoldState* state = [] {
        const HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, E2E_HOLD_MAPPING);
        return mapping ? static_cast<BoxHoldState*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
    }();
    return state;
}

bool IsMessageBox(HWND window) {
    char name[16] = "";
    return GetClassNameA(window, name, sizeof name) && lstrcmpA(name, "#32770") == 0;
}

// The tests have 30 s to let go; a test that never does fails on its own.
void HoldOn(BoxHoldState* hold) {
    InterlockedExchange(&hold->held, 1);
    for (const DWORD start = GetTickCount(); !hold->release && GetTickCount() - start < 30000;) Sleep(1);
    InterlockedExchange(&hold->held, 0);
}

UINT_PTR Number(HWND window) { return reinterpret_cast<UINT_PTR>(window); }

void HoldTheBox(const CWPSTRUCT& call) {
    BoxHoldState* hold = State();
    if (!hold) return;
    if (call.message == WM_SHOWWINDOW && call.wParam && IsMessageBox(call.hwnd) && hold->armed && !hold->box) {
        hold->box = static_cast<DWORD>(Number(call.hwnd));
        if (InterlockedCompareExchange(&hold->armed, 0, kBeforeShowing) == kBeforeShowing) HoldOn(hold);
    } else if (call.message == WM_WINDOWPOSCHANGED && hold->box == static_cast<DWORD>(Number(call.hwnd)) &&
               !hold->shown && (reinterpret_cast<const WINDOWPOS*>(call.lParam)->flags & SWP_SHOWWINDOW)) {
        if (InterlockedCompareExchange(&hold->armed, 0, kAsItShows) == kAsItShows) HoldOn(hold);
        hold->queuedAtShow = HIWORD(GetQueueStatus(QS_ALLINPUT));
        hold->shownAt = GetTickCount();
        InterlockedExchange(&hold->shown, 1);
    }
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK E2ECallWndProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && lParam) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        HoldTheBox(*call);
        if (call->message == QueryMessage() && call->wParam) {
            const auto replyWindow = reinterpret_cast<HWND>(call->wParam);
            if (call->lParam == kDpiChange) ChangeDpi(call->hwnd, replyWindow);
            else if (call->lParam == kQueueState) TellTheQueue(call->hwnd, replyWindow);
            else Answer(call->hwnd, replyWindow, static_cast<std::uint32_t>(call->lParam));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

extern "C" __declspec(dllexport) LRESULT CALLBACK E2ECbtProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && IsMessageBox(reinterpret_cast<HWND>(wParam))) {
        if (const HANDLE refused = OpenEventW(EVENT_MODIFY_STATE, FALSE, E2E_BOX_REFUSED_EVENT)) {
            SetEvent(refused);
            CloseHandle(refused);
        }
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
