// The window toolkit over user32 and gdi32. Child controls are kept as plain
// records until the window is brought up, then created with their final
// styles, text and font. Sizes come in as at 96 DPI and are laid out for the
// window's DPI, again whenever the window moves to a screen of another DPI.
#include "platform/Toolkit.h"

#include "common/Exceptions.h"
#include "platform/Layout.h"
#include "platform/win32/Dpi.h"
#include "platform/win32/LookUp.h"
#include "platform/win32/Owned.h"
#include "platform/win32/Runtime.h"
#include "platform/win32/Wtf8.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

namespace toolkit {

namespace {

struct FontKind {
    using Handle = HFONT;
    static Handle None() { return nullptr; }
    static void Close(Handle handle) { DeleteObject(handle); }
};

struct HookKind {
    using Handle = HHOOK;
    static Handle None() { return nullptr; }
    static void Close(Handle handle) { UnhookWindowsHookEx(handle); }
};

}  // namespace

// A window or control and everything it owns: its font, its system window
// and its children, freed in that order of need (children, last created
// first, before their parent; the font after the window that uses it).
struct Control {
    Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    ~Control() {
        dying = true;
        while (!children.empty()) children.pop_back();
        if (handle) DestroyWindow(handle);
        // The system moves the focus while windows go: the parent must not
        // hand it back to a control that is gone.
        if (parent && parent->lastFocused == this) parent->lastFocused = nullptr;
    }

    Owned<FontKind> font;
    HWND handle = nullptr;
    Control* parent = nullptr;
    std::vector<std::unique_ptr<Control>> children;  // in creation order

    // The record a child is created from; box and font as at 96 DPI.
    const char* className = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    layout::Box box;
    Font fontAt96;
    int dpi = layout::kDesignDpi;  // what box and font are laid out for

    ClickEvent click;
    bool dying = false;
    bool transparent = false;
    WNDPROC systemProc = nullptr;

    // Of a top-level window.
    std::vector<std::function<void()>> disposals;
    std::function<bool()> closeQuery;
    Control* lastFocused = nullptr;
    bool fixed = false;
    SIZE fixedSize{};
};

namespace {

const char kFormClass[] = "TrovamixUninstallerForm";
// Posted to a form: lParam names a button of its own to click.
const UINT kClickLater = WM_APP + 1;
// Sent from Windows 8.1 on when the window moves to a screen of another DPI;
// the headers name it only for systems that send it.
const UINT kDpiChanged = 0x02E0;

Control* g_mainWindow = nullptr;
bool g_terminated = false;
int g_busy = 0;  // live WaitCursor objects
int g_sessionEndBlocks = 0;
HCURSOR g_cursorBeforeBusy = nullptr;
bool g_clickSent = false;  // of the click event running now
// Called once the message box being made is on the screen.
std::function<void()> g_whenBoxShown;

// While busy, the system's cursor requests (which arrive whenever a nested
// loop runs) get the wait cursor rather than the class cursor.
bool ShowWaitCursor(UINT message) {
    if (message != WM_SETCURSOR || g_busy == 0) return false;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    return true;
}

// Our own windows only: their data is ours.
Control* FromHandle(HWND handle) { return reinterpret_cast<Control*>(GetWindowLongPtrA(handle, GWLP_USERDATA)); }

// One of the form's own controls, found in its own list: a message may name
// any window, another program's among them, whose data means nothing here.
Control* ChildOf(const Control* form, LPARAM lParam) {
    const auto handle = reinterpret_cast<HWND>(lParam);
    if (!handle) return nullptr;
    const auto child = std::find_if(form->children.begin(), form->children.end(),
                                    [handle](const std::unique_ptr<Control>& c) { return c->handle == handle; });
    return child == form->children.end() ? nullptr : child->get();
}

// A rectangle a message points at, or nothing when the pointer leads
// nowhere readable (another program may send anything). The process's own
// map of its memory tells, so the answer needs no other process to read
// ours; the program has one thread, so nothing unmaps it meanwhile.
bool ReadRect(LPARAM lParam, RECT& rect) {
    const auto first = static_cast<ULONG_PTR>(lParam);
    if (!first || first > ~ULONG_PTR{0} - sizeof rect) return false;
    const ULONG_PTR end = first + sizeof rect;
    const DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    for (ULONG_PTR at = first; at < end;) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) != sizeof region ||
            region.State != MEM_COMMIT || !(region.Protect & kReadable) || (region.Protect & PAGE_GUARD))
            return false;
        at = reinterpret_cast<ULONG_PTR>(region.BaseAddress) + region.RegionSize;
    }
    std::memcpy(&rect, reinterpret_cast<const void*>(first), sizeof rect);
    return true;
}

// Whether the message being handled was sent by another thread that has
// not had its answer yet.
bool SentUnanswered() {
    const DWORD how = InSendMessageEx(nullptr);
    return (how & (ISMEX_SEND | ISMEX_NOTIFY | ISMEX_CALLBACK)) != 0 && (how & ISMEX_REPLIED) == 0;
}

// A program that sends a click gets its answer first: the event may run a
// whole uninstall with its box, which must not hold the sender up, and a
// run it starts is then like one the user started.
void HandleClick(Control* button) {
    const bool sent = SentUnanswered();
    if (sent) ReplyMessage(0);
    const bool outer = g_clickSent;
    g_clickSent = sent;
    button->click(button);
    g_clickSent = outer;
}

void ShowFocusCues(HWND handle) { SendMessageA(handle, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0); }

// A live control to its box at its DPI; flags may keep its place or size.
void Place(Control* control, UINT flags) {
    if (!control->handle) return;
    const layout::Box box = layout::Scale(control->box, control->dpi);
    SetWindowPos(control->handle, nullptr, box.left, box.top, box.width, box.height,
                 flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Style changes on a live window keep its outer size and place.
void ApplyStyles(Control* control) {
    if (!control->handle) return;
    SetWindowLongA(control->handle, GWL_STYLE, static_cast<LONG>(control->style));
    SetWindowLongA(control->handle, GWL_EXSTYLE, static_cast<LONG>(control->exStyle));
    SetWindowPos(control->handle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PaintButtonFace(HWND handle, HDC dc) {
    RECT area;
    GetClientRect(handle, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
}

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

LRESULT CALLBACK ControlProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    RUNTIME_GUARD_BEGIN
    Control* control = FromHandle(handle);
    if (ShowWaitCursor(message)) return TRUE;
    switch (message) {
    case WM_SETFOCUS:
        if (control->parent) control->parent->lastFocused = control;
        break;
    case WM_CHAR:
        if (wParam == '\t') return 0;
        break;
    case WM_ERASEBKGND:
        // The window beneath is plain button face, so painting it here is
        // what shows through.
        if (control->transparent) {
            PaintButtonFace(handle, reinterpret_cast<HDC>(wParam));
            return 1;
        }
        break;
    default: break;
    }
    const LRESULT result = CallWindowProcA(control->systemProc, handle, message, wParam, lParam);
    if (control->transparent && ChangesTransparentBox(message, wParam)) InvalidateRect(handle, nullptr, TRUE);
    return result;
    RUNTIME_GUARD_END
}

// Top-level windows are owned by the toolkit until this.
void DestroyObject(Control* window) {
    ShowWindow(window->handle, SW_HIDE);
    for (const auto& dispose : window->disposals) dispose();
    window->disposals.clear();
    delete window;
}

LRESULT FormMessage(Control* form, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (ShowWaitCursor(message)) return TRUE;
    switch (message) {
    case WM_CLOSE:
        if (form == g_mainWindow) {
            if (!form->closeQuery || form->closeQuery()) PostQuitMessage(0);
            return 0;
        }
        break;
    case WM_QUERYENDSESSION:
        if (g_sessionEndBlocks) return FALSE;
        break;
    case WM_ENDSESSION:
        if (wParam) {
            g_mainWindow = nullptr;
            g_terminated = true;
            DestroyObject(form);
            runtime::EndProgram(0);
        }
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && lParam) {
            Control* sender = ChildOf(form, lParam);
            if (sender && sender->click) HandleClick(sender);
            return 0;
        }
        break;
    case kClickLater: {
        Control* button = ChildOf(form, lParam);
        if (button && button->click) HandleClick(button);
        return 0;
    }
    case WM_CTLCOLORSTATIC: {
        Control* box = ChildOf(form, lParam);
        if (box && box->transparent) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        }
        break;
    }
    case WM_SETFOCUS:
        if (!form->dying && form->lastFocused && form->lastFocused->handle) {
            SetFocus(form->lastFocused->handle);
            return 0;
        }
        break;
    case WM_GETMINMAXINFO: {
        const LRESULT result = DefWindowProcA(handle, message, wParam, lParam);
        if (form->fixed) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = POINT{form->fixedSize.cx, form->fixedSize.cy};
            info->ptMaxTrackSize = info->ptMinTrackSize;
        }
        return result;
    }
    case WM_NCHITTEST: {
        const LRESULT hit = DefWindowProcA(handle, message, wParam, lParam);
        if (form->fixed && hit >= HTLEFT && hit <= HTBOTTOMRIGHT) return HTBORDER;
        return hit;
    }
    case kDpiChanged: {
        RECT suggested;
        if (!HIWORD(wParam) || !ReadRect(lParam, suggested)) return 0;
        // Held at the new size first: the old one would undo the move.
        form->dpi = HIWORD(wParam);
        form->fixedSize = SIZE{suggested.right - suggested.left, suggested.bottom - suggested.top};
        SetWindowPos(handle, nullptr, suggested.left, suggested.top, form->fixedSize.cx, form->fixedSize.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        for (const auto& child : form->children) {
            child->dpi = form->dpi;
            Place(child.get(), 0);
            if (child->font) SetFont(child.get(), child->fontAt96);
        }
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}

LRESULT CALLBACK FormProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    RUNTIME_GUARD_BEGIN
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* form = static_cast<Control*>(create->lpCreateParams);
        form->handle = handle;
        SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    Control* form = FromHandle(handle);
    if (!form) return DefWindowProcA(handle, message, wParam, lParam);
    return FormMessage(form, handle, message, wParam, lParam);
    RUNTIME_GUARD_END
}

void RegisterFormClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = FormProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = kFormClass;
    RegisterClassA(&windowClass);
    registered = true;
}

Control* NewChild(Control* parent, const char* className, DWORD style, DWORD exStyle, int width, int height) {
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
    control->handle = CreateWindowExA(control->exStyle, control->className, control->text.c_str(), control->style,
                                      box.left, box.top, box.width, box.height, control->parent->handle, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
    if (!control->handle) return;
    SetWindowLongPtrA(control->handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    control->systemProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control->handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc)));
    if (control->font)
        SendMessageA(control->handle, WM_SETFONT, reinterpret_cast<WPARAM>(control->font.Get()), FALSE);
    ShowFocusCues(control->handle);
}

void BringUp(Control* window) {
    for (const auto& owned : window->children) {
        Control* child = owned.get();
        if (!child->handle) CreateChild(child);
        if (!window->lastFocused && (child->style & WS_TABSTOP)) window->lastFocused = child;
    }
    if (!IsWindowVisible(window->handle)) ShowWindow(window->handle, SW_SHOW);
}

// Hands each message that waits in the queue to its window, and what that
// queues in turn, until none waits or the time is up (false), or until
// WM_QUIT is taken (true).
bool HandleUntilQuit(DWORD boundMs) {
    const DWORD start = GetTickCount();
    MSG message;
    while ((boundMs == INFINITE || GetTickCount() - start < boundMs) &&
           PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return true;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return false;
}

// The messages still queued behind WM_QUIT are delivered too.
void DrainQueue() {
    while (HandleUntilQuit(INFINITE)) g_terminated = true;
}

void TellBoxShown() {
    if (!g_whenBoxShown) return;
    const std::function<void()> shown = std::move(g_whenBoxShown);
    g_whenBoxShown = nullptr;
    shown();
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
    if (code == HC_ACTION && g_whenBoxShown && call->message == WM_WINDOWPOSCHANGED &&
        (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_SHOWWINDOW) && IsMessageBox(call->hwnd))
        TellBoxShown();
    return CallNextHookEx(nullptr, code, wParam, lParam);
    RUNTIME_GUARD_END
}

}  // namespace

Control* NewForm(Control* parent, const std::string& caption) {
    RegisterFormClass();
    auto form = std::make_unique<Control>();
    form->parent = parent;
    form->text = caption;
    form->style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    form->exStyle = WS_EX_CONTROLPARENT;
    HWND handle = CreateWindowExA(form->exStyle, kFormClass, caption.c_str(), form->style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent ? parent->handle : nullptr,
                                  nullptr, GetModuleHandleA(nullptr), form.get());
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
    if (!g_mainWindow) ClearBigIcon(form.get());
    ShowFocusCues(handle);
    return form.release();
}

Control* NewButton(Control* parent, const std::string& text) {
    Control* button = NewChild(parent, "BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_PUSHLIKE, WS_EX_CONTROLPARENT, 64, 22);
    button->text = text;
    return button;
}

Control* NewEditBox(Control* parent, unsigned options) {
    DWORD style = WS_BORDER;
    if (!(options & eoNoHScroll)) style |= ES_AUTOHSCROLL;
    if (!(options & eoNoVScroll)) style |= ES_AUTOVSCROLL;
    if (options & eoMultiline) style |= ES_MULTILINE;
    if (options & eoReadonly) style |= ES_READONLY;
    return NewChild(parent, "EDIT", style, WS_EX_CLIENTEDGE, 100, 22);
}

void SetMainWindow(Control* window) { g_mainWindow = window; }

Control* MainWindow() { return g_mainWindow; }

void SetClientSize(Control* window, int width, int height) {
    RECT outer, client;
    width = layout::Scale(width, window->dpi);
    height = layout::Scale(height, window->dpi);
    if (width > 0) {
        GetWindowRect(window->handle, &outer);
        GetClientRect(window->handle, &client);
        const int outerWidth = width + (outer.right - outer.left) - (client.right - client.left);
        SetWindowPos(window->handle, nullptr, 0, 0, outerWidth, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (height > 0) {
        GetWindowRect(window->handle, &outer);
        GetClientRect(window->handle, &client);
        const int outerHeight = height + (outer.bottom - outer.top) - (client.bottom - client.top);
        SetWindowPos(window->handle, nullptr, 0, 0, outer.right - outer.left, outerHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void SetPosition(Control* control, int left, int top) {
    control->box.left = left;
    control->box.top = top;
    Place(control, SWP_NOSIZE);
}

void SetSize(Control* control, int width, int height) {
    if (width > 0) control->box.width = width;
    if (height > 0) control->box.height = height;
    Place(control, SWP_NOMOVE);
}

void SetFont(Control* control, const Font& font) {
    control->fontAt96 = font;
    LOGFONTA logFont{};
    logFont.lfHeight = layout::Scale(font.height, control->dpi);
    logFont.lfWeight = font.weight;
    logFont.lfCharSet = DEFAULT_CHARSET;
    font.face.copy(logFont.lfFaceName, LF_FACESIZE - 1);
    HFONT handle = CreateFontIndirectA(&logFont);
    if (control->handle) SendMessageA(control->handle, WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);
    control->font.Reset(handle);
}

void SetText(Control* control, const std::string& text) {
    control->text = text;
    if (control->handle) SetWindowTextA(control->handle, text.c_str());
}

void AddDialogFrame(Control* window) {
    window->exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    ApplyStyles(window);
}

void RemoveMinMaxBoxes(Control* window) {
    window->style &= ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    ApplyStyles(window);
}

void CenterOnScreen(Control* window) {
    RECT outer;
    GetWindowRect(window->handle, &outer);
    const int left = (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) >> 1;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) >> 1;
    SetWindowPos(window->handle, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FixSize(Control* window) {
    window->style &= ~WS_THICKFRAME;
    ApplyStyles(window);
    RECT outer;
    GetWindowRect(window->handle, &outer);
    window->fixedSize = SIZE{outer.right - outer.left, outer.bottom - outer.top};
    window->fixed = true;
}

void ClearBigIcon(Control* window) { SendMessageA(window->handle, WM_SETICON, ICON_BIG, 0); }

void RemoveBorder(Control* edit) {
    edit->style &= ~WS_BORDER;
    edit->exStyle &= ~WS_EX_CLIENTEDGE;
    ApplyStyles(edit);
}

void CenterText(Control* edit) {
    edit->style |= ES_CENTER;
    ApplyStyles(edit);
}

void MakeTransparent(Control* edit) { edit->transparent = true; }

void OnClick(Control* button, ClickEvent event) { button->click = std::move(event); }

bool ClickWasSent() { return g_clickSent; }

// Through the form rather than BM_CLICK, which a button in an inactive
// window (behind a message box) may ignore.
void PostClick(Control* button) {
    PostMessageA(button->parent->handle, kClickLater, 0, reinterpret_cast<LPARAM>(button->handle));
}

void AddDisposal(Control* window, std::function<void()> dispose) { window->disposals.push_back(std::move(dispose)); }

void PostCloseRequest(Control* window) { PostMessageA(window->handle, WM_CLOSE, 0, 0); }

void OnCloseQuery(Control* window, std::function<bool()> query) { window->closeQuery = std::move(query); }

// Looked up: systems before Vista have no reasons to show.
SessionEndBlock::SessionEndBlock(Control* window, const std::string& reason) : window_(window) {
    ++g_sessionEndBlocks;
    using CreateCall = BOOL(WINAPI*)(HWND, LPCWSTR);
    static const auto create = win32::LookUp<CreateCall>(GetModuleHandleW(L"user32.dll"), "ShutdownBlockReasonCreate");
    if (create && window_ && window_->handle) create(window_->handle, wtf8::ToSystem(reason).data());
}

SessionEndBlock::~SessionEndBlock() {
    --g_sessionEndBlocks;
    using DestroyCall = BOOL(WINAPI*)(HWND);
    static const auto destroy =
        win32::LookUp<DestroyCall>(GetModuleHandleW(L"user32.dll"), "ShutdownBlockReasonDestroy");
    if (destroy && window_ && window_->handle) destroy(window_->handle);
}

void ShowMessage(const std::string& text, const std::function<void()>& shown) {
    // What waits in the queue was made before the box: it is handled first.
    // A quit met there is left for the box's loop, which ends at it.
    if (HandleUntilQuit(kQueueHandledMs)) PostQuitMessage(0);
    std::vector<wchar_t> caption(1);
    if (g_mainWindow) {
        caption.resize(static_cast<std::size_t>(GetWindowTextLengthW(g_mainWindow->handle)) + 1);
        GetWindowTextW(g_mainWindow->handle, caption.data(), static_cast<int>(caption.size()));
    }
    // A box shown inside another's loop waits for its own; the outer one
    // has been told already.
    g_whenBoxShown = shown;
    const Owned<HookKind> watch(SetWindowsHookExW(WH_CALLWNDPROCRET, WatchForTheBox, nullptr, GetCurrentThreadId()));
    MessageBoxW(nullptr, wtf8::ToSystem(text).data(), caption.data(), MB_OK);
    TellBoxShown();
}

WaitCursor::WaitCursor() {
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (g_busy++ == 0) g_cursorBeforeBusy = previous;
}

WaitCursor::~WaitCursor() {
    if (--g_busy == 0) SetCursor(g_cursorBeforeBusy);
}

void Run(Control*& window) {
    g_terminated = false;  // each run step starts with the flag clear
    SetMainWindow(window);
    BringUp(window);
    while (!g_terminated) {
        WaitMessage();
        DrainQueue();
    }
    Control* object = window;
    g_mainWindow = nullptr;
    window = nullptr;
    DestroyObject(object);
}

}  // namespace toolkit
