#include "AppDataPath.h"

#include "platform/Platform.h"
#include "platform/Registry.h"
#include "platform/Toolkit.h"

#include <cstring>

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

void GetShellFolder(int folderId, std::string& result) {
    result.clear();
    platform::ItemList list = nullptr;
    const platform::WindowHandle owner = Application ? Application->Handle() : nullptr;
    if (!platform::ShellFolderLocation(owner, folderId, list)) return;
    ItemListHolder holder(list);
    char buffer[260];
    if (!platform::ShellPathFromItemList(list, buffer)) return;
    const void* zero = std::memchr(buffer, 0, sizeof buffer);
    if (zero) result.assign(buffer, static_cast<std::size_t>(static_cast<const char*>(zero) - buffer));
}

void GetShellFolderWithFallback(int folderId, const std::string& valueName, std::string& result) {
    GetShellFolder(folderId, result);
    if (result.empty()) result = ReadShellFoldersValue(platform::RootKey::CurrentUser, valueName);
    if (result.empty()) result = ReadShellFoldersValue(platform::RootKey::LocalMachine, valueName);
}

void GetAppDataFolder(std::string& result) { GetShellFolderWithFallback(platform::kCsidlAppData, "AppData", result); }
