// What the program shows while it is busy: the wait cursor over its
// windows, and the reason the end of the user's session waits.
#include "platform/win32/LookUp.h"
#include "platform/win32/Wtf8.h"
#include "platform/win32/toolkit/Control.h"

namespace toolkit {

bool ShowWaitCursor() {
    if (State().busy.waitCursors == 0) return false;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

bool SessionEndPutOff() { return State().busy.sessionEndBlocks > 0; }

WaitCursor::WaitCursor() {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (State().busy.waitCursors++ == 0) State().busy.cursorBeforeBusy = previous;
}

WaitCursor::~WaitCursor() {
    if (--State().busy.waitCursors == 0) SetCursor(State().busy.cursorBeforeBusy);
}

// Systems before Vista have no reasons to show (LookUp.h). The form answers
// the system's question itself, from the count (Controls.cpp).
SessionEndBlock::SessionEndBlock(Control* window, const std::string& reason) : window_(window) {
    ++State().busy.sessionEndBlocks;
    const auto create = win32::NewerCalls().shutdownBlockReasonCreate;
    if (create && window_ && window_->handle) create(window_->handle, wtf8::ToSystem(reason).data());
}

SessionEndBlock::~SessionEndBlock() {
    --State().busy.sessionEndBlocks;
    const auto destroy = win32::NewerCalls().shutdownBlockReasonDestroy;
    if (destroy && window_ && window_->handle) destroy(window_->handle);
}

}  // namespace toolkit
