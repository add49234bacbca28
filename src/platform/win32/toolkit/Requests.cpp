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

// The note the hook takes of a message about to be sent to a window procedure.
struct SentNote {
    HWND window = nullptr;
    UINT message = 0;
    bool foreign = false;  // sent by another thread
};

SentNote g_sentNote;
bool g_watchingSent = false;  // a SentMessageWatch lives
// Of the message our window procedures handle now; depth counts them.
Origin g_origin;
int g_depth = 0;
bool g_clickSent = false;  // of the click event running now

LRESULT CALLBACK NoteSent(int code, WPARAM fromThisThread, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        g_sentNote = SentNote{call->hwnd, call->message, fromThisThread == 0};
    }
    return CallNextHookEx(nullptr, code, fromThisThread, lParam);
}

}  // namespace

SentMessageWatch::SentMessageWatch()
    : hook_(SetWindowsHookExW(WH_CALLWNDPROC, NoteSent, nullptr, GetCurrentThreadId())) {
    g_watchingSent = static_cast<bool>(hook_);
}

SentMessageWatch::~SentMessageWatch() { g_watchingSent = false; }

// A message another program sent is made now, and so is what our own
// handling of it sends (a button's click from a robot's BM_CLICK, the close
// a sent SC_CLOSE asks for); any other was made when the message last taken
// from the queue was (by our loop, a menu's or a box's).
MessageScope::MessageScope(HWND window, UINT message) : outer_(g_origin) {
    bool sent = g_sentNote.window == window && g_sentNote.message == message;
    bool foreign = sent && g_sentNote.foreign;
    if (sent) g_sentNote = SentNote{};
    // Before the watch no nested loop has run: the system's own answer holds.
    if (!g_watchingSent) sent = foreign = InSendMessageEx(nullptr) != ISMEX_NOSEND;
    if (foreign) g_origin = Origin{true, GetTickCount()};
    else if (!sent || g_depth == 0 || !g_origin.foreign)
        g_origin = Origin{false, static_cast<DWORD>(GetMessageTime())};
    ++g_depth;
}

MessageScope::MessageScope(const Origin& origin) : outer_(g_origin) {
    g_origin = origin;
    ++g_depth;
}

MessageScope::~MessageScope() {
    --g_depth;
    g_origin = outer_;
}

// A program that sends a click gets its answer first: the event may run a
// whole uninstall with its box, which must not hold the sender up, and an
// uninstall it starts is then like one the user started.
void HandleClick(Control* button) {
    const bool sent = g_origin.foreign;
    if (sent) ReplyMessage(0);
    const bool outer = g_clickSent;
    g_clickSent = sent;
    button->click(button);
    g_clickSent = outer;
}

bool ClickWasSent() { return g_clickSent; }

std::uint32_t WhenMade() { return g_depth ? g_origin.madeAt : GetTickCount(); }

}  // namespace toolkit
