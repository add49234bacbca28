// Where the toolkit's windows and controls are, how large, in which styles
// and fonts. Sizes, places and font heights come in as at 96 DPI and are
// laid out for the DPI of the window's screen, and again when the window
// moves to a screen of another DPI.
#include "platform/win32/Wtf8.h"
#include "platform/win32/toolkit/Control.h"

#include <algorithm>
#include <cstring>

namespace toolkit {

namespace {

// A rectangle a message points at, or nothing when the pointer leads
// nowhere readable (another program may send anything). The process's own
// map of its memory tells, so the answer needs no other process to read
// ours; the program has one thread, so nothing unmaps it meanwhile.
bool ReadRect(LPARAM lParam, RECT& rect) {
    const auto first = static_cast<ULONG_PTR>(lParam);
    // Zero and addresses too near the top are refused first. Without the second test the end would
    // wrap round to a small number, the loop below would not run at all, and the copy would go
    // ahead unchecked.
    if (!first || first > ~ULONG_PTR{0} - sizeof rect) return false;
    const ULONG_PTR end = first + sizeof rect;
    const DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    // One query answers for a run of pages alike in state and protection, so the walk steps from
    // run to run. A rectangle at 0x1FFF8 ends at 0x20008: if its first run stops at 0x20000, a
    // second query has to vouch for the last 8 bytes.
    for (ULONG_PTR at = first; at < end;) {
        MEMORY_BASIC_INFORMATION region{};
        // PAGE_GUARD is set beside a readable protection, so it needs its own test: the first
        // touch of such a page raises an exception.
        if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) != sizeof region ||
            region.State != MEM_COMMIT || !(region.Protect & kReadable) || (region.Protect & PAGE_GUARD))
            return false;
        at = reinterpret_cast<ULONG_PTR>(region.BaseAddress) + region.RegionSize;
    }
    std::memcpy(&rect, reinterpret_cast<const void*>(first), sizeof rect);
    return true;
}

// A window not on the screen takes its new styles at once when it is shown
// or measured, and so does a top-level window its place and size: under
// Wine each change costs round trips to the display.
void ApplyStyles(Control* control) {
    if (!control->handle) return;  // it is made with them
    control->stylesPending = true;
    if (IsWindowVisible(control->handle)) TakePendingStyles(control);
}

// A top-level window's outer rectangle, as it will be once shown.
RECT OuterRect(const Control* window) {
    if (window->placePending) return window->pendingPlace;
    RECT outer;
    GetWindowRect(window->handle, &outer);
    return outer;
}

// A top-level window to its new outer rectangle: at once when it is on the
// screen, else when it is shown.
void MoveTo(Control* window, const RECT& outer) {
    window->pendingPlace = outer;
    window->placePending = true;
    if (IsWindowVisible(window->handle)) TakePendingStyles(window);
}

}  // namespace

// The box stays as at 96 DPI and is scaled afresh on each call, so rounding does not add up over
// several moves between screens. The flags let SetPosition leave the size alone and SetSize the
// place. Without a window nothing is moved, but the box keeps its values.
void Place(Control* control, UINT flags) {
    if (!control->handle) return;
    const layout::Box box = layout::Scale(control->box, control->dpi);
    SetWindowPos(control->handle, nullptr, box.left, box.top, box.width, box.height,
                 flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Styles, place and size in one move: its outer size is what was asked for,
// or else kept.
void TakePendingStyles(Control* control) {
    if (!control->handle || (!control->stylesPending && !control->placePending)) return;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (control->stylesPending) {
        SetWindowLongW(control->handle, GWL_STYLE, static_cast<LONG>(control->style));
        SetWindowLongW(control->handle, GWL_EXSTYLE, static_cast<LONG>(control->exStyle));
        flags |= SWP_FRAMECHANGED;
    }
    const RECT place = control->pendingPlace;
    if (!control->placePending) flags |= SWP_NOSIZE | SWP_NOMOVE;
    control->stylesPending = control->placePending = false;
    SetWindowPos(control->handle, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 flags);
}

LRESULT TakeTheNewDpi(Control* form, WPARAM wParam, LPARAM lParam) {
    RECT suggested;
    if (!HIWORD(wParam) || !ReadRect(lParam, suggested)) return 0;
    // Held at the new size first: the old one would undo the move.
    form->dpi = HIWORD(wParam);
    form->fixedSize = SIZE{suggested.right - suggested.left, suggested.bottom - suggested.top};
    SetWindowPos(form->handle, nullptr, suggested.left, suggested.top, form->fixedSize.cx, form->fixedSize.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // A child's DPI is set before Place and SetFont, as both scale by it. A font is made for one
    // DPI, so it is made again from its description at 96.
    for (const auto& child : form->children) {
        child->dpi = form->dpi;
        Place(child.get(), 0);
        if (child->font) SetFont(child.get(), child->fontAt96);
    }
    return 0;
}

void SetClientSize(Control* window, int width, int height) {
    width = layout::Scale(width, window->dpi);
    height = layout::Scale(height, window->dpi);
    if (width <= 0 && height <= 0) return;
    TakePendingStyles(window);
    RECT outer, client;
    GetWindowRect(window->handle, &outer);
    GetClientRect(window->handle, &client);
    // The frame is what the outer size has beyond the client area.
    if (width > 0) outer.right = outer.left + width + (outer.right - outer.left) - (client.right - client.left);
    if (height > 0) outer.bottom = outer.top + height + (outer.bottom - outer.top) - (client.bottom - client.top);
    MoveTo(window, outer);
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
    LOGFONTW logFont{};
    logFont.lfHeight = layout::Scale(font.height, control->dpi);
    logFont.lfWeight = font.weight;
    logFont.lfCharSet = DEFAULT_CHARSET;
    // The converted text ends with a zero, which the count leaves out. At most 31 units are copied
    // into the 32 of a zeroed field, so a long name is cut and still ends.
    const wtf8::SystemText face = wtf8::ToSystem(font.face);
    std::copy_n(face.begin(), std::min<std::size_t>(face.size() - 1, LF_FACESIZE - 1), logFont.lfFaceName);
    HFONT handle = CreateFontIndirectW(&logFont);
    // The window is given the new font before the old one is let go, so it does not draw with a
    // font already deleted.
    if (control->handle) SendMessageW(control->handle, WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);
    control->font.Reset(handle);
}

void SetText(Control* control, const std::string& text) {
    control->text = text;
    if (control->handle) SetWindowTextW(control->handle, wtf8::ToSystem(text).data());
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
    const RECT outer = OuterRect(window);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) >> 1;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) >> 1;
    MoveTo(window, RECT{left, top, left + width, top + height});
}

void FixSize(Control* window) {
    window->style &= ~WS_THICKFRAME;
    ApplyStyles(window);
    const RECT outer = OuterRect(window);
    window->fixedSize = SIZE{outer.right - outer.left, outer.bottom - outer.top};
    window->fixed = true;
}

// Clearing an icon the window lacks would still cost Wine a round trip to
// the display.
void ClearBigIcon(Control* window) {
    if (SendMessageW(window->handle, WM_GETICON, ICON_BIG, 0)) SendMessageW(window->handle, WM_SETICON, ICON_BIG, 0);
}

// An edit's border may come from the plain style or from the sunken edge of the extended one, so
// both are cleared.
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

}  // namespace toolkit
