// What the program shows while it is busy: the wait cursor over its
// windows, and the reason the end of the user's session waits.
#include "platform/win32/LookUp.h"
#include "platform/win32/Wtf8.h"
#include "platform/win32/toolkit/Control.h"

namespace toolkit {

bool ShowWaitCursor() {
    if (State().busy.depth == 0) return false;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

bool SessionEndPutOff() { return State().busy.depth > 0; }

// Systems before Vista have no reasons to show (LookUp.h). The form answers
// the system's question itself, from the count (Controls.cpp).
Busy::Busy(Control* window, const std::string& reason) : window_(window) {
    auto& busy = State().busy;
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (busy.depth++ == 0) busy.cursorBefore = previous;
    const auto create = win32::NewerCalls().shutdownBlockReasonCreate;
    if (create && window_ && window_->handle) create(window_->handle, wtf8::ToSystem(reason).data());
}

Busy::~Busy() {
    const auto destroy = win32::NewerCalls().shutdownBlockReasonDestroy;
    if (destroy && window_ && window_->handle) destroy(window_->handle);
    auto& busy = State().busy;
    if (--busy.depth == 0) SetCursor(busy.cursorBefore);
}

}  // namespace toolkit
