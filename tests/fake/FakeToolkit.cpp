// The toolkit half of the fake: windows and controls as plain records, click
// events called by hand, message boxes and close requests logged.
#include "FakePlatform.h"

#include "FakeInternal.h"
#include "platform/Application.h"
#include "platform/Input.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace {

TApplication g_application(reinterpret_cast<platform::WindowHandle>(std::uintptr_t{0xA9900}));

// A message in the queue, and when it was made.
struct Queued {
    std::function<void()> message;
    std::uint32_t madeAt;
};

// Everything the toolkit half keeps; Reset replaces it whole.
struct ToolkitState {
    std::vector<std::unique_ptr<toolkit::Control>> store;
    std::vector<toolkit::Control*> controls;
    toolkit::Control* mainWindow = nullptr;
    std::vector<fake::Message> messages;
    std::function<void(toolkit::Control*)> runHook;
    std::function<void()> whileBoxShows;
    std::deque<Queued> queue;  // messages waiting to be handled
    std::optional<std::uint32_t> madeAt;  // of the message being handled; none: made by hand, now
    int busy = 0;  // live WaitCursor objects
    int sessionEndBlocks = 0;
    bool clickSent = false;  // of the click event running now
    int dpi = layout::kDesignDpi;
    std::vector<std::uint32_t> boxesShownAt;  // of the boxes up now, the newest last
};

ToolkitState t;

// Sizes a fresh control gets before the program sets its own.
constexpr int kFormWidth = 400, kFormHeight = 300;
constexpr int kFrameWidth = 8, kFrameHeight = 34;  // outer less client
constexpr int kButtonWidth = 64, kButtonHeight = 22;
constexpr int kEditWidth = 100, kEditHeight = 22;

toolkit::Control* NewControl(toolkit::ControlKind kind, toolkit::Control* parent, const std::string& text) {
    t.store.push_back(std::make_unique<toolkit::Control>());
    toolkit::Control* control = t.store.back().get();
    control->kind = kind;
    control->parent = parent;
    control->text = text;
    control->dpi = kind == toolkit::ControlKind::Form || !parent ? t.dpi : parent->dpi;
    if (parent) parent->children.push_back(control);
    t.controls.push_back(control);
    return control;
}

void Destroy(toolkit::Control* control) {
    if (control->flags & toolkit::cfDestroyed) return;
    control->flags |= toolkit::cfDestroyed;
    // Disposals may free the record that refers to the window: take them out first.
    std::vector<std::function<void()>> disposals;
    disposals.swap(control->disposals);
    for (auto& dispose : disposals) dispose();
    for (auto it = control->children.rbegin(); it != control->children.rend(); ++it) Destroy(*it);
    if (t.mainWindow == control) t.mainWindow = nullptr;
}

void Place(toolkit::Control* control) {
    const layout::Box box = layout::Scale(control->box, control->dpi);
    control->left = box.left;
    control->top = box.top;
    control->width = box.width;
    control->height = box.height;
}

std::string CaptionOf(const toolkit::Control* control) { return control ? control->text : std::string(); }

std::string InputName(toolkit::UserInput input) {
    switch (input) {
    case toolkit::UserInput::AltF4: return "Alt+F4";
    case toolkit::UserInput::SpaceOnAButton: return "Space";
    case toolkit::UserInput::ClickOnAButton: return "click";
    case toolkit::UserInput::ClickOnACloseBox: return "close box";
    case toolkit::UserInput::Other: break;
    }
    return "other";
}

// Handling a message made at this moment.
class Handling {
public:
    explicit Handling(std::uint32_t madeAt) : outer_(t.madeAt) { t.madeAt = madeAt; }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;
    ~Handling() { t.madeAt = outer_; }

private:
    std::optional<std::uint32_t> outer_;
};

// Hands each waiting message, and what handling one queues in turn, to the
// program, as a message loop does, until none waits or the time given is up
// on the fake clock (a message may take time: a menu the user lingers in).
void HandleQueued(std::uint32_t boundMs = UINT32_MAX) {
    const std::uint32_t start = fake::Now();
    while (!t.queue.empty() && fake::Now() - start < boundMs) {
        const Queued queued = std::move(t.queue.front());
        t.queue.pop_front();
        const Handling handling(queued.madeAt);
        queued.message();
    }
}

bool ClickAs(toolkit::Control* control, bool sent) {
    fake::detail::Record(sent ? "sent-click" : "click", control->text, static_cast<bool>(control->click));
    if (!control->click) return false;
    toolkit::ClickEvent event = control->click;  // the handler may outlive nothing it needs
    const bool outer = t.clickSent;
    t.clickSent = sent;
    // Another program's message is made as it is sent.
    std::optional<Handling> now;
    if (sent) now.emplace(fake::Now());
    event(control);
    t.clickSent = outer;
    return true;
}

// A new size given as at 96 DPI: the default a control is created with.
void SetDefaultSize(toolkit::Control* control, int width, int height) {
    control->box.width = width;
    control->box.height = height;
    Place(control);
}

}  // namespace

TApplication* Application = &g_application;

namespace fake {

namespace detail {

void ResetToolkit() {
    for (toolkit::Control* control : t.controls)
        if (!control->parent) Destroy(control);
    t = ToolkitState();
    Application = &g_application;
}

}  // namespace detail

platform::WindowHandle ApplicationHandle() { return g_application.Handle(); }

const std::vector<toolkit::Control*>& Controls() { return t.controls; }

bool Click(toolkit::Control* control) { return ClickAs(control, false); }

bool SendClick(toolkit::Control* control) { return ClickAs(control, true); }

void Queue(std::function<void()> message) { t.queue.push_back(Queued{std::move(message), Now()}); }

void Type(toolkit::UserInput input, toolkit::Control* on) {
    Queue([input, on] {
        // Made once the newest box was on the screen: it has the focus and
        // stands at the click's point, and takes the input.
        const std::uint32_t made = toolkit::WhenMade();
        if (!t.boxesShownAt.empty() && !toolkit::NoLaterThan(made, t.boxesShownAt.back())) {
            detail::Record("box-input", InputName(input));
            return;
        }
        // Made before: it acts on the window it was made for.
        detail::Record("input", InputName(input) + "|" + on->text);
        switch (toolkit::RequestOf(input)) {
        case toolkit::InputRequest::CloseTheWindow: {
            toolkit::Control* window = on;
            while (window->parent) window = window->parent;
            RequestClose(window);
            break;
        }
        case toolkit::InputRequest::ClickTheButton: Click(on); break;
        case toolkit::InputRequest::Nothing: break;
        }
    });
}

void TakeTime(std::uint32_t ms) { detail::Advance(ms); }

void SetRunHook(std::function<void(toolkit::Control*)> hook) { t.runHook = std::move(hook); }

void SetDpi(int dpi) { t.dpi = dpi; }

void ChangeDpi(toolkit::Control* window, int dpi, int left, int top, int width, int height) {
    detail::Record("dpi-change", std::to_string(dpi));
    window->dpi = dpi;
    window->clientWidth += width - window->width;
    window->clientHeight += height - window->height;
    window->left = left;
    window->top = top;
    window->width = window->fixedWidth = width;
    window->height = window->fixedHeight = height;
    for (toolkit::Control* child : window->children) {
        child->dpi = dpi;
        Place(child);
        if (child->hasFont) toolkit::SetFont(child, child->fontAt96);
    }
}

const std::vector<Message>& Messages() { return t.messages; }

void WhileBoxShows(std::function<void()> hook) { t.whileBoxShows = std::move(hook); }

bool RequestClose(toolkit::Control* window) {
    const bool closes = !window->closeQuery || window->closeQuery();
    detail::Record("close-query", window->text, closes);
    if (closes && window == t.mainWindow) detail::Record("quit", "");
    return closes;
}

bool QueryEndSession() {
    const bool ends = t.sessionEndBlocks == 0;
    detail::Record("query-end-session", "", ends);
    return ends;
}

bool WaitCursorShown() { return t.busy > 0; }

}  // namespace fake

namespace toolkit {

Control* NewForm(Control* parent, const std::string& caption) {
    fake::detail::Record("new-form", caption);
    Control* form = NewControl(ControlKind::Form, parent, caption);
    form->width = kFormWidth;
    form->height = kFormHeight;
    form->clientWidth = kFormWidth - kFrameWidth;
    form->clientHeight = kFormHeight - kFrameHeight;
    return form;
}

Control* NewButton(Control* parent, const std::string& text) {
    fake::detail::Record("new-button", text);
    Control* button = NewControl(ControlKind::Button, parent, text);
    SetDefaultSize(button, kButtonWidth, kButtonHeight);
    return button;
}

Control* NewEditBox(Control* parent, unsigned options) {
    fake::detail::Record("new-edit", std::to_string(options));
    Control* edit = NewControl(ControlKind::Edit, parent, std::string());
    edit->editOptions = options;
    SetDefaultSize(edit, kEditWidth, kEditHeight);
    return edit;
}

void SetMainWindow(Control* window) { t.mainWindow = window; }
Control* MainWindow() { return t.mainWindow; }

void SetClientSize(Control* window, int width, int height) {
    width = layout::Scale(width, window->dpi);
    height = layout::Scale(height, window->dpi);
    if (width > 0) {
        window->width += width - window->clientWidth;
        window->clientWidth = width;
    }
    if (height > 0) {
        window->height += height - window->clientHeight;
        window->clientHeight = height;
    }
}

void SetPosition(Control* control, int left, int top) {
    control->box.left = left;
    control->box.top = top;
    Place(control);
}

void SetSize(Control* control, int width, int height) {
    if (width > 0) control->box.width = width;
    if (height > 0) control->box.height = height;
    Place(control);
}

void SetFont(Control* control, const Font& font) {
    control->hasFont = true;
    control->fontAt96 = font;
    control->font = font;
    control->font.height = layout::Scale(font.height, control->dpi);
}

void SetText(Control* control, const std::string& text) { control->text = text; }

void AddDialogFrame(Control* window) { window->flags |= cfDialogFrame; }
void RemoveMinMaxBoxes(Control* window) { window->flags |= cfNoMinMaxBoxes; }
void CenterOnScreen(Control* window) { window->flags |= cfCentered; }
void FixSize(Control* window) {
    window->flags |= cfFixedSize;
    window->fixedWidth = window->width;
    window->fixedHeight = window->height;
}
void ClearBigIcon(Control* window) { window->flags |= cfNoBigIcon; }
void RemoveBorder(Control* edit) { edit->flags |= cfNoBorder; }
void CenterText(Control* edit) { edit->flags |= cfCenteredText; }
void MakeTransparent(Control* edit) { edit->flags |= cfTransparent; }

void OnClick(Control* button, ClickEvent event) { button->click = std::move(event); }

bool ClickWasSent() { return t.clickSent; }

std::uint32_t WhenMade() { return t.madeAt.value_or(fake::Now()); }

void CallWhenDrawn(Control* window, std::function<void()> call) {
    fake::detail::Record("when-drawn", CaptionOf(window));
    fake::Queue([call = std::move(call)] {
        fake::detail::Record("drawn-call", "");
        call();
    });
}

void AddDisposal(Control* window, std::function<void()> dispose) { window->disposals.push_back(std::move(dispose)); }

void PostCloseRequest(Control* window) {
    fake::detail::Record("post-close", CaptionOf(window), window != nullptr);
    if (window) ++window->closeRequests;
}

void ShowMessage(const std::string& text, const std::function<void(std::uint32_t)>& shown) {
    HandleQueued(kQueueHandledMs);  // what waited before the box
    const std::string caption = CaptionOf(t.mainWindow);
    fake::detail::Record("message", caption + "|" + text);
    t.messages.push_back(fake::Message{caption, text, fake::Now()});
    t.boxesShownAt.push_back(fake::Now());
    shown(fake::Now());
    HandleQueued();  // the box's own loop takes what came since
    fake::detail::Advance(fake::kBoxShownMs);
    if (t.whileBoxShows) {
        const std::function<void()> hook = t.whileBoxShows;  // it may set another
        hook();
        HandleQueued();  // and what the user did meanwhile
    }
    t.boxesShownAt.pop_back();
    fake::detail::Record("message-closed", "");
}

void OnCloseQuery(Control* window, std::function<bool()> query) { window->closeQuery = std::move(query); }

SessionEndBlock::SessionEndBlock(Control* window, const std::string& reason) : window_(window) {
    ++t.sessionEndBlocks;
    fake::detail::Record("session-end-block", CaptionOf(window_) + "|" + reason);
}

SessionEndBlock::~SessionEndBlock() {
    --t.sessionEndBlocks;
    fake::detail::Record("session-end-unblock", CaptionOf(window_));
}

WaitCursor::WaitCursor() {
    if (t.busy++ == 0) fake::detail::Record("cursor", "wait");
}

WaitCursor::~WaitCursor() {
    if (--t.busy == 0) fake::detail::Record("cursor", "normal");
}

void Run(Control*& window) {
    fake::detail::Record("run", CaptionOf(window));
    SetMainWindow(window);
    window->flags |= cfShown;
    if (t.runHook) t.runHook(window);
    Control* closing = window;
    SetMainWindow(nullptr);
    window = nullptr;
    Destroy(closing);
}

}  // namespace toolkit
