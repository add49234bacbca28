#include "Unit1.h"

#include "AppDataPath.h"
#include "FolderWalk.h"
#include "SafePath.h"
#include "SettingsScanner.h"
#include "common/Exceptions.h"
#include "common/PathShape.h"
#include "platform/Application.h"
#include "platform/Platform.h"

#include <algorithm>
#include <memory>

MainForm* Form1 = nullptr;

namespace {

// What the user is told after a run.
const char kSuccessText[] = "Trovamix has been successfully uninstall!";
const char kNoDataFolderText[] = "The Trovamix data folder could not be found, so nothing was removed.";

const char kTryAgain[] = "Close Trovamix and click Uninstall again, or delete the rest of that folder by hand.";
// Longer names lose their middle, so that the box stays readable.
const std::size_t kLongestName = 60;

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The name relative to the data folder; a long one loses its middle.
void AppendName(std::string& text, const std::string& name) {
    if (static_cast<std::size_t>(std::count_if(name.begin(), name.end(), StartsCharacter)) <= kLongestName) {
        text += name;
        return;
    }
    // Whole characters are kept at each end, an ellipsis between them.
    const std::size_t keepFront = (kLongestName - 1) / 2, keepBack = kLongestName - 1 - keepFront;
    std::size_t front = 0, back = name.size(), seen = 0;
    while (seen <= keepFront) seen += StartsCharacter(name[front++]);  // one byte into the first one cut
    for (seen = 0; seen < keepBack;) seen += StartsCharacter(name[--back]);
    text.append(name, 0, front - 1).append("\xE2\x80\xA6").append(name, back, std::string::npos);
}

// Each reason in words; one without them does not compile (-Wswitch).
// Null: the system's own words for the error.
const char* WordsFor(StayReason reason) {
    switch (reason) {
    case StayReason::ReadOnly: return "read-only";
    case StayReason::InUse: return "in use by another program";
    case StayReason::AccessDenied: return "access denied";
    case StayReason::FullStop: return "left in place, as its name holds a full stop";
    case StayReason::LinkKept: return "left in place, as removing it could touch what it points to";
    case StayReason::SystemError: return nullptr;
    }
    return nullptr;
}

void AppendReason(std::string& text, const StayedEntry& entry) {
    if (const char* words = WordsFor(entry.reason)) {
        text += words;
        return;
    }
    const std::string words = platform::ErrorText(entry.error);
    if (words.empty()) {
        text += "error " + std::to_string(entry.error);
    } else {
        text.append(words, 0, words.size() - (words.back() == '.'));
    }
}

// The data folder as the user reads it (the box adds a separator to it), and
// what stayed in it, named relative to it.
std::string IncompleteUninstallText(const std::string& dataFolder, const RemovalReport& stayed) {
    std::string text = "Trovamix could not be completely uninstalled.\r\n\r\nSome of its data is still in the folder\r\n";
    text += dataFolder;
    text += "\\\r\n\r\n";
    if (stayed.listed) {
        text += "What stayed:\r\n";
        for (std::size_t i = 0; i < stayed.listed; ++i) {
            const StayedEntry& entry = stayed.entries[i];
            // The folder itself is named as the user knows it.
            if (entry.path.empty()) text += "Trovamix";
            else AppendName(text, entry.path);
            if (entry.link) text += " (a link)";
            else if (entry.folder) text += '\\';
            text += ": ";
            AppendReason(text, entry);
            text += "\r\n";
        }
        if (stayed.causes > stayed.listed) {
            text += "and " + std::to_string(stayed.causes - stayed.listed) + " more\r\n";
        }
        text += "\r\n";
    }
    // Another try helps only with what another program held.
    if (!stayed.listed || stayed.Had(StayReason::InUse)) {
        text += kTryAgain;
    } else {
        text += "You can delete the rest of that folder by hand";
        text += stayed.Had(StayReason::AccessDenied) ? " (perhaps with an administrator's help)." : ".";
    }
    return text;
}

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

// Asks the catalog to close and gives its process the rest of the time to
// end: a catalog lets go of its files only then.
void CloseCatalog(const std::string& caption) {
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

void MainForm::OnExitClick(toolkit::Control* /*sender*/) {
    if (CloseMustWait()) run_.closeKept = true;
    else toolkit::PostCloseRequest(Window);
}

bool MainForm::OnCloseQuery() {
    if (!CloseMustWait()) return true;
    run_.closeKept = true;
    return false;
}

bool MainForm::CloseMustWait() const {
    if (run_.running) return true;
    // Queued before the box showed, it comes out of the queue only in the
    // box's own loop: the user has not seen the result yet.
    return run_.boxesShown > 0 && static_cast<std::int32_t>(toolkit::MessageTime() - run_.lastBoxAt) <= 0;
}

void MainForm::OnUninstallClick(toolkit::Control* /*sender*/) {
    // A click sent to the window while a run waits would start a second
    // run inside it.
    if (run_.running) return;
    ShowResult(Uninstall());
}

std::string MainForm::Uninstall() {
    struct Running {
        explicit Running(bool& flag) : flag(flag) { flag = true; }
        ~Running() { flag = false; }
        bool& flag;
    } running(run_.running);
    const toolkit::WaitCursor busy;
    const toolkit::SessionEndBlock sessionEnd(Window, kSessionEndReason);

    std::string appData;
    GetAppDataFolder(Application ? Application->Handle() : nullptr, appData);

    std::string caption;
    ReadCatalogSetting("title", caption);
    caption += " - Trovamix";

    // A base that is not a plain absolute path would aim the removal at
    // whatever the current drive or folder happens to be.
    std::string base;
    if (!SafeBaseFolder(appData, base)) return kNoDataFolderText;
    const std::string folder = pathshape::Join(base, "Trovamix");
    const std::unique_ptr<platform::Turn> turn = platform::TakeTurn(kTurnName, kTurnWaitMs);
    CloseCatalog(caption);
    const RemovalReport stayed = RemoveFolderTree(folder);
    return stayed.causes ? IncompleteUninstallText(folder, stayed) : kSuccessText;
}

void MainForm::ShowResult(const std::string& text) {
    ++run_.boxesShown;
    run_.lastBoxAt = platform::TickCount();
    toolkit::ShowMessage(text);
    --run_.boxesShown;
    // The user has read the result: a close request kept till now goes ahead.
    if (run_.closeKept) {
        run_.closeKept = false;
        toolkit::PostCloseRequest(Window);
    }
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
