#include "Unit1.h"

#include "AppDataPath.h"
#include "FolderWalk.h"
#include "LongPath.h"
#include "SettingsScanner.h"
#include "common/Exceptions.h"
#include "platform/Platform.h"

#include <cstdint>
#include <memory>

MainForm* Form1 = nullptr;

const char kSuccessText[] = "Trovamix has been successfully uninstall!";
const char kNoDataFolderText[] =
    "The Trovamix data folder could not be found, so nothing was removed.";

std::string IncompleteUninstallText(const std::string& dataFolder) {
    return "Trovamix could not be completely uninstalled.\r\n\r\nSome of its data is still in the folder\r\n" +
           dataFolder +
           "\r\n\r\nClose Trovamix and click Uninstall again, or delete the rest of that folder by hand.";
}

namespace {

const char kInfoText[] = "\r\nTrovamix Uninstaller\r\n     ! For CD -  Users Only!\r\n";

toolkit::Font ControlFont(int weight) { return toolkit::Font{"MS Sans Serif", 8, weight}; }

const std::size_t kReadBlock = std::size_t{64} * 1024;
const unsigned kErrorFilenameTooLong = 206;

// Asks the catalog to close and gives its process the rest of the time to
// end: a catalog lets go of its files only then.
void CloseCatalog(const std::string& caption) {
    const platform::WindowHandle catalog = platform::FindTopWindow("TFORM1", caption);
    if (!catalog) return;
    // Taken before the request: once the window has gone, nothing leads to it.
    platform::WindowProcess process;
    const bool held = process.Open(catalog);
    const std::uint32_t start = platform::TickCount();
    if (!platform::SendCloseRequest(catalog, kCloseRequestTimeoutMs) || !held) return;
    const std::uint32_t spent = platform::TickCount() - start;
    if (spent < kCloseRequestTimeoutMs) process.WaitForEnd(kCloseRequestTimeoutMs - spent);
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

    CenterOnScreen(window);
    FixSize(window);
    ClearBigIcon(window);
}

void MainForm::OnExitClick(toolkit::Control* /*sender*/) { toolkit::PostCloseRequest(Form1->Window); }

void MainForm::OnUninstallClick(toolkit::Control* /*sender*/) {
    std::string message;
    {
        const toolkit::WaitCursor busy;
        std::string appData;
        GetAppDataFolder(Application ? Application->Handle() : nullptr, appData);
        const std::string dataFolder = appData + "\\Trovamix\\";

        std::string caption;
        ReadCatalogSetting("title", caption);
        caption += " - Trovamix";

        // A base that is not a plain absolute path would aim the removal at
        // whatever the current drive or folder happens to be.
        std::string longBase;
        if (!ToLongPath(appData, longBase)) {
            message = kNoDataFolderText;
        } else {
            const std::string longFolder = JoinPath(longBase, "Trovamix");
            CloseCatalog(caption);
            RemoveFolderTree(longFolder);
            message = platform::FolderExists(longFolder) ? IncompleteUninstallText(dataFolder) : kSuccessText;
        }
    }
    toolkit::ShowMessage(message);
}

void MainForm::ReadCatalogSetting(const std::string& key, std::string& result) {
    std::string path;
    if (!platform::ExecutablePath(path)) throw EInOutError(kErrorFilenameTooLong);
    const std::size_t separator = path.find_last_of("\\:");
    path.erase(separator == std::string::npos ? 0 : separator + 1);
    path += "data\\catalog.ini";
    // The long form reaches a CD folder of any depth; a path it cannot take
    // is opened as it stands.
    std::string longPath;
    if (ToLongPath(path, longPath)) path = longPath;

    platform::ReadOnlyFile file;
    if (unsigned error = file.Open(path)) throw EInOutError(error);
    SettingsScanner scanner(key, result);
    std::unique_ptr<char[]> buffer(new char[kReadBlock]);
    for (;;) {
        std::size_t got = 0;
        if (unsigned error = file.Read(buffer.get(), kReadBlock, got)) throw EInOutError(error);
        if (got == 0 || !scanner.Feed(buffer.get(), got)) break;
    }
    if (unsigned error = file.Close()) throw EInOutError(error);
}

void MainForm::RemoveFolderTree(const std::string& path) { RemoveTree(path); }
