// Platform operations over kernel32, advapi32, shell32 and user32.
#include "platform/Platform.h"

#include <windows.h>
#include <shlobj.h>

namespace platform {

namespace {

HANDLE AsHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

void CopyEntry(const WIN32_FIND_DATAA& data, SearchEntry& entry) {
    entry.name = data.cFileName;
    entry.attributes = data.dwFileAttributes;
}

}  // namespace

bool ExecutablePath(std::string& path) {
    char buffer[261];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return false;
    path.assign(buffer, length);
    return true;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

unsigned ReadOnlyFile::Open(const std::string& path) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError();
    handle_ = FromHandle(handle);
    return 0;
}

unsigned ReadOnlyFile::Read(char* buffer, std::size_t size, std::size_t& got) {
    DWORD count = 0;
    got = 0;
    if (!ReadFile(AsHandle(handle_), buffer, static_cast<DWORD>(size), &count, nullptr)) return GetLastError();
    got = count;
    return 0;
}

unsigned ReadOnlyFile::Close() {
    HANDLE handle = AsHandle(handle_);
    handle_ = -1;
    return CloseHandle(handle) ? 0 : GetLastError();
}

bool DirectorySearch::First(const std::string& pattern, std::uint32_t mask, SearchEntry& entry) {
    Close();
    mask_ = mask;
    WIN32_FIND_DATAA data;
    HANDLE handle = FindFirstFileA(pattern.c_str(), &data);
    if (handle == INVALID_HANDLE_VALUE) return false;
    handle_ = FromHandle(handle);
    if (PassesAttributeMask(data.dwFileAttributes, mask_)) {
        CopyEntry(data, entry);
        return true;
    }
    return Next(entry);
}

bool DirectorySearch::Next(SearchEntry& entry) {
    if (handle_ == -1) return false;
    WIN32_FIND_DATAA data;
    while (FindNextFileA(AsHandle(handle_), &data)) {
        if (PassesAttributeMask(data.dwFileAttributes, mask_)) {
            CopyEntry(data, entry);
            return true;
        }
    }
    return false;
}

void DirectorySearch::Close() {
    if (handle_ != -1) FindClose(AsHandle(handle_));
    handle_ = -1;
}

bool DeleteFileAt(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool RemoveEmptyFolder(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool IsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool OpenRegistryKey(RootKey root, const std::string& path, std::uint32_t access, RegistryKey& key) {
    HKEY rootKey = root == RootKey::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(rootKey, path.c_str(), 0, access, &opened) != ERROR_SUCCESS) return false;
    key = reinterpret_cast<RegistryKey>(opened);
    return true;
}

bool QueryRegistryValue(RegistryKey key, const std::string& name, std::uint32_t& type, std::uint8_t* data,
                        std::uint32_t& size) {
    DWORD valueType = 0;
    DWORD valueSize = size;
    const LONG result =
        RegQueryValueExA(reinterpret_cast<HKEY>(key), name.c_str(), nullptr, &valueType, data, &valueSize);
    type = valueType;
    size = valueSize;
    return result == ERROR_SUCCESS;
}

void CloseRegistryKey(RegistryKey key) { RegCloseKey(reinterpret_cast<HKEY>(key)); }

bool ShellFolderLocation(WindowHandle owner, int folderId, ItemList& list) {
    LPITEMIDLIST items = nullptr;
    if (SHGetSpecialFolderLocation(static_cast<HWND>(owner), folderId, &items) != S_OK) return false;
    list = items;
    return true;
}

bool ShellPathFromItemList(ItemList list, char (&buffer)[260]) {
    return SHGetPathFromIDListA(static_cast<LPCITEMIDLIST>(list), buffer) != 0;
}

bool ShellFreeItemList(ItemList list) {
    IMalloc* allocator = nullptr;
    if (SHGetMalloc(&allocator) != S_OK || !allocator) return false;
    allocator->Free(list);
    allocator->Release();
    return true;
}

WindowHandle FindTopWindow(const std::string& className, const std::string& caption) {
    return FindWindowA(className.c_str(), caption.c_str());
}

void SendCloseRequest(WindowHandle window, unsigned timeoutMs) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(static_cast<HWND>(window), WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result);
}

}  // namespace platform
