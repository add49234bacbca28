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

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

MainForm* Form1 = nullptr;

namespace {

const char kInfoText[] = "\r\nTrovamix Uninstaller\r\n     ! For CD -  Users Only!\r\n";

toolkit::Font ControlFont(int weight) { return toolkit::Font{"MS Sans Serif", 8, weight}; }

// How long the catalog may take to answer the close request and then end.
const unsigned kCloseRequestTimeoutMs = 10000;
// One uninstall at a time among the user's copies of the program. Another
// copy's run ends within its own bounds; one still holding the lock after
// this is stuck, and the removal goes ahead without it.
const char kLockName[] = "Trovamix.Uninstall";
const unsigned kLockWaitMs = 60000;
// Shown by Windows while a run puts off the end of the user's session.
const char kSessionEndReason[] = "Removing Trovamix data";
// What follows the title in the catalog window's caption.
const char kCaptionEnding[] = " - Trovamix";
// The catalog's per-user folder, under the application-data folder.
const char kDataFolderName[] = "Trovamix";

// The catalog's main window, whatever its title.
const char kCatalogClass[] = "TFORM1";

// Whether a copy of the catalog runs now: what it saves as it closes may
// bring data back.
bool CatalogRuns(const platform::CodePageText& caption) {
    return !platform::FindTopWindows(kCatalogClass, caption).empty();
}

// Asks every copy of the catalog to close and gives their processes the rest
// of the time to end: a catalog lets go of its files only then. Whether one
// still runs once that time is over (one that stayed, or started again).
CatalogAfterRemoval CloseCatalog(const platform::CodePageText& caption) {
    const std::vector<platform::WindowHandle> copies = platform::FindTopWindows(kCatalogClass, caption);
    if (copies.empty()) return CatalogAfterRemoval::NotRunning;
    if (platform::CloseWindowsAndWait(copies, kCloseRequestTimeoutMs) == platform::CloseOutcome::StillRunning ||
        CatalogRuns(caption))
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

    OnClick(self->UninstallButton,
            [self](Control* sender, const Click& click) { self->OnUninstallClick(sender, click); });
    OnClick(self->ExitButton, [self](Control* sender, const Click& click) { self->OnExitClick(sender, click); });
    OnCloseQuery(window, [self](std::uint32_t madeAt) { return self->OnCloseQuery(madeAt); });

    CenterOnScreen(window);
    FixSize(window);
    ClearBigIcon(window);
}

void MainForm::OnExitClick(toolkit::Control* /*sender*/, const toolkit::Click& click) {
    CarryOut(run_.Take({RunEvent::ExitClicked, click.madeAt}));
}

bool MainForm::OnCloseQuery(std::uint32_t madeAt) {
    return run_.Take({RunEvent::CloseRequested, madeAt}) == RunDecision::CloseNow;
}

void MainForm::OnUninstallClick(toolkit::Control* /*sender*/, const toolkit::Click& click) {
    CarryOut(run_.Take({RunEvent::UninstallClicked, click.madeAt, click.maker}));
}

void MainForm::CarryOut(RunDecision decision) {
    switch (decision) {
    case RunDecision::StartUninstall: UninstallAndReport(); break;
    case RunDecision::StartOnceDrawn:
        toolkit::CallWhenDrawn(Window, [this] { CarryOut(run_.Take({RunEvent::Drawn})); });
        break;
    case RunDecision::CloseNow: toolkit::PostCloseRequest(Window); break;
    case RunDecision::KeepClose:
    case RunDecision::Nothing: break;
    }
}

void MainForm::UninstallAndReport() {
    // From the click until the result is on the screen: the wait cursor, and
    // the end of the user's session put off.
    std::optional<toolkit::Busy> busy(std::in_place, Window, kSessionEndReason);
    std::string text;
    try {
        text = Uninstall();
    } catch (...) {
        run_.Take({RunEvent::UninstallFailed});
        throw;
    }
    run_.Take({RunEvent::ResultReady});
    toolkit::ShowMessage(text, [this, &busy](std::uint32_t shownAt) {
        busy.reset();
        CarryOut(run_.Take({RunEvent::BoxOnScreen, shownAt}));
    });
    CarryOut(run_.Take({RunEvent::BoxDismissed}));
}

std::string MainForm::Uninstall() {
    std::string appData;
    GetAppDataFolder(Application ? Application->Handle() : nullptr, appData);

    // The title is read with room for the caption's ending: a long one is
    // then held once, never copied to make the caption.
    platform::CodePageText caption;
    ReadCatalogSetting("title", caption.bytes, sizeof kCaptionEnding - 1);
    caption.bytes += kCaptionEnding;

    // A base that is not a plain absolute path would aim the removal at
    // whatever the current drive or folder happens to be.
    std::string base;
    if (!SafeBaseFolder(appData, base)) return kNoDataFolderText;
    const std::string folder = pathshape::Join(base, kDataFolderName);
    const std::unique_ptr<platform::NamedLock> lock = platform::TakeNamedLock(kLockName, kLockWaitMs);
    CatalogAfterRemoval catalog = CloseCatalog(caption);
    // The program's own current folder (a catalog may start it in one of its
    // own) would keep the folder it lies in.
    platform::LeaveTheCurrentFolder();
    const RemovalReport stayed = RemoveFolderTree(folder);
    // A copy started meanwhile runs too.
    if (catalog == CatalogAfterRemoval::NotRunning && CatalogRuns(caption)) catalog = CatalogAfterRemoval::StillRunning;
    return ResultText(folder, stayed, catalog);
}

void MainForm::ReadCatalogSetting(const std::string& key, std::string& result, std::size_t room) {
    std::string path = platform::ExecutablePath();
    if (path.empty()) throw EInOutError(platform::kErrorFilenameTooLong);
    // The exe's folder, with its separator.
    path.erase(pathshape::FileNameAt(path));
    path += "data\\catalog.ini";
    SettingsScanner scanner(key, result, room);
    const unsigned error = platform::ReadFileInPieces(
        path, [&scanner](const char* bytes, std::size_t size) { return scanner.Feed(bytes, size); });
    if (error) throw EInOutError(error);
    scanner.Finish();
}

RemovalReport MainForm::RemoveFolderTree(const std::string& path) { return RemoveTree(path); }
