// What the program shows while it is busy: the wait cursor over its
// windows, and the reason the end of the user's session waits.
#include "platform/win32/LookUp.h"
#include "platform/win32/Wtf8.h"
#include "platform/win32/toolkit/Control.h"

namespace toolkit {

namespace {

int g_waitCursors = 0;  // live WaitCursor objects
HCURSOR g_cursorBeforeBusy = nullptr;
int g_sessionEndBlocks = 0;  // live SessionEndBlock objects

}  // namespace

bool ShowWaitCursor(UINT message) {
    if (message != WM_SETCURSOR || g_waitCursors == 0) return false;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

bool SessionEndPutOff() { return g_sessionEndBlocks > 0; }

WaitCursor::WaitCursor() {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (g_waitCursors++ == 0) g_cursorBeforeBusy = previous;
}

WaitCursor::~WaitCursor() {
    if (--g_waitCursors == 0) SetCursor(g_cursorBeforeBusy);
}

// Systems before Vista have no reasons to show (LookUp.h). The form answers
// the system's question itself, from the count (Controls.cpp).
SessionEndBlock::SessionEndBlock(Control* window, const std::string& reason) : window_(window) {
    ++g_sessionEndBlocks;
    const auto create = win32::NewerCalls().shutdownBlockReasonCreate;
    if (create && window_ && window_->handle) create(window_->handle, wtf8::ToSystem(reason).data());
}

SessionEndBlock::~SessionEndBlock() {
    --g_sessionEndBlocks;
    const auto destroy = win32::NewerCalls().shutdownBlockReasonDestroy;
    if (destroy && window_ && window_->handle) destroy(window_->handle);
}

}  // namespace toolkit
