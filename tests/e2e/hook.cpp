// A WH_CALLWNDPROC hook that the end-to-end tests install on the program's
// thread. Under Wine (and on Windows), WM_GETFONT and WM_GETICON sent from
// another process give nothing useful, so this hook reads them in-process
// and hands the result back to the tests' reply window with WM_COPYDATA.
// It also hands the window a DPI change from inside its thread (hook.h).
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

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK E2ECallWndProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && lParam) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (call->message == QueryMessage() && call->wParam) {
            const auto replyWindow = reinterpret_cast<HWND>(call->wParam);
            if (call->lParam == kDpiChange) ChangeDpi(call->hwnd, replyWindow);
            else Answer(call->hwnd, replyWindow, static_cast<std::uint32_t>(call->lParam));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
