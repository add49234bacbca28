// The operating system as the program's units see it: files, directory
// search, deletion, the registry, the shell's folders and other programs'
// windows. One implementation talks to Windows; the tests bring an
// in-memory one.
//
// Every text here is WTF-8 (UTF-8 that may hold a lone surrogate), so that
// any name the system gives comes back to it unchanged. The only exception is
// the catalog window's caption, which is the catalog's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

using WindowHandle = void*;

// The running executable's full path; false when the system cannot give it
// whole.
bool ExecutablePath(std::string& path);

// A file opened for reading only, shared with other readers. Error results
// are the system's error numbers; 0 is success. Closed on destruction if the
// owner did not close it.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    unsigned Open(const std::string& path);
    // got is 0 at the end of the file.
    unsigned Read(char* buffer, std::size_t size, std::size_t& got);
    unsigned Close();

private:
    std::intptr_t handle_ = -1;
};

// Attribute bits of directory entries, as the system reports them.
enum : std::uint32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
    faReparsePoint = 0x400,  // a junction or a symbolic link
};

// Entries with a hidden, system, volume or directory bit that the mask lacks
// are left out of a search; every other entry is given.
inline bool PassesAttributeMask(std::uint32_t attributes, std::uint32_t mask) {
    const std::uint32_t excluded = ~mask & (faHidden | faSysFile | faVolumeID | faDirectory);
    return (attributes & excluded) == 0;
}

struct SearchEntry {
    std::string name;
    std::uint32_t attributes = 0;
};

// One open search over a folder's entries; closed on destruction.
class DirectorySearch {
public:
    DirectorySearch() = default;
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;
    ~DirectorySearch() { Close(); }

    // False when nothing is found or the folder cannot be searched.
    bool First(const std::string& pattern, std::uint32_t mask, SearchEntry& entry);
    // False at the end of the folder or on any failure.
    bool Next(SearchEntry& entry);
    void Close();
    // Why the last First or Next gave no entry: 0 when every entry was given
    // (or none matched), else the system's error number.
    unsigned Error() const { return error_; }

private:
    std::intptr_t handle_ = -1;
    std::uint32_t mask_ = faAnyFile;
    unsigned error_ = 0;
};

// System error numbers that the units tell apart.
constexpr unsigned kErrorFileNotFound = 2;
constexpr unsigned kErrorPathNotFound = 3;
constexpr unsigned kErrorAccessDenied = 5;
constexpr unsigned kErrorSharingViolation = 32;
constexpr unsigned kErrorLockViolation = 33;
constexpr unsigned kErrorDirNotEmpty = 145;
constexpr unsigned kErrorNotAReparsePoint = 4390;

// One attempt each; the system's error number, 0 when done. A file deleted
// while another program holds it open with delete sharing is done, but its
// name stays (and keeps its folder) until that program lets go.
unsigned DeleteFileAt(const std::string& path);
unsigned RemoveEmptyFolder(const std::string& path);
// False only when the system says for sure that no folder is there. A link
// counts as there, whatever it points to.
bool FolderExists(const std::string& path);
// A junction or symbolic link, as opposed to a real folder or file; asked of
// the entry itself, never of what it points to.
bool IsLink(const std::string& path);
// Removes a link itself, one attempt, giving the system's error number;
// touches nothing, and gives kErrorNotAReparsePoint, unless a handle opened on
// the path shows it is a link, so that a system that would look through it to
// an empty target is never asked.
unsigned RemoveLink(const std::string& path);

// The system's own text for an error number, without a line break at its
// end; empty when it has none.
std::string ErrorText(unsigned error);

// The registry, read only.
enum class RootKey { CurrentUser, LocalMachine };
using RegistryKey = std::uintptr_t;
constexpr std::uint32_t kKeyRead = 0x20019;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;

bool OpenRegistryKey(RootKey root, const std::string& path, std::uint32_t access, RegistryKey& key);
// With data null, only the type and the size in bytes are asked for; size
// holds the buffer's size on the way in and the value's on the way out. The
// bytes are as the system stores them.
bool QueryRegistryValue(RegistryKey key, const std::string& name, std::uint32_t& type, std::uint8_t* data,
                        std::uint32_t& size);
// The text of a string value's bytes, up to its first zero character.
std::string RegistryText(const std::uint8_t* data, std::size_t size);
void CloseRegistryKey(RegistryKey key);

// The shell's special folders.
using ItemList = void*;
constexpr int kCsidlAppData = 26;
bool ShellFolderLocation(WindowHandle owner, int folderId, ItemList& list);
// The item list's file-system path; false when it has none.
bool ShellPathFromItemList(ItemList list, std::string& path);
// False when the shell's allocator cannot be had; the list is then not freed.
bool ShellFreeItemList(ItemList list);

// Other programs' top-level windows, found by the catalog's own caption bytes.
WindowHandle FindTopWindow(const std::string& className, const std::string& caption);
// Sends the close request and waits until it is handled, the window hangs,
// or the time runs out; true when it was handled.
bool SendCloseRequest(WindowHandle window, unsigned timeoutMs);

// The process behind another program's window, held open so that its end can
// be waited for after its window has gone.
class WindowProcess {
public:
    WindowProcess() = default;
    WindowProcess(const WindowProcess&) = delete;
    WindowProcess& operator=(const WindowProcess&) = delete;
    ~WindowProcess();

    // False when the process cannot be had (or is our own).
    bool Open(WindowHandle window);
    // True when the process has ended within the time. Messages other
    // programs send to this thread's windows meanwhile are answered (one
    // may be waiting for that before it ends); posted input stays queued.
    bool WaitForEnd(unsigned timeoutMs);

private:
    std::intptr_t handle_ = 0;
};

// Milliseconds from some fixed moment; it wraps, so only differences count.
std::uint32_t TickCount();
// Waits this long, answering sent messages as WaitForEnd does.
void Pause(unsigned ms);

}  // namespace platform
