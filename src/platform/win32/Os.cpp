// Platform operations over kernel32, advapi32, shell32 and user32. Every file
// and registry call goes through the W functions; texts cross over as WTF-8,
// and every path the system is given is made by SystemPath.
#include "platform/Platform.h"

#include "common/PathShape.h"
#include "platform/win32/LookUp.h"
#include "platform/win32/Owned.h"
#include "platform/win32/RegistryValue.h"
#include "platform/win32/SystemPath.h"
#include "platform/win32/Wtf8.h"

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <vector>

namespace platform {

static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND && kErrorPathNotFound == ERROR_PATH_NOT_FOUND &&
                  kErrorAccessDenied == ERROR_ACCESS_DENIED && kErrorSharingViolation == ERROR_SHARING_VIOLATION &&
                  kErrorLockViolation == ERROR_LOCK_VIOLATION && kErrorDirNotEmpty == ERROR_DIR_NOT_EMPTY &&
                  kErrorFilenameTooLong == ERROR_FILENAME_EXCED_RANGE &&
                  kErrorNotAReparsePoint == ERROR_NOT_A_REPARSE_POINT,
              "error numbers");
static_assert(win32::kRegSz == REG_SZ && win32::kRegExpandSz == REG_EXPAND_SZ, "registry string types");

namespace {

// ---- The kinds of handle held here, each with the system's "no handle" ----

struct File {
    using Handle = HANDLE;
    static Handle None() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) { CloseHandle(handle); }
};

struct Search {
    using Handle = HANDLE;
    static Handle None() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) { FindClose(handle); }
};

struct Process {
    using Handle = HANDLE;
    static Handle None() { return nullptr; }
    static void Close(Handle handle) { CloseHandle(handle); }
};

// A named object of the session: closed, it is let go.
struct Mutex {
    using Handle = HANDLE;
    static Handle None() { return nullptr; }
    static void Close(Handle handle) { CloseHandle(handle); }
};

struct Key {
    using Handle = HKEY;
    static Handle None() { return nullptr; }
    static void Close(Handle handle) { RegCloseKey(handle); }
};

// Freed with the shell's allocator; when it cannot be had, the list is not.
struct ItemList {
    using Handle = LPITEMIDLIST;
    static Handle None() { return nullptr; }
    static void Close(Handle handle) {
        IMalloc* allocator = nullptr;
        const auto getMalloc = win32::Shell().getMalloc;
        if (!getMalloc || getMalloc(&allocator) != S_OK || !allocator) return;
        allocator->Free(handle);
        allocator->Release();
    }
};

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
    const Owned<File> handle(CreateFileW(path.data(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    return handle && GetFileInformationByHandle(handle.Get(), &info) ? info.dwFileAttributes
                                                                      : INVALID_FILE_ATTRIBUTES;
}

bool IsMarkedLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Why a search ended: the folder's end, or nothing there to list, is none.
unsigned SearchError() {
    const DWORD error = GetLastError();
    return error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND ? 0 : error;
}

unsigned Outcome(BOOL done) { return done ? 0 : GetLastError(); }

HANDLE FirstEntry(const wtf8::SystemText& pattern, WIN32_FIND_DATAW& data) {
    HANDLE search = FindFirstFileExW(pattern.data(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    // Systems before Windows 7 know neither the basic level nor the large fetch.
    if (search == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
        search = FindFirstFileExW(pattern.data(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
    return search;
}

// A wait's answer for its handle: signalled (a mutex: now held, even if
// abandoned by a thread that ended).
bool Signalled(DWORD result) { return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0; }

// Waits for the handle (or, with none, the time) while answering what other
// threads send to this thread's windows; posted messages stay queued. True
// when the handle was signalled. Once the time is up it returns, however
// many messages keep arriving.
bool WaitAnswering(HANDLE handle, DWORD timeoutMs) {
    const DWORD count = handle ? 1 : 0;
    const DWORD start = GetTickCount();
    MSG message;
    for (DWORD left = timeoutMs;;) {
        // Answers what is already waiting, so that the wait below wakes only for new ones.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const DWORD result = MsgWaitForMultipleObjects(count, &handle, FALSE, left, QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + count) return handle && Signalled(result);
        if (left == 0) break;
        const DWORD spent = GetTickCount() - start;
        left = spent < timeoutMs ? timeoutMs - spent : 0;
    }
    // Time is up with a message still come in: it is answered, and the
    // handle asked once more.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    return handle && Signalled(WaitForSingleObject(handle, 0));
}

// The window is still there, and still that program's: a window handle may
// be used again once its window has gone.
bool StillThere(HWND window, DWORD processId) {
    DWORD now = 0;
    return IsWindow(window) && GetWindowThreadProcessId(window, &now) && now == processId;
}

// Windows refuses to delete a name that is already pending deletion with
// ERROR_ACCESS_DENIED, telling the two apart only by the status underneath.
bool DeletePending() {
    const auto lastStatus = win32::NewerCalls().rtlGetLastNtStatus;
    const LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);
    return lastStatus && lastStatus() == kStatusDeletePending;
}

// Already deleted, when only another program's handle keeps the name.
unsigned DeletionOutcome(BOOL done) {
    const unsigned error = Outcome(done);
    return error == ERROR_ACCESS_DENIED && DeletePending() ? 0 : error;
}

class Win32NamedLock : public NamedLock {
public:
    explicit Win32NamedLock(HANDLE mutex) : mutex_(mutex) {}
    ~Win32NamedLock() override { ReleaseMutex(mutex_.Get()); }

private:
    Owned<Mutex> mutex_;
};

class Win32RegistryKey : public RegistryKey {
public:
    explicit Win32RegistryKey(HKEY key) : key_(key) {}

    bool HasValue(const std::string& name) override {
        DWORD type = 0;
        DWORD size = 0;
        return RegQueryValueExW(key_.Get(), wtf8::ToSystem(name).data(), nullptr, &type, nullptr, &size) ==
               ERROR_SUCCESS;
    }

    RegistryString ReadString(const std::string& name) override {
        const wtf8::SystemText wideName = wtf8::ToSystem(name);
        return win32::ReadStringValue([this, &wideName](std::uint32_t& type, std::uint8_t* data, std::uint32_t& size) {
            DWORD valueType = 0;
            DWORD valueSize = size;
            const LONG result = RegQueryValueExW(key_.Get(), wideName.data(), nullptr, &valueType, data, &valueSize);
            type = valueType;
            size = valueSize;
            return result == ERROR_SUCCESS;
        });
    }

private:
    Owned<Key> key_;
};

}  // namespace

std::string ExecutablePath() {
    // The longest path the system has.
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) return {};
    return wtf8::FromWide(buffer.data(), length);
}

unsigned ReadFileInPieces(const std::string& path, const TakeBytes& take) {
    Owned<File> file(CreateFileW(win32::SystemPath(path).data(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    const DWORD kPiece = 64 * 1024;
    std::vector<char> buffer(kPiece);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer.data(), kPiece, &got, nullptr)) return GetLastError();
        if (got == 0 || !take(buffer.data(), got)) break;
    }
    return Outcome(CloseHandle(file.Release()));
}

unsigned ListFolder(const std::string& folder, const TakeEntry& take) {
    const wtf8::SystemText pattern = win32::SystemPath(pathshape::Join(folder, "*"));
    WIN32_FIND_DATAW data;
    const Owned<Search> search(FirstEntry(pattern, data));
    if (!search) return SearchError();
    do {
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        FolderEntry entry;
        entry.name = Text(name);
        entry.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        take(entry);
    } while (FindNextFileW(search.Get(), &data));
    return SearchError();
}

unsigned DeleteFileAt(const std::string& path) { return DeletionOutcome(DeleteFileW(win32::SystemPath(path).data())); }

unsigned RemoveEmptyFolder(const std::string& path) {
    return DeletionOutcome(RemoveDirectoryW(win32::SystemPath(path).data()));
}

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::SystemPath(path).data());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool IsReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::SystemPath(path).data());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool IsLink(const std::string& path) {
    const wtf8::SystemText systemPath = win32::SystemPath(path);
    // Wine shows a Unix link's mark only to a query by path (without a
    // trailing separator), never through a handle, so both are asked.
    return IsMarkedLink(OwnAttributes(systemPath)) || IsMarkedLink(GetFileAttributesW(systemPath.data()));
}

unsigned RemoveLink(const std::string& path) {
    const wtf8::SystemText systemPath = win32::SystemPath(path);
    const DWORD attributes = OwnAttributes(systemPath);
    // Wine's handle on a Unix link is its target's, and its removal of such a
    // link removes an empty target instead: it stops here.
    if (!IsMarkedLink(attributes)) return ERROR_NOT_A_REPARSE_POINT;
    return Outcome(attributes & FILE_ATTRIBUTE_DIRECTORY ? RemoveDirectoryW(systemPath.data())
                                                         : DeleteFileW(systemPath.data()));
}

std::string ErrorText(unsigned error) {
    wchar_t buffer[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                                  512, nullptr);
    while (length && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' || buffer[length - 1] == L' '))
        --length;
    return wtf8::FromWide(buffer, length);
}

std::unique_ptr<RegistryKey> OpenRegistryKey(RootKey root, const std::string& path) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root == RootKey::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
                      wtf8::ToSystem(path).data(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return nullptr;
    return std::unique_ptr<RegistryKey>(new Win32RegistryKey(opened));
}

std::string ExpandVariables(const std::string& text) {
    const wtf8::SystemText wide = wtf8::ToSystem(text);
    std::vector<wchar_t> buffer(wide.size() + 1);
    for (;;) {
        const DWORD needed = ExpandEnvironmentStringsW(wide.data(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (needed == 0) return text;
        if (needed <= buffer.size()) return wtf8::FromWide(buffer.data(), LengthBeforeZero(buffer.data(), needed));
        buffer.resize(needed);
    }
}

std::string AppDataFolderFromShell(WindowHandle owner) {
    const win32::ShellCalls& shell = win32::Shell();
    if (!shell.getSpecialFolderLocation || !shell.getPathFromIdList) return {};
    Owned<ItemList> list;
    if (shell.getSpecialFolderLocation(static_cast<HWND>(owner), CSIDL_APPDATA, list.Receive()) != S_OK) return {};
    wchar_t buffer[MAX_PATH];
    if (!shell.getPathFromIdList(list.Get(), buffer)) return {};
    // A buffer with no zero holds no whole path.
    const std::size_t length = LengthBeforeZero(buffer, MAX_PATH);
    return length < MAX_PATH ? wtf8::FromWide(buffer, length) : std::string();
}

// The one A call: the caption is in the catalog's code page, as it set it.
// The system reads a text only up to its first zero, so one that holds a
// zero would name another window: a caption no window can have.
WindowHandle FindTopWindow(const std::string& className, const CodePageText& caption) {
    if (className.find('\0') != std::string::npos || caption.bytes.find('\0') != std::string::npos) return nullptr;
    return FindWindowA(className.c_str(), caption.bytes.c_str());
}

CloseOutcome CloseWindowAndWait(WindowHandle window, unsigned timeoutMs) {
    const HWND handle = static_cast<HWND>(window);
    // Taken before the request: once the window has gone, nothing leads to
    // its process. Our own process is never waited for.
    DWORD id = 0;
    GetWindowThreadProcessId(handle, &id);
    const Owned<Process> process(id && id != GetCurrentProcessId() ? OpenProcess(SYNCHRONIZE, FALSE, id) : nullptr);
    const DWORD start = GetTickCount();
    DWORD_PTR result = 0;
    // A window that hangs, or answers too late, is still running.
    if (!SendMessageTimeoutW(handle, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result) && StillThere(handle, id))
        return CloseOutcome::StillRunning;
    const DWORD spent = GetTickCount() - start;
    if (process)
        return WaitAnswering(process.Get(), spent < timeoutMs ? timeoutMs - spent : 0) ? CloseOutcome::Ended
                                                                                       : CloseOutcome::StillRunning;
    // A program that may not be waited for tells only by its window.
    return StillThere(handle, id) ? CloseOutcome::StillRunning : CloseOutcome::Ended;
}

void LeaveTheCurrentFolder() {
    std::vector<wchar_t> folder(MAX_PATH + 1);
    const UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length && length < folder.size()) SetCurrentDirectoryW(folder.data());
}

std::uint32_t TickCount() { return GetTickCount(); }

void Pause(unsigned ms) { WaitAnswering(nullptr, ms); }

std::unique_ptr<NamedLock> TakeNamedLock(const std::string& name, unsigned timeoutMs) {
    // The session's namespace: the copies of one user's logon, not other users'.
    Owned<Mutex> mutex(CreateMutexW(nullptr, FALSE, wtf8::ToSystem("Local\\" + name).data()));
    if (!mutex || !WaitAnswering(mutex.Get(), timeoutMs)) return nullptr;
    return std::unique_ptr<NamedLock>(new Win32NamedLock(mutex.Release()));
}

}  // namespace platform
