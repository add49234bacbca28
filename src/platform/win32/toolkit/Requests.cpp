// Who made the request being handled, and when. Windows tells a window
// procedure neither: InSendMessageEx answers for the outermost message
// another program sent, even inside a menu's or a box's loop that message
// started, and the time of a message is that of the last one taken from the
// queue. So a hook notes each message sent to the thread and whether another
// thread sent it, and each of our window procedures reads that note as its
// message arrives.
#include "platform/win32/Runtime.h"
#include "platform/win32/toolkit/Control.h"

namespace toolkit {

namespace {

LRESULT NoteSent(int code, WPARAM fromThisThread, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        State().requests.sentNote = SentNote{call->hwnd, call->message, fromThisThread == 0};
    }
    return CallNextHookEx(nullptr, code, fromThisThread, lParam);
}

}  // namespace

SentMessageWatch::SentMessageWatch()
    : hook_(SetWindowsHookExW(WH_CALLWNDPROC, Guarded<NoteSent>, nullptr, GetCurrentThreadId())) {
    State().requests.watchingSent = static_cast<bool>(hook_);
}

SentMessageWatch::~SentMessageWatch() { State().requests.watchingSent = false; }

// A message another program sent is made now, and so is what our own
// handling of it sends (a button's click from a robot's BM_CLICK, the close
// a sent SC_CLOSE asks for); any other was made when the message last taken
// from the queue was (by our loop, a menu's or a box's).
MessageScope::MessageScope(HWND window, UINT message) : outer_(State().requests.origin) {
    auto& requests = State().requests;
    bool sent = requests.sentNote.window == window && requests.sentNote.message == message;
    bool foreign = sent && requests.sentNote.foreign;
    if (sent) requests.sentNote = SentNote{};
    // Before the watch no nested loop has run: the system's own answer holds.
    if (!requests.watchingSent) sent = foreign = InSendMessageEx(nullptr) != ISMEX_NOSEND;
    if (foreign) requests.origin = Origin{true, GetTickCount()};
    else if (!sent || requests.depth == 0 || !requests.origin.foreign)
        requests.origin = Origin{false, static_cast<DWORD>(GetMessageTime())};
    made_ = requests.origin;
    ++requests.depth;
}

MessageScope::MessageScope(const Origin& origin) : made_(origin), outer_(State().requests.origin) {
    State().requests.origin = origin;
    ++State().requests.depth;
}

MessageScope::~MessageScope() {
    --State().requests.depth;
    State().requests.origin = outer_;
}

}  // namespace toolkit
