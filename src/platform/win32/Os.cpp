// Platform operations over kernel32, advapi32, shell32 and user32 (and, under
// Wine, ntdll, to delete a file only where it is). Every file and registry
// call goes through the W functions; texts cross over as WTF-8, and every
// path the system is given is made by SystemPath.
#include "platform/Platform.h"

#include "common/PathShape.h"
#include "platform/win32/LookUp.h"
#include "platform/win32/Owned.h"
#include "platform/win32/RegistryValue.h"
#include "platform/win32/SystemPath.h"
#include "platform/win32/Wtf8.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace platform {

static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND && kErrorPathNotFound == ERROR_PATH_NOT_FOUND &&
                  kErrorAccessDenied == ERROR_ACCESS_DENIED && kErrorSharingViolation == ERROR_SHARING_VIOLATION &&
                  kErrorLockViolation == ERROR_LOCK_VIOLATION && kErrorDirNotEmpty == ERROR_DIR_NOT_EMPTY &&
                  kErrorDirectory == ERROR_DIRECTORY && kErrorFilenameTooLong == ERROR_FILENAME_EXCED_RANGE &&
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

const LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);

// Windows refuses to delete a name that is already pending deletion with
// ERROR_ACCESS_DENIED, telling the two apart only by the status underneath.
bool DeletePending() {
    const auto lastStatus = win32::NewerCalls().rtlGetLastNtStatus;
    return lastStatus && lastStatus() == kStatusDeletePending;
}

// Already deleted, when only another program's handle keeps the name.
unsigned DeletionOutcome(BOOL done) {
    const unsigned error = Outcome(done);
    return error == ERROR_ACCESS_DENIED && DeletePending() ? 0 : error;
}

// ---- A file deleted only where it is ----------------------------------------------
// Under Wine a Unix symbolic link to a file looks like a plain file (no
// reparse mark, in a listing or through a handle opened on it), and
// deleting it deletes the file it points to, wherever that is. Only the name
// of what a handle has open tells: it is the target's. So there a file is
// deleted through a handle, and only when that name is the entry's own;
// where Windows runs, a link to a file is a reparse point that the listing
// shows and DeleteFileW removes by itself, so nothing is asked. The name is
// asked of ntdll: Wine's GetFinalPathNameByHandleW fails past MAX_PATH.

using SystemText = wtf8::SystemText;

const int kObjectNameInformation = 1;
const int kFileDispositionInformation = 13;

bool LinksToFilesLookLikeFiles() {
    const win32::NtCalls& nt = win32::Nt();
    return nt.wineGetVersion && nt.ntQueryObject && nt.ntSetInformationFile && nt.rtlNtStatusToDosError;
}

// The name of what the handle has open ("\\??\\C:\\..." under Wine); empty
// when the system cannot tell.
std::string ObjectNameOf(HANDLE handle) {
    struct Name {
        USHORT length, maximumLength;
        PWSTR buffer;
    };
    // Room for the longest name there is (its length is 16 bits of bytes),
    // kept for every call: the program has one thread, and the name is
    // copied out before the next.
    static ULONGLONG room[(sizeof(Name) + 0x10000) / sizeof(ULONGLONG) + 1];
    ULONG needed = 0;
    if (win32::Nt().ntQueryObject(handle, kObjectNameInformation, room, sizeof room, &needed) < 0) return {};
    const auto* name = reinterpret_cast<const Name*>(room);
    return wtf8::FromWide(name->buffer, name->length / sizeof(wchar_t));
}

std::string ObjectNameOfFolder(const std::string& folder) {
    const Owned<File> handle(CreateFileW(win32::SystemPath(folder).data(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle ? ObjectNameOf(handle.Get()) : std::string();
}

// The folder being listed and its name, asked once for all the files
// deleted while it is listed.
struct ListedFolder {
    const std::string* path = nullptr;
    std::string name;
};
ListedFolder* g_listed = nullptr;

class Listing {
public:
    explicit Listing(const std::string& folder) : outer_(g_listed) {
        if (!LinksToFilesLookLikeFiles()) return;
        folder_.path = &folder;
        folder_.name = ObjectNameOfFolder(folder);
        g_listed = &folder_;
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    ~Listing() { g_listed = outer_; }

private:
    ListedFolder folder_;
    ListedFolder* outer_;
};

// Wine's object names drop the full stops that end each name in a path, and
// the blanks too that end its last name: the size of a name as they show it.
std::size_t AsShown(const std::string& name, const char* dropped) { return name.find_last_not_of(dropped) + 1; }

// Whether the file's object name is its folder's and its own name: the entry
// itself, not what a link there points to. (So Wine's names cannot tell a
// folder from a sibling whose name adds full stops, such as "Trovamix.".)
bool IsTheEntryItself(const std::string& fileName, std::string folderName, const std::string& folder,
                      const std::string& name) {
    if (folderName.empty() || fileName.empty()) return false;
    // The folder's object name ends in its name as a last name; above a file
    // it keeps its blanks.
    const std::string last = folder.substr(pathshape::LastPartAt(folder));
    const std::size_t shown = AsShown(last, ". ");
    const std::size_t at = folderName.size() - std::min(folderName.size(), shown);
    if (at == 0 || folderName[at - 1] != '\\' || folderName.compare(at, std::string::npos, last, 0, shown) != 0)
        return false;
    folderName.resize(at);
    folderName.append(last, 0, AsShown(last, "."));
    return fileName == pathshape::Join(folderName, name.substr(0, AsShown(name, ". ")));
}

// Deletes the file through a handle whose object name shows it is the
// entry itself: what was checked is what goes.
unsigned DeleteOnlyItself(const std::string& path, const SystemText& systemPath) {
    const Owned<File> file(CreateFileW(systemPath.data(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return DeletionOutcome(FALSE);
    const std::size_t nameAt = pathshape::LastPartAt(path);
    const std::string folder = pathshape::WithoutTrailingSeparators(path.substr(0, nameAt));
    if (!IsTheEntryItself(ObjectNameOf(file.Get()),
                          g_listed && *g_listed->path == folder ? g_listed->name : ObjectNameOfFolder(folder), folder,
                          path.substr(nameAt)))
        return kErrorLeadsElsewhere;
    ULONG_PTR status[2] = {};  // IO_STATUS_BLOCK
    BOOLEAN deleteFile = TRUE;
    const LONG result =
        win32::Nt().ntSetInformationFile(file.Get(), status, &deleteFile, sizeof deleteFile, kFileDispositionInformation);
    // Deleted already, when only another program's handle keeps the name.
    if (result >= 0 || result == kStatusDeletePending) return 0;
    return win32::Nt().rtlNtStatusToDosError(result);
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
    std::string path = wtf8::FromWide(buffer.data(), length);
    // Wine gives "UNC\server\share\..." for a program started from a share,
    // where Windows gives "\\server\share\...".
    if (path.compare(0, 4, "UNC\\") == 0) path.erase(0, 2)[0] = '\\';
    return path;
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
    const Listing listing(folder);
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

unsigned DeleteFileAt(const std::string& path) {
    const wtf8::SystemText systemPath = win32::SystemPath(path);
    if (LinksToFilesLookLikeFiles()) return DeleteOnlyItself(path, systemPath);
    return DeletionOutcome(DeleteFileW(systemPath.data()));
}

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

namespace {

// The catalog's caption as FindWindowA reads it: its bytes through the code
// page, a piece at a time, so that a long text is never copied whole. A
// piece never ends inside a character of a code page of two-byte (or, for
// UTF-8, longer) characters.
class CodePageReader {
public:
    explicit CodePageReader(const std::string& bytes) : bytes_(bytes) {
        if (!GetCPInfo(CP_ACP, &info_)) info_.MaxCharSize = 1;
    }

    // The next piece's characters, or false at the end.
    bool Next(SystemText& piece) {
        if (at_ >= bytes_.size()) return false;
        const std::size_t end = PieceEnd();
        piece.resize(end - at_);
        const int length = MultiByteToWideChar(CP_ACP, 0, bytes_.data() + at_, static_cast<int>(end - at_),
                                               piece.data(), static_cast<int>(piece.size()));
        piece.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        at_ = end;
        return true;
    }

private:
    static constexpr std::size_t kPiece = 4096;

    BYTE Byte(std::size_t at) const { return static_cast<BYTE>(bytes_[at]); }

    // The code page's ranges of lead bytes end at a pair of zeros.
    bool LeadByte(BYTE byte) const {
        for (int i = 0; i + 1 < MAX_LEADBYTES && info_.LeadByte[i]; i += 2)
            if (byte >= info_.LeadByte[i] && byte <= info_.LeadByte[i + 1]) return true;
        return false;
    }

    std::size_t PieceEnd() const {
        const std::size_t end = std::min(bytes_.size(), at_ + kPiece);
        if (info_.MaxCharSize == 1 || end == bytes_.size()) return end;
        // UTF-8, the one code page of characters of more than two bytes:
        // back to the start of the character the piece would cut.
        if (info_.MaxCharSize > 2) {
            std::size_t back = end;
            while (back > at_ && end - back < 4 && (Byte(back) & 0xC0) == 0x80) --back;
            return back > at_ ? back : end;
        }
        std::size_t at = at_;
        while (at < end) at += LeadByte(Byte(at)) ? 2 : 1;
        return at > end ? end - 1 : at;
    }

    const std::string& bytes_;
    CPINFO info_{};
    std::size_t at_ = 0;
};

// As the system compares captions: letter by letter in capitals.
WCHAR Capital(WCHAR c) {
    const auto upcase = win32::Nt().rtlUpcaseUnicodeChar;
    return upcase ? upcase(c) : c;
}

// The caption's length in characters, as the code page reads the bytes.
std::size_t LengthOf(const std::string& bytes) {
    CodePageReader reader(bytes);
    SystemText piece;
    std::size_t length = 0;
    while (reader.Next(piece)) length += piece.size();
    return length;
}

// The window's caption when it is `length` characters long: read into a
// buffer that grows only while the caption may still be that long, so that
// an unrelated caption costs no more than itself. Read from the system's
// copy, so that a hung window keeps nobody waiting. Empty otherwise.
bool CaptionOfLength(HWND window, std::size_t length, SystemText& caption) {
    std::size_t size = std::min<std::size_t>(length + 2, 256);
    for (;;) {
        caption.resize(size);
        const int got = GetWindowTextW(window, caption.data(), static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
        const std::size_t read = got > 0 ? static_cast<std::size_t>(got) : 0;
        if (read + 1 < size || size > length + 1) {
            caption.resize(read);
            return read == length;
        }
        size = std::min(size * 4, length + 2);
    }
}

bool SameInCapitals(wchar_t a, wchar_t b) { return Capital(a) == Capital(b); }

bool SameCaption(const SystemText& caption, const std::string& bytes) {
    CodePageReader reader(bytes);
    SystemText piece;
    std::size_t at = 0;
    while (reader.Next(piece)) {
        if (piece.size() > caption.size() - at ||
            !std::equal(piece.begin(), piece.end(), caption.begin() + static_cast<std::ptrdiff_t>(at), SameInCapitals))
            return false;
        at += piece.size();
    }
    return at == caption.size();
}

bool SameClass(HWND window, const SystemText& className) {
    wchar_t name[257];
    const int length = GetClassNameW(window, name, 257);
    return length > 0 && static_cast<std::size_t>(length) + 1 == className.size() &&
           std::equal(name, name + length, className.begin(), SameInCapitals);
}

// Every top-level window now, as the system lists them. The callback runs
// inside the system's frames: it throws nothing, and a failure to keep a
// window is thrown once the listing is over.
struct TopLevelWindows {
    std::vector<HWND> windows;
    bool failed = false;
};

BOOL CALLBACK KeepWindow(HWND window, LPARAM list) {
    auto* all = reinterpret_cast<TopLevelWindows*>(list);
    try {
        all->windows.push_back(window);
        return TRUE;
    } catch (...) {
        all->failed = true;
        return FALSE;
    }
}

std::vector<HWND> AllTopLevelWindows() {
    TopLevelWindows all;
    EnumWindows(KeepWindow, reinterpret_cast<LPARAM>(&all));
    if (all.failed) throw std::bad_alloc();
    return std::move(all.windows);
}

// A program asked to close, taken before the request: once its window has
// gone, nothing leads to its process. Our own process is never waited for.
struct AskedToClose {
    HWND window = nullptr;
    DWORD processId = 0;
    Owned<Process> process;
};

DWORD Left(DWORD start, DWORD timeoutMs) {
    const DWORD spent = GetTickCount() - start;
    return spent < timeoutMs ? timeoutMs - spent : 0;
}

}  // namespace

// The system reads a text only up to its first zero, so one that holds a
// zero would name another window: a caption no window can have.
std::vector<WindowHandle> FindTopWindows(const std::string& className, const CodePageText& caption) {
    std::vector<WindowHandle> found;
    if (className.find('\0') != std::string::npos || caption.bytes.find('\0') != std::string::npos) return found;
    const SystemText wideClass = wtf8::ToSystem(className);
    std::size_t length = 0;
    bool measured = false;
    SystemText text;
    for (HWND window : AllTopLevelWindows()) {
        if (!SameClass(window, wideClass)) continue;
        // The text is measured once, and only where a window of the class is there.
        if (!measured) length = LengthOf(caption.bytes), measured = true;
        if (CaptionOfLength(window, length, text) && SameCaption(text, caption.bytes)) found.push_back(window);
    }
    return found;
}

CloseOutcome CloseWindowsAndWait(const std::vector<WindowHandle>& windows, unsigned timeoutMs) {
    std::vector<AskedToClose> asked(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        AskedToClose& program = asked[i];
        program.window = static_cast<HWND>(windows[i]);
        GetWindowThreadProcessId(program.window, &program.processId);
        if (program.processId && program.processId != GetCurrentProcessId())
            program.process.Reset(OpenProcess(SYNCHRONIZE, FALSE, program.processId));
    }
    const DWORD start = GetTickCount();
    bool stillRunning = false;
    for (const AskedToClose& program : asked) {
        DWORD_PTR result = 0;
        // A window that hangs, or answers too late, is still running.
        if (!SendMessageTimeoutW(program.window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, Left(start, timeoutMs), &result) &&
            StillThere(program.window, program.processId))
            stillRunning = true;
    }
    for (const AskedToClose& program : asked) {
        if (program.process) {
            if (!WaitAnswering(program.process.Get(), Left(start, timeoutMs))) stillRunning = true;
        } else if (StillThere(program.window, program.processId)) {
            // A program that may not be waited for tells only by its window.
            stillRunning = true;
        }
    }
    return stillRunning ? CloseOutcome::StillRunning : CloseOutcome::Ended;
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
