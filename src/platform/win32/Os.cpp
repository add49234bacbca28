// Platform operations over kernel32, advapi32, shell32 and user32. Every file
// and registry call goes through the W functions; texts cross over as WTF-8.
#include "platform/Platform.h"

#include "platform/win32/Wtf8.h"

#include <windows.h>
#include <shlobj.h>

namespace platform {

// The values the units share with the fake are the system's own.
static_assert(faReadOnly == FILE_ATTRIBUTE_READONLY && faHidden == FILE_ATTRIBUTE_HIDDEN &&
                  faSysFile == FILE_ATTRIBUTE_SYSTEM && faDirectory == FILE_ATTRIBUTE_DIRECTORY &&
                  faArchive == FILE_ATTRIBUTE_ARCHIVE && faReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT,
              "attribute bits");
static_assert(faVolumeID == 0x08, "volume label bit of the run-time's search mask");
static_assert(kKeyRead == KEY_READ, "registry read access");
static_assert(kRegSz == REG_SZ && kRegExpandSz == REG_EXPAND_SZ, "registry string types");
static_assert(kCsidlAppData == CSIDL_APPDATA, "application-data folder id");
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND && kErrorPathNotFound == ERROR_PATH_NOT_FOUND &&
                  kErrorAccessDenied == ERROR_ACCESS_DENIED && kErrorSharingViolation == ERROR_SHARING_VIOLATION &&
                  kErrorLockViolation == ERROR_LOCK_VIOLATION && kErrorDirNotEmpty == ERROR_DIR_NOT_EMPTY &&
                  kErrorNotAReparsePoint == ERROR_NOT_A_REPARSE_POINT,
              "error numbers");

namespace {

HANDLE AsHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

wtf8::SystemText Wide(const std::string& text) { return wtf8::ToSystem(text); }

std::string Text(const wchar_t* text) { return wtf8::FromWide(text, wcslen(text)); }

// A text's length in a buffer: up to its first zero, or all of it.
std::size_t LengthBeforeZero(const wchar_t* buffer, std::size_t size) {
    std::size_t length = 0;
    while (length < size && buffer[length]) ++length;
    return length;
}

// The attributes of the entry itself, read through a handle opened on it: on
// Windows a link's handle answers for the link, not its target.
DWORD OwnAttributes(const wtf8::SystemText& path) {
    HANDLE handle = CreateFileW(path.data(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD attributes = GetFileInformationByHandle(handle, &info) ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
    CloseHandle(handle);
    return attributes;
}

bool IsMarkedLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void CopyEntry(const WIN32_FIND_DATAW& data, SearchEntry& entry) {
    entry.name = Text(data.cFileName);
    entry.attributes = data.dwFileAttributes;
}

// A search's end: the folder's end, or nothing there to list, is no error.
unsigned SearchError() {
    const DWORD error = GetLastError();
    return error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND ? 0 : error;
}

unsigned Outcome(BOOL done) { return done ? 0 : GetLastError(); }

// Waits for the handle (or, with none, the time) while answering what other
// threads send to this thread's windows; posted messages stay queued.
bool WaitAnswering(HANDLE handle, DWORD timeoutMs) {
    const DWORD count = handle ? 1 : 0;
    const DWORD start = GetTickCount();
    for (;;) {
        // Answers what is already waiting, so that the wait below wakes only for new ones.
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const DWORD spent = GetTickCount() - start;
        const DWORD result = MsgWaitForMultipleObjects(count, &handle, FALSE, spent < timeoutMs ? timeoutMs - spent : 0,
                                                       QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + count) return handle && result == WAIT_OBJECT_0;
    }
}

}  // namespace

bool ExecutablePath(std::string& path) {
    // The longest path the system has.
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) return false;
    path = wtf8::FromWide(buffer.data(), length);
    return true;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

unsigned ReadOnlyFile::Open(const std::string& path) {
    HANDLE handle = CreateFileW(Wide(path).data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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
    const wtf8::SystemText widePattern = Wide(pattern);
    WIN32_FIND_DATAW data;
    HANDLE handle = FindFirstFileExW(widePattern.data(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    // Systems before Windows 7 know neither the basic level nor the large fetch.
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
        handle = FindFirstFileExW(widePattern.data(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = SearchError();
        return false;
    }
    error_ = 0;
    handle_ = FromHandle(handle);
    if (PassesAttributeMask(data.dwFileAttributes, mask_)) {
        CopyEntry(data, entry);
        return true;
    }
    return Next(entry);
}

bool DirectorySearch::Next(SearchEntry& entry) {
    if (handle_ == -1) return false;
    WIN32_FIND_DATAW data;
    while (FindNextFileW(AsHandle(handle_), &data)) {
        if (PassesAttributeMask(data.dwFileAttributes, mask_)) {
            CopyEntry(data, entry);
            return true;
        }
    }
    error_ = SearchError();
    return false;
}

void DirectorySearch::Close() {
    if (handle_ != -1) FindClose(AsHandle(handle_));
    handle_ = -1;
}

unsigned DeleteFileAt(const std::string& path) { return Outcome(DeleteFileW(Wide(path).data())); }

unsigned RemoveEmptyFolder(const std::string& path) { return Outcome(RemoveDirectoryW(Wide(path).data())); }

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).data());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool IsLink(const std::string& path) {
    const wtf8::SystemText widePath = Wide(path);
    // Wine shows a Unix link's mark only to a query by path (without a
    // trailing separator), never through a handle, so both are asked.
    return IsMarkedLink(OwnAttributes(widePath)) || IsMarkedLink(GetFileAttributesW(widePath.data()));
}

unsigned RemoveLink(const std::string& path) {
    const wtf8::SystemText widePath = Wide(path);
    const DWORD attributes = OwnAttributes(widePath);
    // Wine's handle on a Unix link is its target's, and its removal of such a
    // link removes an empty target instead: it stops here.
    if (!IsMarkedLink(attributes)) return ERROR_NOT_A_REPARSE_POINT;
    return Outcome(attributes & FILE_ATTRIBUTE_DIRECTORY ? RemoveDirectoryW(widePath.data())
                                                         : DeleteFileW(widePath.data()));
}

std::string ErrorText(unsigned error) {
    wchar_t buffer[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                                  512, nullptr);
    while (length && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' || buffer[length - 1] == L' '))
        --length;
    return wtf8::FromWide(buffer, length);
}

bool OpenRegistryKey(RootKey root, const std::string& path, std::uint32_t access, RegistryKey& key) {
    HKEY rootKey = root == RootKey::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(rootKey, Wide(path).data(), 0, access, &opened) != ERROR_SUCCESS) return false;
    key = reinterpret_cast<RegistryKey>(opened);
    return true;
}

bool QueryRegistryValue(RegistryKey key, const std::string& name, std::uint32_t& type, std::uint8_t* data,
                        std::uint32_t& size) {
    DWORD valueType = 0;
    DWORD valueSize = size;
    const LONG result =
        RegQueryValueExW(reinterpret_cast<HKEY>(key), Wide(name).data(), nullptr, &valueType, data, &valueSize);
    type = valueType;
    size = valueSize;
    return result == ERROR_SUCCESS;
}

std::string RegistryText(const std::uint8_t* data, std::size_t size) {
    std::vector<wchar_t> text(size / sizeof(wchar_t));
    if (!text.empty()) CopyMemory(text.data(), data, text.size() * sizeof(wchar_t));
    return wtf8::FromWide(text.data(), LengthBeforeZero(text.data(), text.size()));
}

void CloseRegistryKey(RegistryKey key) { RegCloseKey(reinterpret_cast<HKEY>(key)); }

bool ShellFolderLocation(WindowHandle owner, int folderId, ItemList& list) {
    LPITEMIDLIST items = nullptr;
    if (SHGetSpecialFolderLocation(static_cast<HWND>(owner), folderId, &items) != S_OK) return false;
    list = items;
    return true;
}

bool ShellPathFromItemList(ItemList list, std::string& path) {
    wchar_t buffer[MAX_PATH];
    if (!SHGetPathFromIDListW(static_cast<LPCITEMIDLIST>(list), buffer)) return false;
    const std::size_t length = LengthBeforeZero(buffer, MAX_PATH);
    // A buffer with no zero holds no whole path.
    path = length < MAX_PATH ? wtf8::FromWide(buffer, length) : std::string();
    return true;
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

bool SendCloseRequest(WindowHandle window, unsigned timeoutMs) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(static_cast<HWND>(window), WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result) != 0;
}

WindowProcess::~WindowProcess() {
    if (handle_) CloseHandle(AsHandle(handle_));
}

bool WindowProcess::Open(WindowHandle window) {
    DWORD id = 0;
    GetWindowThreadProcessId(static_cast<HWND>(window), &id);
    if (id == 0 || id == GetCurrentProcessId()) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return false;
    handle_ = FromHandle(process);
    return true;
}

bool WindowProcess::WaitForEnd(unsigned timeoutMs) { return handle_ && WaitAnswering(AsHandle(handle_), timeoutMs); }

std::uint32_t TickCount() { return GetTickCount(); }

void Pause(unsigned ms) { WaitAnswering(nullptr, ms); }

}  // namespace platform
