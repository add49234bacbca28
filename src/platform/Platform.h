// The operating system as the program's units see it: the executable's own
// path, reading a file, a folder's entries and their removal, the registry,
// the shell's application-data folder and other programs' windows. Each
// operation answers with a whole value or a clear failure; how the system is
// asked (two-call reads, handles, attribute words, the long path form, wide
// text) is the Windows layer's business. The tests bring an in-memory model.
//
// Every text here is WTF-8 (UTF-8 that may hold a lone surrogate), so that
// any name the system gives comes back to it unchanged. The only exception is
// the catalog window's caption, which is the catalog's own bytes and has a
// type of its own (CodePageText).
//
// Paths are plain absolute paths, "C:\..." or "\\server\share\...", with
// single separators and no "." or ".." parts: the units join them from a base
// they have checked and names the system listed. The system is given each in
// a form it takes literally, so that no name is changed and depth has no
// limit. A path that is not absolute is given as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using WindowHandle = void*;

// The running executable's full path, "C:\..." or "\\server\share\..."
// for one started from a share; empty when the system cannot give it whole.
std::string ExecutablePath();

// System error numbers that the units tell apart.
constexpr unsigned kErrorFileNotFound = 2;
constexpr unsigned kErrorPathNotFound = 3;
constexpr unsigned kErrorAccessDenied = 5;
constexpr unsigned kErrorSharingViolation = 32;
constexpr unsigned kErrorLockViolation = 33;
constexpr unsigned kErrorDirNotEmpty = 145;
constexpr unsigned kErrorDirectory = 267;  // the name is a file, not a folder
constexpr unsigned kErrorFilenameTooLong = 206;
constexpr unsigned kErrorNotAReparsePoint = 4390;
// The path leads elsewhere: the system would look through a link to what it
// points to (ERROR_REPARSE_POINT_ENCOUNTERED).
constexpr unsigned kErrorLeadsElsewhere = 4395;

// Reads the file, opened for reading only and shared with other readers,
// handing its bytes to take piece by piece (never an empty piece) until the
// end or until take answers false; then closes it. Gives the system's error
// number of the open, a read or the close that failed, 0 when all went well.
// A piece is at most a few dozen kilobytes, whatever the file's size.
using TakeBytes = std::function<bool(const char* bytes, std::size_t size)>;
unsigned ReadFileInPieces(const std::string& path, const TakeBytes& take);

// An entry of a folder, as the system lists it.
struct FolderEntry {
    std::string name;
    bool folder = false;    // a folder, or a link to one
    bool link = false;      // a junction or symbolic link, not what it points to
    bool readOnly = false;
};

// Gives each entry of the folder to take, in the system's order, never "."
// or "..". While it runs the folder is being listed: its files may be
// deleted, but the folder itself cannot be removed. Gives 0 when every entry
// was given, else the system's error number for why the folder could not be
// listed (to its end); a missing folder gives kErrorPathNotFound.
using TakeEntry = std::function<void(const FolderEntry& entry)>;
unsigned ListFolder(const std::string& folder, const TakeEntry& take);

// One attempt each; the system's error number, 0 when done. A file or
// folder deleted while another program holds it open with delete sharing is
// done, but its name stays (and keeps its folder) until that program lets
// go; deleting or removing such a name again is done too.
// A file is deleted only where it is: where the path is a link that the
// system would look through, deleting what it points to (a Unix link to a
// file under Wine looks like a plain file), nothing is touched and the
// answer is kErrorLeadsElsewhere. A link the system deletes by itself (a
// Windows symbolic link to a file) is deleted.
unsigned DeleteFileAt(const std::string& path);
unsigned RemoveEmptyFolder(const std::string& path);
// False only when the system says for sure that no folder is there. A link
// counts as there, whatever it points to.
bool FolderExists(const std::string& path);
// The entry's own read-only mark; false when the system cannot tell.
bool IsReadOnly(const std::string& path);
// A junction or symbolic link, as opposed to a real folder or file; asked of
// the entry itself, never of what it points to (unless the path ends with a
// separator, which names what a link points to).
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

// A value read as a string: string and expandable string values give their
// text as stored (variables unexpanded), up to the first zero character; a
// value that is missing or holds no bytes gives empty text.
struct RegistryString {
    enum class Outcome {
        Text,
        NotText,     // a value of another type
        Unreadable,  // its size could be had, but not its bytes
    };
    Outcome outcome = Outcome::Text;
    std::string text;
    bool expandable = false;  // an expandable string: its text may name variables
};

// A key opened for reading; closed when it goes.
class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    virtual ~RegistryKey() = default;

    virtual bool HasValue(const std::string& name) = 0;
    virtual RegistryString ReadString(const std::string& name) = 0;
};

// The existing key under the root, opened for reading (never created); null
// when it is missing or may not be read.
std::unique_ptr<RegistryKey> OpenRegistryKey(RootKey root, const std::string& path);

// The text with each %NAME% of a variable in this program's environment
// replaced by its value, as the system expands an expandable string; a name
// the environment lacks stays as written.
std::string ExpandVariables(const std::string& text);

// The user's application-data folder as the shell gives it, unchanged; empty
// when the shell cannot give it. The owner is the window the shell may show
// a prompt over.
std::string AppDataFolderFromShell(WindowHandle owner);

// Text in the system's ANSI code page, byte for byte as another program
// wrote it: never WTF-8, and never converted. The catalog's window caption
// is made of its settings file's bytes, and is found as the catalog sets it.
struct CodePageText {
    std::string bytes;
};

// Every top-level window of the class whose caption is the text, in the
// system's order, compared as the system compares window captions (the
// text as the code page reads it, letter case ignored; so FindWindowA
// finds the first of them). No window's caption or class holds a zero
// character, so a text that holds one finds none. The text is never
// copied, however long: a caption is read only where its length is the
// text's.
std::vector<WindowHandle> FindTopWindows(const std::string& className, const CodePageText& caption);

// What became of the programs asked to close, once the wait for them is over.
enum class CloseOutcome {
    Ended,         // every window handled the request and every program ended
    StillRunning,  // a window hangs, answered late or stays, or a program lingers
};

// Sends each window the close request in turn and waits until it is
// handled, then for the programs behind them to end (letting go of their
// files), all within the one time; a window that hangs or a program that
// lingers is waited for no longer. Messages other programs send to this
// thread's windows meanwhile are answered (one may be waiting for that
// before it ends); posted input stays queued. A window that has gone by the
// time it is asked counts as having handled the request.
CloseOutcome CloseWindowsAndWait(const std::vector<WindowHandle>& windows, unsigned timeoutMs);

// Makes the system folder this program's current folder. A program holds its
// current folder open, which keeps that folder from being removed; the
// system folder lies inside no folder the program removes.
void LeaveTheCurrentFolder();

// Milliseconds from some fixed moment; it wraps, so only differences count.
std::uint32_t TickCount();
// Whether moment a came no later than b on that clock: compared by their
// difference, which holds across the wrap (every 49.7 days).
inline bool NoLaterThan(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) <= 0; }
// Waits this long, answering sent messages as CloseWindowAndWait does. Every
// wait here ends on time, however many messages keep arriving.
void Pause(unsigned ms);

// A lock held among the copies of this program in the user's session, by
// name; let go when the object goes, or when its copy ends.
class NamedLock {
public:
    NamedLock() = default;
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;
    virtual ~NamedLock() = default;
};

// Waits until no other copy holds the lock, answering sent messages as
// Pause does, and takes it. Null when another copy still held it after the
// time, or the system has none to give.
std::unique_ptr<NamedLock> TakeNamedLock(const std::string& name, unsigned timeoutMs);

}  // namespace platform
