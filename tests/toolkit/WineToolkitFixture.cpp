// The toolkit contract's fixture on the real toolkit under Wine: the form's
// window put where a box does not cover it, the user's clicks and keys made
// with the system's input (the form in the foreground), other programs'
// requests posted, or sent from threads of their own, and the program kept
// from reading meanwhile. Every wait is bounded; a step waits until what it
// made is in the program's queue, so that what it sets out to test is so.
#include "ToolkitFixture.h"

#include "Host.h"
#include "Program.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <deque>

namespace toolkitcontract {

namespace {

constexpr DWORD kBoundMs = 10000;
// The watch over a box and the end of a row look this often.
constexpr UINT kTickMs = 50;
// The user acts on a box once it has been readable this long: what the
// program does once a box is drawn comes first, as it does for a person.
constexpr DWORD kReadingMs = 200;

class WineFixture;
WineFixture* g_fixture = nullptr;  // the row's, for the timer procedures

// Until the queue holds what the system was just given: input or a message
// another thread sends.
void WaitUntilQueued(UINT kind, const char* what) {
    if (!winetest::WaitFor([kind] { return (HIWORD(GetQueueStatus(kind)) & kind) != 0; }, kBoundMs))
        ADD_FAILURE() << what << " did not reach the program's queue";
}

// The visible message box of this process, if any.
HWND VisibleBox() {
    const std::vector<HWND> boxes = winetest::MessageBoxesOf(GetCurrentProcessId());
    return boxes.empty() ? nullptr : boxes.front();
}

bool NothingToDraw() { return !(HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT); }

class WineFixture : public Fixture {
public:
    WineFixture() { MakeForm(); }

    ~WineFixture() override {
        // A sender that never had its answer gives up within its bound.
        for (Sender& sender : senders_) {
            if (!sender.thread) continue;
            WaitForSingleObject(sender.thread, 2 * kBoundMs);
            CloseHandle(sender.thread);
        }
        if (g_fixture == this) g_fixture = nullptr;
    }

    void Run(const std::function<void()>& steps) override {
        g_fixture = this;
        steps_ = &steps;
        startTimer_ = SetTimer(nullptr, 0, kTickMs, Start);
        if (!startTimer_) ADD_FAILURE() << "no timer to start the row's steps";
        toolkit::Control* window = Form();
        toolkit::Run(window);
        for (UINT_PTR timer : {startTimer_, endTimer_, boxTimer_, abandonTimer_})
            if (timer) KillTimer(nullptr, timer);
        steps_ = nullptr;
    }

    std::uint32_t UserClicks(unsigned lateMs) override {
        InFront();
        const std::uint32_t made = GetTickCount();
        winetest::ClickAt(winetest::MiddleOf(button_));
        WaitUntilQueued(QS_MOUSEBUTTON, "the click");
        return ReadLate(made, lateMs);
    }

    std::uint32_t UserPressesAltF4(unsigned lateMs) override {
        InFront();
        const std::uint32_t made = GetTickCount();
        winetest::TypeAltKey(VK_F4);
        WaitUntilQueued(QS_KEY, "Alt+F4");
        return ReadLate(made, lateMs);
    }

    std::uint32_t OtherProgramPostsClick(unsigned lateMs) override {
        const std::uint32_t made = GetTickCount();
        if (!PostMessageW(button_, BM_CLICK, 0, 0)) ADD_FAILURE() << "the click was not posted";
        return ReadLate(made, lateMs);
    }

    std::uint32_t OtherProgramPostsClose(unsigned lateMs) override {
        const std::uint32_t made = GetTickCount();
        if (!PostMessageW(form_, WM_CLOSE, 0, 0)) ADD_FAILURE() << "the close request was not posted";
        return ReadLate(made, lateMs);
    }

    const Sent& OtherProgramSendsClick() override { return Send(button_, BM_CLICK); }
    const Sent& OtherProgramSendsClose() override { return Send(form_, WM_CLOSE); }

    // The row asks for the box right after: what the step makes waits for it.
    void BeforeTheBox(std::function<void()> step) override { step(); }

    void WhileTheBoxShows(std::function<void()> step) override {
        whileTheBox_ = std::move(step);
        box_ = BoxWatch{};
        box_.since = GetTickCount();
        boxTimer_ = SetTimer(nullptr, 0, kTickMs, WatchTheBox);
        if (!boxTimer_) ADD_FAILURE() << "no timer to watch for the box";
    }

    bool BoxOnScreen() override { return VisibleBox() != nullptr; }

private:
    // Another program's thread, which sends one message and notes when.
    struct Sender {
        HWND to = nullptr;
        UINT message = 0;
        Sent sent;
        HANDLE thread = nullptr;
    };

    struct BoxWatch {
        DWORD since = 0;
        DWORD readableSince = 0;  // on the screen with nothing left to draw since; 0: not
        bool stepDone = false;
    };

    static DWORD WINAPI RunSender(LPVOID parameter) {
        auto* sender = static_cast<Sender*>(parameter);
        sender->sent.from = GetTickCount();
        DWORD_PTR result = 0;
        SendMessageTimeoutW(sender->to, sender->message, 0, 0, SMTO_NORMAL, kBoundMs, &result);
        sender->sent.to = GetTickCount();
        return 0;
    }

    const Sent& Send(HWND to, UINT message) {
        Sender& sender = senders_.emplace_back();
        sender.to = to;
        sender.message = message;
        sender.thread = CreateThread(nullptr, 0, RunSender, &sender, 0, nullptr);
        if (!sender.thread) {
            ADD_FAILURE() << "the sender did not start";
            return sender.sent;
        }
        // Until it waits for its answer, which the program gives where it
        // next answers what is sent.
        WaitUntilQueued(QS_SENDMESSAGE, "the sent message");
        return sender.sent;
    }

    bool SendersDone() const {
        for (const Sender& sender : senders_)
            if (sender.thread && WaitForSingleObject(sender.thread, 0) == WAIT_TIMEOUT) return false;
        return true;
    }

    // The program is busy, and reads nothing, meanwhile.
    static std::uint32_t ReadLate(std::uint32_t made, unsigned lateMs) {
        if (lateMs) Sleep(lateMs);
        return made;
    }

    void InFront() {
        if (GetForegroundWindow() != form_ && !winetest::BringToFront(form_))
            ADD_FAILURE() << "the form cannot be brought to the foreground";
    }

    static void CALLBACK Start(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        WineFixture& f = *g_fixture;
        f.startTimer_ = 0;
        for (HWND window : winetest::TopWindowsOf(GetCurrentProcessId()))
            if (winetest::TextOf(window) == kFormCaption) f.form_ = window;
        f.button_ = winetest::ChildOf(f.form_, "Button", kButtonText);
        if (!f.form_ || !f.button_) {
            ADD_FAILURE() << "the form or its button is not there";
            PostQuitMessage(0);
            return;
        }
        // At the screen's corner: a box shows in the middle.
        SetWindowPos(f.form_, nullptr, 0, 0, 300, 200, SWP_NOZORDER);
        f.InFront();
        (*f.steps_)();
        f.endSince_ = GetTickCount();
        f.endTimer_ = SetTimer(nullptr, 0, kTickMs, End);
    }

    // A timer comes only once nothing else waits: what the steps made has
    // been handled, and what was sent has been answered.
    static void CALLBACK End(HWND, UINT, UINT_PTR timer, DWORD) {
        WineFixture& f = *g_fixture;
        if (!f.SendersDone() && GetTickCount() - f.endSince_ < kBoundMs) return;
        KillTimer(nullptr, timer);
        f.endTimer_ = 0;
        if (!f.SendersDone()) ADD_FAILURE() << "a sender still waits for its answer";
        f.finishing_ = true;
        toolkit::PostCloseRequest(f.Form());
        f.abandonTimer_ = SetTimer(nullptr, 0, kBoundMs, Abandon);
    }

    static void CALLBACK Abandon(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        g_fixture->abandonTimer_ = 0;
        ADD_FAILURE() << "the form did not close at the end of the row";
        PostQuitMessage(0);
    }

    // Once the box has been on the screen and readable (nothing left to
    // draw) a while, the step; at the next tick, which comes once what the
    // step made has been read, OK.
    static void CALLBACK WatchTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
        WineFixture& f = *g_fixture;
        BoxWatch& watch = f.box_;
        const HWND box = VisibleBox();
        if (!box || !NothingToDraw()) {
            watch.readableSince = 0;
            if (GetTickCount() - watch.since < kBoundMs) return;
            KillTimer(nullptr, timer);
            f.boxTimer_ = 0;
            ADD_FAILURE() << "the box did not come on the screen, drawn, in time";
            if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
            return;
        }
        if (!watch.readableSince) watch.readableSince = GetTickCount();
        if (GetTickCount() - watch.readableSince < kReadingMs) return;
        if (!watch.stepDone) {
            watch.stepDone = true;
            if (f.whileTheBox_) f.whileTheBox_();
            return;
        }
        KillTimer(nullptr, timer);
        f.boxTimer_ = 0;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }

    const std::function<void()>* steps_ = nullptr;
    std::function<void()> whileTheBox_;
    BoxWatch box_;
    HWND form_ = nullptr;
    HWND button_ = nullptr;
    std::deque<Sender> senders_;  // its elements stay where they are
    DWORD endSince_ = 0;
    UINT_PTR startTimer_ = 0, endTimer_ = 0, boxTimer_ = 0, abandonTimer_ = 0;
};

}  // namespace

std::unique_ptr<Fixture> NewFixture() { return std::make_unique<WineFixture>(); }

}  // namespace toolkitcontract
