/*
 * Looks for a folder's path in one source after another, with empty text as the sign that a source
 * had no answer. The first source that gives text ends the search; text still empty at the end
 * means that none of them knew the folder.
 */
#include "AppDataPath.h"

#include "platform/Registry.h"

namespace {

const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string ReadShellFoldersValue(platform::RootKey root, const std::string& valueName) {
    TRegistry registry;
    registry.SetRootKey(root);
    if (!registry.OpenKey(kShellFoldersKey) || !registry.ValueExists(valueName)) return {};
    // Written by hand as "%USERPROFILE%\...", it names no folder unexpanded.
    return registry.ReadExpandedString(valueName);
}

}  // namespace

void GetShellFolder(platform::WindowHandle owner, int folderId, std::string& result) {
    // Cleared first, so that text left over from the caller cannot pass for an answer and stop the
    // fallback.
    result.clear();
    if (folderId == kCsidlAppData) result = platform::AppDataFolderFromShell(owner);
}

void GetShellFolderWithFallback(platform::WindowHandle owner, int folderId, const std::string& valueName,
                                std::string& result) {
    GetShellFolder(owner, folderId, result);
    if (result.empty()) result = ReadShellFoldersValue(platform::RootKey::CurrentUser, valueName);
    if (result.empty()) result = ReadShellFoldersValue(platform::RootKey::LocalMachine, valueName);
}

void GetAppDataFolder(platform::WindowHandle owner, std::string& result) {
    GetShellFolderWithFallback(owner, kCsidlAppData, "AppData", result);
}
