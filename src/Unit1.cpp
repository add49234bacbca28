#include "Unit1.h"

#include "AppDataPath.h"
#include "platform/Exceptions.h"
#include "platform/Platform.h"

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

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsAbsolutePath(const std::string& path) {
    if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && path[2] == '\\') return true;
    return path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
}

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
    std::string appData;
    GetAppDataFolder(appData);
    const std::string dataFolder = appData + "\\Trovamix\\";

    std::string caption;
    ReadCatalogSetting("title", caption);
    caption += " - Trovamix";

    // A relative or empty base would aim the removal at whatever the current
    // drive or folder happens to be.
    if (!IsAbsolutePath(appData)) {
        toolkit::ShowMessage(kNoDataFolderText);
        return;
    }

    if (platform::WindowHandle catalog = platform::FindTopWindow("TFORM1", caption))
        platform::SendCloseRequest(catalog, kCloseRequestTimeoutMs);

    // Walking a data folder that is a junction would empty its target.
    if (platform::IsLink(dataFolder))
        platform::RemoveEmptyFolder(dataFolder);
    else
        RemoveFolderTree(dataFolder);

    toolkit::ShowMessage(platform::FolderExists(dataFolder) ? IncompleteUninstallText(dataFolder) : kSuccessText);
}

namespace {

const std::size_t kReadBlock = std::size_t{64} * 1024;
const std::size_t kMaxSettingsPath = 259;
const unsigned kErrorFilenameTooLong = 206;

// Feeds the file's bytes through the line rules without keeping more of a
// line than the key's length, except the value of a matching entry.
class EntryScanner {
public:
    EntryScanner(const std::string& key, std::string& result) : prefix_(key + "="), result_(result) {}

    // False once the end-of-file mark has been met.
    bool Feed(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (atLineStart_) {
                if (c == '\x1A') return false;
                atLineStart_ = false;
            }
            if (pendingCr_) {
                pendingCr_ = false;
                if (c == '\n') {
                    EndLine();
                    continue;
                }
                // A lone CR ends nothing and is dropped.
            }
            if (c == '\r') {
                pendingCr_ = true;
            } else if (c == '\n') {
                EndLine();
            } else {
                Take(c);
            }
        }
        return true;
    }

private:
    void Take(char c) {
        if (inValue_) {
            result_.push_back(c);
        } else if (!mismatch_ && c == prefix_[matched_]) {
            if (++matched_ == prefix_.size()) {
                inValue_ = true;
                result_.clear();
            }
        } else {
            mismatch_ = true;
        }
    }

    void EndLine() {
        atLineStart_ = true;
        matched_ = 0;
        mismatch_ = false;
        inValue_ = false;
    }

    const std::string prefix_;
    std::string& result_;
    std::size_t matched_ = 0;
    bool mismatch_ = false;
    bool inValue_ = false;
    bool pendingCr_ = false;
    bool atLineStart_ = true;
};

}  // namespace

void MainForm::ReadCatalogSetting(const std::string& key, std::string& result) {
    std::string path;
    if (!platform::ExecutablePath(path)) throw EInOutError(kErrorFilenameTooLong);
    const std::size_t separator = path.find_last_of("\\:");
    path.erase(separator == std::string::npos ? 0 : separator + 1);
    path += "data\\catalog.ini";
    if (path.size() > kMaxSettingsPath) throw EInOutError(kErrorFilenameTooLong);

    platform::ReadOnlyFile file;
    if (unsigned error = file.Open(path)) throw EInOutError(error);
    EntryScanner scanner(key, result);
    std::unique_ptr<char[]> buffer(new char[kReadBlock]);
    for (;;) {
        std::size_t got = 0;
        if (unsigned error = file.Read(buffer.get(), kReadBlock, got)) throw EInOutError(error);
        if (got == 0 || !scanner.Feed(buffer.get(), got)) break;
    }
    if (unsigned error = file.Close()) throw EInOutError(error);
}

void MainForm::RemoveFolderTree(const std::string& path) {
    {
        platform::DirectorySearch search;
        platform::SearchEntry entry;
        bool found = search.First(path + "\\*.*", platform::faAnyFile, entry);
        while (found) {
            const std::string entryPath = path + "\\" + entry.name;
            if (!(entry.attributes & platform::faDirectory)) {
                platform::DeleteFileAt(entryPath);
            } else if (entry.name.find('.') != std::string::npos) {
                // Never entered nor removed; this also passes over "." and "..".
            } else if (entry.attributes & platform::faReparsePoint) {
                // A junction or link: remove the link, never what it points to.
                platform::RemoveEmptyFolder(entryPath);
            } else {
                RemoveFolderTree(entryPath);
            }
            found = search.Next(entry);
        }
    }
    platform::RemoveEmptyFolder(path);
}
