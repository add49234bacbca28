// What the program shows while it is busy: the wait cursor over its
// windows, and the reason the end of the user's session waits.
#include "platform/win32/LookUp.h"
#include "platform/win32/Wtf8.h"
#include "platform/win32/toolkit/Control.h"

namespace toolkit {

bool ShowWaitCursor(UINT message) {
    if (message != WM_SETCURSOR || g_toolkit.busy == 0) return false;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

WaitCursor::WaitCursor() {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (g_toolkit.busy++ == 0) g_toolkit.cursorBeforeBusy = previous;
}

WaitCursor::~WaitCursor() {
    if (--g_toolkit.busy == 0) SetCursor(g_toolkit.cursorBeforeBusy);
}

// Systems before Vista have no reasons to show (LookUp.h). The form answers
// the system's question itself, from the count (Controls.cpp).
SessionEndBlock::SessionEndBlock(Control* window, const std::string& reason) : window_(window) {
    ++g_toolkit.sessionEndBlocks;
    const auto create = win32::Late().shutdownBlockReasonCreate;
    if (create && window_ && window_->handle) create(window_->handle, wtf8::ToSystem(reason).data());
}

SessionEndBlock::~SessionEndBlock() {
    --g_toolkit.sessionEndBlocks;
    const auto destroy = win32::Late().shutdownBlockReasonDestroy;
    if (destroy && window_ && window_->handle) destroy(window_->handle);
}

}  // namespace toolkit
