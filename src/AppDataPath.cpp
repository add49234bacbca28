#include "AppDataPath.h"

#include "common/Registry.h"

namespace {

const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Frees the shell's item list on every way out, an error included.
class ItemListHolder {
public:
    explicit ItemListHolder(platform::ItemList list) : list_(list) {}
    ItemListHolder(const ItemListHolder&) = delete;
    ItemListHolder& operator=(const ItemListHolder&) = delete;
    ~ItemListHolder() { platform::ShellFreeItemList(list_); }

private:
    platform::ItemList list_;
};

std::string ReadShellFoldersValue(platform::RootKey root, const std::string& valueName) {
    TRegistry registry(platform::kKeyRead);
    registry.SetRootKey(root);
    if (registry.OpenKey(kShellFoldersKey) && registry.ValueExists(valueName)) return registry.ReadString(valueName);
    return {};
}

}  // namespace

void GetShellFolder(platform::WindowHandle owner, int folderId, std::string& result) {
    result.clear();
    platform::ItemList list = nullptr;
    if (!platform::ShellFolderLocation(owner, folderId, list)) return;
    ItemListHolder holder(list);
    std::string path;
    if (platform::ShellPathFromItemList(list, path)) result = path;
}

void GetShellFolderWithFallback(platform::WindowHandle owner, int folderId, const std::string& valueName,
                                std::string& result) {
    GetShellFolder(owner, folderId, result);
    if (result.empty()) result = ReadShellFoldersValue(platform::RootKey::CurrentUser, valueName);
    if (result.empty()) result = ReadShellFoldersValue(platform::RootKey::LocalMachine, valueName);
}

void GetAppDataFolder(platform::WindowHandle owner, std::string& result) {
    GetShellFolderWithFallback(owner, platform::kCsidlAppData, "AppData", result);
}
