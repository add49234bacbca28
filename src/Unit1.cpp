#include "Unit1.h"

#include "AppDataPath.h"
#include "FolderWalk.h"
#include "ResultText.h"
#include "SafePath.h"
#include "SettingsScanner.h"
#include "common/Exceptions.h"
#include "common/PathShape.h"
#include "platform/Application.h"
#include "platform/Platform.h"

#include <memory>

MainForm* Form1 = nullptr;

namespace {

const char kInfoText[] = "\r\nTrovamix Uninstaller\r\n     ! For CD -  Users Only!\r\n";

toolkit::Font ControlFont(int weight) { return toolkit::Font{"MS Sans Serif", 8, weight}; }

// How long the catalog may take to answer the close request and then end.
const unsigned kCloseRequestTimeoutMs = 10000;
// One uninstall at a time among the user's copies of the program. Another
// copy's run ends within its own bounds; one still holding the turn after
// this is stuck, and the removal goes ahead without it.
const char kTurnName[] = "Trovamix.Uninstall";
const unsigned kTurnWaitMs = 60000;
// Shown by Windows while a run puts off the end of the user's session.
const char kSessionEndReason[] = "Removing Trovamix data";
// The catalog's per-user folder, under the application-data folder.
const char kDataFolderName[] = "Trovamix";

// Asks the catalog to close and gives its process the rest of the time to
// end: a catalog lets go of its files only then.
void CloseCatalog(const platform::CodePageText& caption) {
    const platform::WindowHandle catalog = platform::FindTopWindow("TFORM1", caption);
    if (catalog) platform::CloseWindowAndWait(catalog, kCloseRequestTimeoutMs);
}

}  // namespace

void BuildMainWindow(MainForm*& form, toolkit::Control* parent) {
    using namespace toolkit;
    form = new MainForm();
    MainForm* self = form;
    Control* window = NewForm(parent, "Uninstaller");
    SetClientSize(window, 243, 119);
    self->Window = window;
    SetMainWindow(window);
    AddDisposal(window, [self] { delete self; });
    AddDialogFrame(window);
    RemoveMinMaxBoxes(window);

    self->UninstallButton = NewButton(window, "Uninstall");
    SetPosition(self->UninstallButton, 4, 60);
    SetSize(self->UninstallButton, 233, 0);
    SetFont(self->UninstallButton, ControlFont(0));

    self->ExitButton = NewButton(window, "Exit");
    SetPosition(self->ExitButton, 4, 90);
    SetSize(self->ExitButton, 233, 0);
    SetFont(self->ExitButton, ControlFont(0));

    self->InfoBox = NewEditBox(window, eoNoHScroll | eoNoVScroll | eoMultiline | eoReadonly);
    SetPosition(self->InfoBox, 4, 6);
    SetSize(self->InfoBox, 233, 47);
    RemoveBorder(self->InfoBox);
    SetFont(self->InfoBox, ControlFont(700));
    CenterText(self->InfoBox);
    SetText(self->InfoBox, kInfoText);
    MakeTransparent(self->InfoBox);

    OnClick(self->UninstallButton, [self](Control* sender) { self->OnUninstallClick(sender); });
    OnClick(self->ExitButton, [self](Control* sender) { self->OnExitClick(sender); });
    OnCloseQuery(window, [self] { return self->OnCloseQuery(); });

    CenterOnScreen(window);
    FixSize(window);
    ClearBigIcon(window);
}

MainForm::Run::Run(toolkit::Control* window) : sessionEnd(window, kSessionEndReason) {}

void MainForm::OnExitClick(toolkit::Control* /*sender*/) {
    if (MadeDuringARun(toolkit::WhenMade())) closeKept_ = true;
    else toolkit::PostCloseRequest(Window);
}

bool MainForm::OnCloseQuery() {
    if (!MadeDuringARun(toolkit::WhenMade())) return true;
    closeKept_ = true;
    return false;
}

// A request is judged by when it was made, not by when it is handled: the
// box's loop may take one long after the box showed, behind a menu the user
// lingered in or a long queue.
bool MainForm::MadeDuringARun(std::uint32_t made) const {
    return run_ || (boxesShown_ > 0 && toolkit::NoLaterThan(made, newestBoxShownAt_));
}

void MainForm::OnUninstallClick(toolkit::Control* /*sender*/) {
    if (MadeDuringARun(toolkit::WhenMade())) {
        // Another program's click starts nothing mid-run; one the user made
        // runs after this run.
        if (!toolkit::ClickWasSent()) KeepClick();
        return;
    }
    RunUninstall();
}

void MainForm::KeepClick() {
    if (run_) {
        clickKept_ = true;
        return;
    }
    // The box is up: the second run starts once it can be read.
    toolkit::CallWhenDrawn(Window, [this] {
        if (run_) clickKept_ = true;
        else RunUninstall();
    });
}

void MainForm::RunUninstall() {
    run_.emplace(Window);
    struct EndsRun {  // also when an error leaves the handler
        std::optional<Run>& run;
        ~EndsRun() { run.reset(); }
    } endsRun{run_};
    const std::string text = Uninstall();
    ++boxesShown_;
    toolkit::ShowMessage(text, [this](std::uint32_t shownAt) { EndRun(shownAt); });
    --boxesShown_;
    // Every result has been read: a close request kept till now goes ahead.
    if (closeKept_ && boxesShown_ == 0) {
        closeKept_ = false;
        toolkit::PostCloseRequest(Window);
    }
}

// The run is over once its result is on the screen.
void MainForm::EndRun(std::uint32_t boxShownAt) {
    run_.reset();
    newestBoxShownAt_ = boxShownAt;
    if (clickKept_) {
        clickKept_ = false;
        KeepClick();
    }
}

std::string MainForm::Uninstall() {
    std::string appData;
    GetAppDataFolder(Application ? Application->Handle() : nullptr, appData);

    platform::CodePageText caption;
    ReadCatalogSetting("title", caption.bytes);
    caption.bytes += " - Trovamix";

    // A base that is not a plain absolute path would aim the removal at
    // whatever the current drive or folder happens to be.
    std::string base;
    if (!SafeBaseFolder(appData, base)) return kNoDataFolderText;
    const std::string folder = pathshape::Join(base, kDataFolderName);
    const std::unique_ptr<platform::Turn> turn = platform::TakeTurn(kTurnName, kTurnWaitMs);
    CloseCatalog(caption);
    return ResultText(folder, RemoveFolderTree(folder));
}

void MainForm::ReadCatalogSetting(const std::string& key, std::string& result) {
    std::string path = platform::ExecutablePath();
    if (path.empty()) throw EInOutError(platform::kErrorFilenameTooLong);
    const std::size_t separator = path.find_last_of("\\:");
    path.erase(separator == std::string::npos ? 0 : separator + 1);
    path += "data\\catalog.ini";
    SettingsScanner scanner(key, result);
    const unsigned error = platform::ReadFileInPieces(
        path, [&scanner](const char* bytes, std::size_t size) { return scanner.Feed(bytes, size); });
    if (error) throw EInOutError(error);
}

RemovalReport MainForm::RemoveFolderTree(const std::string& path) { return RemoveTree(path); }
