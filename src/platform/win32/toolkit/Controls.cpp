// The toolkit's windows and controls: the form's window class, their
// creation, and the window procedures that do for the user what the program
// asked of them. Child controls are kept as plain records until the window
// is brought up, then created with their final styles, text and font.
#include "common/Exceptions.h"
#include "platform/Platform.h"
#include "platform/win32/Dpi.h"
#include "platform/win32/Runtime.h"
#include "platform/win32/Wtf8.h"
#include "platform/win32/toolkit/Control.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace toolkit {

namespace {

const wchar_t kFormClass[] = L"TrovamixUninstallerForm";
// Sent from Windows 8.1 on when the window moves to a screen of another DPI;
// the headers name it only for systems that send it.
const UINT kDpiChanged = 0x02E0;

// One of the form's own controls, found in its own list: a message may name
// any window, another program's among them, whose data means nothing here.
Control* ChildOf(const Control* form, LPARAM lParam) {
    const auto handle = reinterpret_cast<HWND>(lParam);
    if (!handle) return nullptr;
    const auto child = std::find_if(form->children.begin(), form->children.end(),
                                    [handle](const std::unique_ptr<Control>& c) { return c->handle == handle; });
    return child == form->children.end() ? nullptr : child->get();
}

void ShowFocusCues(HWND handle) { SendMessageW(handle, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0); }

// Alt+F4 is a close request made when the key was pressed: asked for at
// once, not posted for later as the system's default handling does, which
// would date it by when the key was handled. True when it was.
bool CloseOnAltF4(HWND handle, WPARAM key, LPARAM flags) {
    if (!IsAltF4(key, flags)) return false;
    AskToClose(handle);
    return true;
}

// ---- A control --------------------------------------------------------------------

// The window beneath a transparent box is plain button face, so painting
// that is what shows through.
void PaintButtonFace(HWND handle, HDC dc) {
    RECT area;
    GetClientRect(handle, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
}

// What changes a transparent box's look: a key in it, the left button
// pressed, released or dragged over it.
bool ChangesTransparentBox(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return true;
    case WM_MOUSEMOVE: return (wParam & MK_LBUTTON) != 0;
    default: return false;
    }
}

LRESULT ControlProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    const MessageScope scope(handle, message);
    Control* control = FromHandle(handle);
    switch (message) {
    case WM_SETCURSOR:
        if (ShowWaitCursor()) return TRUE;
        break;
    case WM_SYSKEYDOWN:
        if (CloseOnAltF4(handle, wParam, lParam)) return 0;
        break;
    case WM_SETFOCUS:
        if (control->parent) control->parent->lastFocused = control;
        break;
    case WM_CHAR:
        if (wParam == '\t') return 0;  // Tab types nothing
        break;
    case WM_ERASEBKGND:
        if (control->transparent) {
            PaintButtonFace(handle, reinterpret_cast<HDC>(wParam));
            return 1;
        }
        break;
    default: break;
    }
    const LRESULT result = CallWindowProcW(control->systemProc, handle, message, wParam, lParam);
    if (control->transparent && ChangesTransparentBox(message, wParam)) InvalidateRect(handle, nullptr, TRUE);
    return result;
}

// ---- The form: what it does with each message, for the user ---------------------------
// Each gives the form's answer, or nothing for the system's default.

using Answer = std::optional<LRESULT>;

// A close request at the main window ends the program, unless the program
// keeps it for later. Another top-level window closes as any does.
Answer CloseIfAllowed(Control* form, const Origin& made) {
    if (form != MainWindow()) return std::nullopt;
    if (!form->closeQuery || form->closeQuery(made.madeAt)) EndTheLoop();
    return 0;
}

// While the program is busy, the user's session waits to end.
Answer PutOffTheSessionEndWhileBusy() { return SessionEndPutOff() ? Answer(FALSE) : std::nullopt; }

// The user's session ends: so does the program, at once.
Answer EndWithTheSession(Control* form, WPARAM ending) {
    if (ending) {
        ShutDown(form);
        runtime::EndProgram(0);
    }
    return 0;
}

// A button of the form was clicked. The system's push button tells its
// parent so, with WM_COMMAND and BN_CLICKED, however the click came: the
// mouse, Space while it had the focus, or another program's BM_CLICK. Here
// the click becomes the button's click event, told when it was made and by
// whom. A program that sends a click gets its answer first: the event may
// run a whole uninstall with its box, which must not hold the sender up.
Answer ClickTheButton(Control* form, const Origin& made, WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) != BN_CLICKED || !lParam) return std::nullopt;
    Control* sender = ChildOf(form, lParam);
    if (!sender || !sender->click) return 0;
    if (made.foreign) ReplyMessage(0);
    sender->click(sender, Click{made.madeAt, made.foreign ? Maker::OtherProgram : Maker::User});
    return 0;
}

// A transparent box shows the form beneath it: its text in the window-text
// colour, on no background of its own.
Answer LetTheFormShowThrough(Control* form, WPARAM wParam, LPARAM lParam) {
    Control* box = ChildOf(form, lParam);
    if (!box || !box->transparent) return std::nullopt;
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

// The focus goes back to the control that had it last.
Answer HandTheFocusOn(Control* form) {
    if (form->dying || !form->lastFocused || !form->lastFocused->handle) return std::nullopt;
    SetFocus(form->lastFocused->handle);
    return 0;
}

// A fixed window is held at its one size, whatever edge is dragged.
Answer HoldTheFixedSize(Control* form, HWND handle, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = DefWindowProcW(handle, WM_GETMINMAXINFO, wParam, lParam);
    if (form->fixed) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{form->fixedSize.cx, form->fixedSize.cy};
        info->ptMaxTrackSize = info->ptMinTrackSize;
    }
    return result;
}

// A fixed window offers no edge or corner to size it by.
Answer OfferNoSizingEdges(Control* form, HWND handle, WPARAM wParam, LPARAM lParam) {
    const LRESULT hit = DefWindowProcW(handle, WM_NCHITTEST, wParam, lParam);
    if (form->fixed && hit >= HTLEFT && hit <= HTBOTTOMRIGHT) return HTBORDER;
    return hit;
}

// `made`: who made the message, and when.
LRESULT FormMessage(Control* form, const Origin& made, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Answer answer;
    switch (message) {
    case WM_SETCURSOR:
        if (ShowWaitCursor()) answer = TRUE;
        break;
    case WM_SYSKEYDOWN:
        if (CloseOnAltF4(handle, wParam, lParam)) answer = 0;
        break;
    case WM_CLOSE: answer = CloseIfAllowed(form, made); break;
    case WM_QUERYENDSESSION: answer = PutOffTheSessionEndWhileBusy(); break;
    case WM_ENDSESSION: answer = EndWithTheSession(form, wParam); break;
    case WM_COMMAND: answer = ClickTheButton(form, made, wParam, lParam); break;
    case WM_CTLCOLORSTATIC: answer = LetTheFormShowThrough(form, wParam, lParam); break;
    case WM_SETFOCUS: answer = HandTheFocusOn(form); break;
    case WM_GETMINMAXINFO: answer = HoldTheFixedSize(form, handle, wParam, lParam); break;
    case WM_NCHITTEST: answer = OfferNoSizingEdges(form, handle, wParam, lParam); break;
    case kDpiChanged: answer = TakeTheNewDpi(form, wParam, lParam); break;
    default: break;
    }
    return answer ? *answer : DefWindowProcW(handle, message, wParam, lParam);
}

LRESULT FormProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    const MessageScope scope(handle, message);
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* form = static_cast<Control*>(create->lpCreateParams);
        form->handle = handle;
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    Control* form = FromHandle(handle);
    if (!form) return DefWindowProcW(handle, message, wParam, lParam);
    return FormMessage(form, scope.Made(), handle, message, wParam, lParam);
}

// ---- Making them ----------------------------------------------------------------------

void RegisterFormClass() {
    bool& registered = State().controls.formClassRegistered;
    if (registered) return;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Guarded<FormProc>;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = kFormClass;
    RegisterClassW(&windowClass);
    registered = true;
}

Control* NewChild(Control* parent, const wchar_t* className, DWORD style, DWORD exStyle, int width, int height) {
    parent->children.push_back(std::make_unique<Control>());
    Control* control = parent->children.back().get();
    control->parent = parent;
    control->className = className;
    control->style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | style;
    control->exStyle = exStyle;
    control->box.width = width;
    control->box.height = height;
    control->dpi = parent->dpi;
    return control;
}

void CreateChild(Control* control) {
    const layout::Box box = layout::Scale(control->box, control->dpi);
    control->handle = CreateWindowExW(control->exStyle, control->className, wtf8::ToSystem(control->text).data(),
                                      control->style, box.left, box.top, box.width, box.height,
                                      control->parent->handle, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!control->handle) return;
    SetWindowLongPtrW(control->handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    control->systemProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control->handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Guarded<ControlProc>)));
    if (control->font)
        SendMessageW(control->handle, WM_SETFONT, reinterpret_cast<WPARAM>(control->font.Get()), FALSE);
    ShowFocusCues(control->handle);
}

}  // namespace

void AskToClose(HWND window) { SendMessageW(GetAncestor(window, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0); }

bool IsAltF4(WPARAM key, LPARAM flags) {
    constexpr LPARAM kAltDown = LPARAM{1} << 29;
    return key == VK_F4 && (flags & kAltDown) != 0;
}

void BringUp(Control* window) {
    TakePendingStyles(window);
    for (const auto& owned : window->children) {
        Control* child = owned.get();
        if (!child->handle) CreateChild(child);
        if (!window->lastFocused && (child->style & WS_TABSTOP)) window->lastFocused = child;
    }
    if (!IsWindowVisible(window->handle)) ShowWindow(window->handle, SW_SHOW);
}

void DestroyObject(Control* window) {
    ShowWindow(window->handle, SW_HIDE);
    for (const auto& dispose : window->disposals) dispose();
    window->disposals.clear();
    delete window;
}

Control* NewForm(Control* parent, const std::string& caption) {
    RegisterFormClass();
    auto form = std::make_unique<Control>();
    form->parent = parent;
    form->text = caption;
    form->style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    form->exStyle = WS_EX_CONTROLPARENT;
    HWND handle = CreateWindowExW(form->exStyle, kFormClass, wtf8::ToSystem(caption).data(), form->style,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  parent ? parent->handle : nullptr, nullptr, GetModuleHandleW(nullptr), form.get());
    if (!handle) {
        // Without its window the program would wait for ever: it ends with
        // the error report. A window that failed after WM_NCCREATE is gone
        // already, so the form must not destroy its handle.
        const DWORD error = GetLastError();
        form->handle = nullptr;
        throw EOSError(error, platform::ErrorText(error));
    }
    form->handle = handle;
    form->dpi = win32::DpiOf(handle, win32::SystemDpiSources());
    // Only windows made after a main window exists get the program's icon.
    if (!MainWindow()) ClearBigIcon(form.get());
    ShowFocusCues(handle);
    return form.release();
}

Control* NewButton(Control* parent, const std::string& text) {
    Control* button =
        NewChild(parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_PUSHLIKE, WS_EX_CONTROLPARENT, 64, 22);
    button->text = text;
    return button;
}

Control* NewEditBox(Control* parent, unsigned options) {
    DWORD style = WS_BORDER;
    if (!(options & eoNoHScroll)) style |= ES_AUTOHSCROLL;
    if (!(options & eoNoVScroll)) style |= ES_AUTOVSCROLL;
    if (options & eoMultiline) style |= ES_MULTILINE;
    if (options & eoReadonly) style |= ES_READONLY;
    return NewChild(parent, L"EDIT", style, WS_EX_CLIENTEDGE, 100, 22);
}

void OnClick(Control* button, ClickEvent event) { button->click = std::move(event); }

void AddDisposal(Control* window, std::function<void()> dispose) { window->disposals.push_back(std::move(dispose)); }

void OnCloseQuery(Control* window, CloseQuery query) { window->closeQuery = std::move(query); }

}  // namespace toolkit
