// The toolkit half of the fake: windows and controls as plain records, click
// events and close requests called by hand with the moment they were made
// (and a click with its maker), handed to the program as arguments,
// message boxes and close requests logged. It reports and obeys as the
// toolkit does; what a request means is the program's own rule.
#include "FakePlatform.h"

#include "FakeInternal.h"
#include "platform/Application.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace {

// Keeps windows and controls as records in one state object, t, and logs what is done to them, so
// that a test can drive the program without a screen. The program creates and changes records
// through namespace toolkit, while a test clicks, queues messages and asks windows to close
// through namespace fake. Queued messages wait until ShowMessage handles them, each carrying the
// fake-clock time at which it was made. Run calls the test's hook once in place of a message loop,
// then destroys the window. Destroyed records stay readable until ResetToolkit replaces the state.
TApplication g_application(reinterpret_cast<platform::WindowHandle>(std::uintptr_t{0xA9900}));

// Everything the toolkit half keeps; Reset replaces it whole.
struct ToolkitState {
    std::vector<std::unique_ptr<toolkit::Control>> store;
    std::vector<toolkit::Control*> controls;
    toolkit::Control* mainWindow = nullptr;
    std::vector<fake::Message> messages;
    std::function<void(toolkit::Control*)> runHook;
    std::function<void()> beforeBoxShows;
    std::function<void()> whileBoxShows;
    std::function<void()> whenDrawn;  // the call CallWhenDrawn keeps
    int busy = 0;  // live Busy objects
    int dpi = layout::kDesignDpi;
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
    // A form takes the DPI set for the screen even when it has a parent; other controls follow
    // their parent. A later SetDpi therefore leaves existing controls as they are.
    control->dpi = kind == toolkit::ControlKind::Form || !parent ? t.dpi : parent->dpi;
    if (parent) parent->children.push_back(control);
    t.controls.push_back(control);
    return control;
}

// Marks the record first, so a disposal that leads back here for the same control returns at once.
// Disposals run before any child is destroyed, then the children go, last created first. The
// memory is not freed here.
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

// Derives the placed rectangle from box, which stays in design units, so that repeated DPI changes
// start from the same numbers and do not pile up rounding.
void Place(toolkit::Control* control) {
    const layout::Box box = layout::Scale(control->box, control->dpi);
    control->left = box.left;
    control->top = box.top;
    control->width = box.width;
    control->height = box.height;
}

std::string CaptionOf(const toolkit::Control* control) { return control ? control->text : std::string(); }

bool ClickAs(toolkit::Control* control, Maker maker, std::uint32_t madeAt) {
    fake::detail::Record(maker == Maker::OtherProgram ? "sent-click" : "click", control->text,
                         static_cast<bool>(control->click));
    if (!control->click) return false;
    // A copy runs: the event may bind another in its place while it runs.
    const toolkit::ClickEvent event = control->click;
    event(control, toolkit::Click{madeAt, maker});
    return true;
}

// What the box's loop does once the screen is drawn.
void MakeTheDrawnCall() {
    if (!t.whenDrawn) return;
    const std::function<void()> call = std::exchange(t.whenDrawn, nullptr);
    fake::detail::Record("drawn-call", "");
    call();
}

// A hook the test set, which may set another.
void RunHook(const std::function<void()>& hook) {
    if (!hook) return;
    const std::function<void()> copy = hook;
    copy();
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
    // Starts from controls without a parent, as Destroy reaches the rest through children. This
    // comes before the state is replaced because disposals may still use its records and counts.
    for (toolkit::Control* control : t.controls)
        if (!control->parent) Destroy(control);
    t = ToolkitState();
    Application = &g_application;
}

}  // namespace detail

platform::WindowHandle ApplicationHandle() { return g_application.Handle(); }

const std::vector<toolkit::Control*>& Controls() { return t.controls; }

bool Click(toolkit::Control* control) { return ClickAs(control, Maker::User, Now()); }

bool Click(toolkit::Control* control, std::uint32_t madeAt) { return ClickAs(control, Maker::User, madeAt); }

bool SendClick(toolkit::Control* control) { return ClickAs(control, Maker::OtherProgram, Now()); }

void SetRunHook(std::function<void(toolkit::Control*)> hook) { t.runHook = std::move(hook); }

void SetDpi(int dpi) { t.dpi = dpi; }

const std::vector<Message>& Messages() { return t.messages; }

void BeforeBoxShows(std::function<void()> hook) { t.beforeBoxShows = std::move(hook); }

void WhileBoxShows(std::function<void()> hook) { t.whileBoxShows = std::move(hook); }

bool RequestClose(toolkit::Control* window) { return RequestClose(window, Now()); }

bool RequestClose(toolkit::Control* window, std::uint32_t madeAt) {
    const bool closes = !window->closeQuery || window->closeQuery(madeAt);
    detail::Record("close-query", window->text, closes);
    if (closes && window == t.mainWindow) detail::Record("quit", "");
    return closes;
}

bool QueryEndSession() {
    const bool ends = t.busy == 0;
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

// Sizes are in design units, and zero or less leaves that dimension unchanged. The frame is kept:
// at 96 DPI, a new form asked for a client width of 300 goes from 400 outer to 400 + (300 - 392) =
// 308.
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

// Keeps the unscaled font beside the scaled one, so ChangeDpi can scale from the original height.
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
// Captures the size as it is now; a later SetClientSize does not update the fixed values.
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

void CallWhenDrawn(Control* window, std::function<void()> call) {
    fake::detail::Record("when-drawn", CaptionOf(window));
    t.whenDrawn = std::move(call);
}

void AddDisposal(Control* window, std::function<void()> dispose) { window->disposals.push_back(std::move(dispose)); }

// Counts the request without asking the close query; a null window is logged as a failure.
void PostCloseRequest(Control* window) {
    fake::detail::Record("post-close", CaptionOf(window), window != nullptr);
    if (window) ++window->closeRequests;
}

// As the toolkit does: what waited is handled before the box shows, the
// box comes on the screen, is drawn, and stays until the user's OK.
void ShowMessage(const std::string& text, const std::function<void(std::uint32_t)>& shown) {
    RunHook(t.beforeBoxShows);
    const std::string caption = CaptionOf(t.mainWindow);
    fake::detail::Record("message", caption + "|" + text);
    t.messages.push_back(fake::Message{caption, text, fake::Now()});
    shown(fake::Now());
    MakeTheDrawnCall();
    fake::detail::Advance(fake::kBoxShownMs);
    RunHook(t.whileBoxShows);
    MakeTheDrawnCall();
    fake::detail::Record("message-closed", "");
}

void OnCloseQuery(Control* window, CloseQuery query) { window->closeQuery = std::move(query); }

Busy::Busy(Control* window, const std::string& reason) : window_(window) {
    if (t.busy++ == 0) fake::detail::Record("cursor", "wait");
    fake::detail::Record("session-end-block", CaptionOf(window_) + "|" + reason);
}

Busy::~Busy() {
    fake::detail::Record("session-end-unblock", CaptionOf(window_));
    if (--t.busy == 0) fake::detail::Record("cursor", "normal");
}

void Run(Control*& window) {
    fake::detail::Record("run", CaptionOf(window));
    SetMainWindow(window);
    window->flags |= cfShown;
    if (t.runHook) t.runHook(window);
    // Keeps the address while the main window and the caller's variable are cleared, so disposals
    // run by Destroy find null in both.
    Control* closing = window;
    SetMainWindow(nullptr);
    window = nullptr;
    Destroy(closing);
}

}  // namespace toolkit
