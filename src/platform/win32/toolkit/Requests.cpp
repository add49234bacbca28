// Who made the request being handled, and when. Windows tells a window
// procedure neither: InSendMessageEx answers for the outermost message
// another program sent, even inside a menu's or a box's loop that message
// started, and the time of a message is that of the last one taken from the
// queue. So a hook notes each message sent to the thread and whether another
// thread sent it, and each of our window procedures reads that note as its
// message arrives.
#include "platform/win32/toolkit/Control.h"

namespace toolkit {

namespace {

LRESULT CALLBACK NoteSent(int code, WPARAM fromThisThread, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        g_toolkit.sentNote = SentNote{call->hwnd, call->message, fromThisThread == 0};
    }
    return CallNextHookEx(nullptr, code, fromThisThread, lParam);
}

}  // namespace

SentMessageWatch::SentMessageWatch()
    : hook_(SetWindowsHookExW(WH_CALLWNDPROC, NoteSent, nullptr, GetCurrentThreadId())) {
    g_toolkit.watchingSent = static_cast<bool>(hook_);
}

SentMessageWatch::~SentMessageWatch() { g_toolkit.watchingSent = false; }

// A message another program sent is made now, and so is what our own
// handling of it sends (a button's click from a robot's BM_CLICK, the close
// a sent SC_CLOSE asks for); any other was made when the message last taken
// from the queue was (by our loop, a menu's or a box's).
MessageScope::MessageScope(HWND window, UINT message) : outer_(g_toolkit.origin) {
    SentNote& note = g_toolkit.sentNote;
    bool sent = note.window == window && note.message == message;
    bool foreign = sent && note.foreign;
    if (sent) note = SentNote{};
    if (!g_toolkit.watchingSent) sent = foreign = InSendMessageEx(nullptr) != ISMEX_NOSEND;
    Origin& origin = g_toolkit.origin;
    if (foreign) origin = Origin{true, GetTickCount()};
    else if (!sent || g_toolkit.depth == 0 || !origin.foreign)
        origin = Origin{false, static_cast<DWORD>(GetMessageTime())};
    ++g_toolkit.depth;
}

MessageScope::MessageScope(const Origin& origin) : outer_(g_toolkit.origin) {
    g_toolkit.origin = origin;
    ++g_toolkit.depth;
}

MessageScope::~MessageScope() {
    --g_toolkit.depth;
    g_toolkit.origin = outer_;
}

// A program that sends a click gets its answer first: the event may run a
// whole uninstall with its box, which must not hold the sender up, and a
// run it starts is then like one the user started.
void HandleClick(Control* button) {
    const bool sent = g_toolkit.origin.foreign;
    if (sent) ReplyMessage(0);
    const bool outer = g_toolkit.clickSent;
    g_toolkit.clickSent = sent;
    button->click(button);
    g_toolkit.clickSent = outer;
}

bool ClickWasSent() { return g_toolkit.clickSent; }

std::uint32_t WhenMade() { return g_toolkit.depth ? g_toolkit.origin.madeAt : GetTickCount(); }

}  // namespace toolkit
