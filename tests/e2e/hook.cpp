// A WH_CALLWNDPROC hook that the end-to-end tests install on the program's
// thread. Under Wine (and on Windows), WM_GETFONT and WM_GETICON sent from
// another process give nothing useful, so this hook reads them in-process
// and hands the result back to the tests' reply window with WM_COPYDATA.
#include "hook.h"

namespace {

UINT QueryMessage() {
    static const UINT message = RegisterWindowMessageA(E2E_QUERY_MESSAGE);
    return message;
}

void Answer(HWND target, HWND replyWindow, std::uint32_t kind) {
    HookReply reply{};
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(target, WM_GETFONT, 0, 0));
    reply.hasFont = font != nullptr;
    if (font) GetObjectA(font, sizeof reply.font, &reply.font);
    reply.bigIcon = static_cast<std::uint64_t>(SendMessageA(target, WM_GETICON, ICON_BIG, 0));
    reply.smallIcon = static_cast<std::uint64_t>(SendMessageA(target, WM_GETICON, ICON_SMALL, 0));
    reply.classIcon = static_cast<std::uint64_t>(GetClassLongPtrA(target, GCLP_HICON));
    COPYDATASTRUCT data{};
    data.dwData = kind;
    data.cbData = sizeof reply;
    data.lpData = &reply;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(replyWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(target), reinterpret_cast<LPARAM>(&data),
                        SMTO_BLOCK, 5000, &result);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK E2ECallWndProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && lParam) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (call->message == QueryMessage() && call->wParam)
            Answer(call->hwnd, reinterpret_cast<HWND>(call->wParam), static_cast<std::uint32_t>(call->lParam));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
