// What the user typed or clicked, read by a message box's own loop: Windows
// would hand it to the box, which has the focus and stands where the click
// was made by the time the key or click is read. A message filter sees each
// message the box's loop takes before the box acts on it; this tells the
// rule in platform/Input.h what the input was, where and when it was made,
// and does what the rule says: input made before the box acts on the window
// it was made for.
#include "platform/Input.h"
#include "platform/win32/Runtime.h"
#include "platform/win32/toolkit/Control.h"

#include <utility>

namespace toolkit {

namespace {

constexpr LPARAM kWasDown = LPARAM{1} << 30;  // an auto-repeat of a held key

bool IsKey(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

bool IsMouseButton(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN: case WM_XBUTTONUP: case WM_XBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: case WM_NCLBUTTONUP: case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: case WM_NCRBUTTONUP: case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN: case WM_NCMBUTTONUP: case WM_NCMBUTTONDBLCLK:
    case WM_NCXBUTTONDOWN: case WM_NCXBUTTONUP: case WM_NCXBUTTONDBLCLK: return true;
    default: return false;
    }
}

// The box's part under the point decides between client and non-client
// messages; what stood there before may be either.
bool IsLeftPress(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_NCLBUTTONDOWN ||
           message == WM_NCLBUTTONDBLCLK;
}
bool IsLeftRelease(UINT message) { return message == WM_LBUTTONUP || message == WM_NCLBUTTONUP; }

bool IsPushButton(HWND window) {
    wchar_t name[8];
    if (!window || GetClassNameW(window, name, 8) != 6 || lstrcmpiW(name, L"Button") != 0) return false;
    const LONG_PTR type = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// What stood at a point of the screen when the box was not there: the
// topmost visible window there besides the box, if it is the program's
// (a click on another program's window went to that program), the part of
// it there and the push button there.
using Spot = BoxShowing::Spot;
Spot WhatStoodAt(POINT point, HWND box) {
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        RECT area;
        if (window == box || !IsWindowVisible(window) || !GetWindowRect(window, &area) || !PtInRect(&area, point))
            continue;
        if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return Spot{};
        Spot spot;
        spot.window = window;
        spot.part = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
        if (spot.part == HTCLIENT) {
            POINT inside = point;
            ScreenToClient(window, &inside);
            const HWND child =
                ChildWindowFromPointEx(window, inside, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
            if (IsPushButton(child)) spot.button = child;
        }
        return spot;
    }
    return Spot{};
}

// The input a message of it is part of, and the window it was made for.
struct Made {
    UserInput input = UserInput::Other;
    HWND window = nullptr;
};

Made WhatWasMade(BoxShowing& box, const MSG& message) {
    const HWND focus = box.focusBefore;
    switch (message.message) {
    case WM_SYSKEYDOWN:
        if (IsAltF4(message.wParam, message.lParam)) return Made{UserInput::AltF4, focus};
        break;
    case WM_KEYDOWN:
        if (message.wParam == VK_SPACE && !(message.lParam & kWasDown) && IsPushButton(focus)) {
            box.spacePressRead = true;
            return Made{UserInput::SpaceOnAButton, focus};
        }
        break;
    case WM_KEYUP:
        // A press read before the box had the button pressed, until the box
        // took the focus and with it the press: its release is the click.
        if (message.wParam == VK_SPACE && !std::exchange(box.spacePressRead, false) && IsPushButton(focus))
            return Made{UserInput::SpaceOnAButton, focus};
        break;
    default:
        if (IsLeftPress(message.message)) {
            box.press = WhatStoodAt(message.pt, box.window);
        } else if (IsLeftRelease(message.message)) {
            const Spot press = std::exchange(box.press, Spot{});
            const Spot release = WhatStoodAt(message.pt, box.window);
            if (!press.window || press.window != release.window) break;
            if (press.button && press.button == release.button) return Made{UserInput::ClickOnAButton, press.button};
            if (press.part == HTCLOSE && release.part == HTCLOSE) return Made{UserInput::ClickOnACloseBox, press.window};
        }
        break;
    }
    return Made{};
}

// Makes the request the rule gives, on the window the input was made for:
// the user's, made when the input was.
void Obey(InputRequest request, HWND window, DWORD madeAt) {
    if (!window || !IsWindow(window)) return;
    const MessageScope scope(Origin{false, madeAt});
    switch (request) {
    case InputRequest::CloseTheWindow: AskToClose(window); break;
    case InputRequest::ClickTheButton:
        SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                     reinterpret_cast<LPARAM>(window));
        break;
    case InputRequest::Nothing: break;
    }
}

// True when the message was input the innermost box's loop read that was
// made before the box showed: it has acted where it was made, and the box
// never gets it. Input for another window goes there as usual.
bool TakeInputMadeBeforeTheBox(const MSG& message) {
    BoxShowing* box = InnermostBox();
    if (!box || !(IsKey(message.message) || IsMouseButton(message.message))) return false;
    const HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (!root || (box->window ? root != box->window : !IsMessageBox(root))) return false;
    const Made made = WhatWasMade(*box, message);
    const InputVerdict verdict = Judge(InputReadByTheBox{made.input, message.time}, BoxMoment{box->shown, box->shownAt});
    if (verdict.theBoxs) return false;
    Obey(verdict.request, made.window, message.time);
    return true;
}

LRESULT FilterTheBoxsInput(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_DIALOGBOX && TakeInputMadeBeforeTheBox(*reinterpret_cast<const MSG*>(lParam))) return TRUE;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

Owned<HookKind> KeepEarlierInputFromTheBox() {
    return Owned<HookKind>(
        SetWindowsHookExW(WH_MSGFILTER, Guarded<FilterTheBoxsInput>, nullptr, GetCurrentThreadId()));
}

}  // namespace toolkit
