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
// end: a catalog lets go of its files only then. Whether it still runs once
// that time is over: what it saves as it closes may bring data back.
CatalogAfterRemoval CloseCatalog(const platform::CodePageText& caption) {
    const platform::WindowHandle catalog = platform::FindTopWindow("TFORM1", caption);
    if (catalog && platform::CloseWindowAndWait(catalog, kCloseRequestTimeoutMs) ==
                       platform::CloseOutcome::StillRunning)
        return CatalogAfterRemoval::StillRunning;
    return CatalogAfterRemoval::NotRunning;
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
    // The window owns the record: no reference to it outlives the window.
    AddDisposal(window, [self] {
        if (Form1 == self) Form1 = nullptr;
        delete self;
    });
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

MainForm::Uninstalling::Uninstalling(toolkit::Control* window) : sessionEnd(window, kSessionEndReason) {}

void MainForm::OnExitClick(toolkit::Control* /*sender*/) {
    if (MadeBeforeTheResultShowed(toolkit::WhenMade())) closeKept_ = true;
    else toolkit::PostCloseRequest(Window);
}

bool MainForm::OnCloseQuery() {
    if (!MadeBeforeTheResultShowed(toolkit::WhenMade())) return true;
    closeKept_ = true;
    return false;
}

// A request is judged by when it was made, not by when it is handled: the
// box's loop may take one long after the box showed, behind a menu the user
// lingered in or a long queue.
bool MainForm::MadeBeforeTheResultShowed(std::uint32_t made) const {
    return uninstalling_ || (boxesShown_ > 0 && toolkit::NoLaterThan(made, newestBoxShownAt_));
}

// One click's way: the click is judged by when it was made; made during an
// uninstall it is kept (KeepClick), else it starts one (UninstallAndReport).
// That uninstall is over once its result box is on the screen
// (ResultShown); a click kept till then runs once the box has been drawn,
// and a close kept runs once every box has been dismissed.
void MainForm::OnUninstallClick(toolkit::Control* /*sender*/) {
    if (MadeBeforeTheResultShowed(toolkit::WhenMade())) {
        // Another program's click starts nothing then; one the user made
        // runs after this uninstall.
        if (!toolkit::ClickWasSent()) KeepClick();
        return;
    }
    UninstallAndReport();
}

void MainForm::KeepClick() {
    if (uninstalling_) {
        clickKept_ = true;
        return;
    }
    // The box is up: the second uninstall starts once it can be read.
    toolkit::CallWhenDrawn(Window, [this] {
        if (uninstalling_) clickKept_ = true;
        else UninstallAndReport();
    });
}

void MainForm::UninstallAndReport() {
    uninstalling_.emplace(Window);
    struct EndsIt {  // also when an error leaves the handler
        std::optional<Uninstalling>& uninstalling;
        ~EndsIt() { uninstalling.reset(); }
    } endsIt{uninstalling_};
    const std::string text = Uninstall();
    ++boxesShown_;
    toolkit::ShowMessage(text, [this](std::uint32_t shownAt) { ResultShown(shownAt); });
    --boxesShown_;
    // Every result has been read: a close request kept till now goes ahead.
    if (closeKept_ && boxesShown_ == 0) {
        closeKept_ = false;
        toolkit::PostCloseRequest(Window);
    }
}

// The uninstall is over once its result is on the screen.
void MainForm::ResultShown(std::uint32_t boxShownAt) {
    uninstalling_.reset();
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
    const CatalogAfterRemoval catalog = CloseCatalog(caption);
    // The program's own current folder (a catalog may start it in one of its
    // own) would keep the folder it lies in.
    platform::LeaveTheCurrentFolder();
    return ResultText(folder, RemoveFolderTree(folder), catalog);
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
