// An in-memory stand-in for everything in platform/Platform.h and
// platform/Toolkit.h, with Windows-like rules, so the program's units can be
// run and watched without Windows. One global state, set up, inspected and
// cleared through namespace fake. Not thread-safe: the program has one thread.
#pragma once

#include "common/Layout.h"
#include "platform/Platform.h"
#include "platform/Toolkit.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace toolkit {

enum class ControlKind { Form, Button, Edit };

// Bits of Control::flags: what the program asked of a window or control.
enum ControlFlag : unsigned {
    cfDialogFrame = 1u << 0,
    cfNoMinMaxBoxes = 1u << 1,
    cfCentered = 1u << 2,
    cfFixedSize = 1u << 3,
    cfNoBigIcon = 1u << 4,
    cfNoBorder = 1u << 5,
    cfCenteredText = 1u << 6,
    cfTransparent = 1u << 7,
    cfShown = 1u << 8,
    cfDestroyed = 1u << 9,
};

// A recorded window or control. The fake keeps every one until fake::Reset,
// so pointers stay readable after the window is destroyed.
struct Control {
    ControlKind kind = ControlKind::Form;
    Control* parent = nullptr;
    std::vector<Control*> children;  // in creation order
    std::string text;
    // As the system has them, in pixels at dpi: a form's place on the screen
    // (set only by a DPI change), a control's in the client area; outer sizes.
    int left = 0, top = 0, width = 0, height = 0;
    int clientWidth = 0, clientHeight = 0;  // forms only
    int fixedWidth = 0, fixedHeight = 0;    // forms only: the size held
    int dpi = layout::kDesignDpi;           // a control's is its window's
    layout::Box box;                        // as the program gave it, at 96 DPI
    bool hasFont = false;
    Font font;      // as created: its height in pixels at dpi
    Font fontAt96;  // as the program gave it
    unsigned editOptions = 0;
    unsigned flags = 0;
    ClickEvent click;
    std::vector<std::function<void()>> disposals;
    int closeRequests = 0;  // PostCloseRequest calls
};

}  // namespace toolkit

namespace fake {

// Back to an empty machine: drive C: with an empty root, current folder C:\,
// executable C:\Program\Uninstall.exe, no registry keys, a shell that finds
// nothing, no windows, an application object, an empty log. Windows still
// alive get their disposals run (which frees a MainForm tied to them).
void Reset();

// ---- Event log ------------------------------------------------------------
// Every platform and toolkit call, in order. Paths and texts as given.
// ops: search-open, search-fail, search-close, delete, rmdir, folder-exists,
// rmlink, open-file, close-file, exe-path, reg-open, reg-query, reg-close,
// shell-location, shell-path, shell-free, find-window, close-request, is-link,
// process-open, process-wait (arg: the time allowed), process-end, pause (arg:
// its milliseconds),
// new-form, new-button, new-edit, post-close, message, run, click,
// cursor (arg: wait or normal), dpi-change (arg: the new DPI).
struct Event {
    std::string op;
    std::string arg;
    bool ok = true;
};
const std::vector<Event>& Events();
std::vector<std::string> Log();                        // "op arg" lines
std::vector<std::string> Log(const std::string& op);   // args of one op
std::vector<std::string> Succeeded(const std::string& op);  // args, ok only
void ClearLog();
// Index in Events() of the first event with op (and arg, if given); -1 if none.
int IndexOf(const std::string& op, const std::string& arg = std::string());

// Off: events are not kept (a tree thousands of levels deep would log
// gigabytes of paths). On again after Reset.
void KeepLog(bool keep);

// ---- File system ----------------------------------------------------------
// Paths as on Windows: '\' (or '/') separators, runs of them count as one,
// "." and ".." parts are resolved, a trailing separator names a folder (on a
// link: the folder it points to; on a file: an invalid name to open, nothing
// to ask about), names compare without regard to letter case (each UTF-16
// unit's simple upper case, as the system's table has it), roots "C:\" or
// "\\server\share". Such a path of 260 characters or
// more names nothing, as with the system's usual limit. The long form
// "\\?\C:\..." or "\\?\UNC\server\share\..." has no limit and is taken
// literally: a "/", an empty, "." or ".." part makes it an invalid name.
// Names are WTF-8. Parents are made as needed.
void MakeFolder(const std::string& path, std::uint32_t attributes = platform::faDirectory);
void MakeFile(const std::string& path, const std::string& bytes = std::string(),
              std::uint32_t attributes = platform::faArchive);
// A junction: searching through it lists the target's entries.
void MakeFolderLink(const std::string& path, const std::string& target);
void MakeFileLink(const std::string& path, const std::string& target);
void SetAttributes(const std::string& path, std::uint32_t attributes);
// Another program has the file open: deleting it fails (32).
void SetHeldOpen(const std::string& path, bool held = true);
// Another program has the file open with delete sharing: deleting it
// succeeds, but its name stays (listed, keeping its folder from removal with
// 145, refusing to be opened or deleted again with 5) until that program
// lets go: releaseAfterMs later on the fake clock, or at LetGo; when
// negative, only at LetGo.
void HoldSharingDelete(const std::string& path, int releaseAfterMs = -1);
void LetGo(const std::string& path);
// The user may not touch it: opening and deleting fail with access denied.
void SetDenied(const std::string& path, bool denied = true);
void SetCurrentFolder(const std::string& path);

bool Exists(const std::string& path);  // links followed except the last
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
// Every entry below the folder (not itself), as full paths in the form
// "C:\a\b", folders with a trailing '\'; sorted. Links are not followed.
std::vector<std::string> Tree(const std::string& folder);

// A search of this folder fails to open (5).
void FailSearchOpen(const std::string& folder);
// A search of this folder gives this many entries ("." and ".." count),
// then Next fails (59).
void FailSearchAfter(const std::string& folder, std::size_t entries);
int OpenSearches();
int MaxOpenSearches();
// Folders whose removal was tried while a search of them was open.
const std::vector<std::string>& RemovedWhileSearched();

// ---- Executable and settings file ----------------------------------------
void SetExecutablePath(const std::string& path);
void SetExecutablePathTooLong();  // ExecutablePath answers false
// The next opens of this path (or of any path, when path is empty) fail
// with the code.
void FailOpen(const std::string& path, unsigned code);
// Each Read delivers at most this many bytes (0: as many as asked).
void SetReadChunk(std::size_t bytes);
// Reads deliver this many bytes in all, then fail with the code.
void FailReadAfter(std::size_t bytes, unsigned code);
void FailClose(unsigned code);
int OpenFiles();
int FilesOpened();  // successful opens since Reset

// ---- Registry -------------------------------------------------------------
// Key paths and value names compare without regard to letter case, as names
// of files do.
void AddRegistryKey(platform::RootKey root, const std::string& path);
void DenyRegistryKey(platform::RootKey root, const std::string& path);  // open fails
void SetRegistryValue(platform::RootKey root, const std::string& path, const std::string& name,
                      std::uint32_t type, const std::string& bytes);
// Stores the text as the system does: UTF-16, with a terminating zero.
void SetRegistryString(platform::RootKey root, const std::string& path, const std::string& name,
                       const std::string& text, std::uint32_t type = platform::kRegSz);
// The value vanishes right before the first query that asks for its data.
void RemoveValueBeforeRead(platform::RootKey root, const std::string& path, const std::string& name);
// The value grows by this many bytes right before the first data query; the
// query then fails asking for more room, as Windows does.
void GrowValueBeforeRead(platform::RootKey root, const std::string& path, const std::string& name,
                         std::size_t extra);
// A misbehaving registry: data queries succeed but report a size this much
// bigger than the bytes delivered.
void OverstateReadSize(std::size_t extra);
struct KeyOpen {
    platform::RootKey root;
    std::string path;
    std::uint32_t access;
    bool ok;
};
const std::vector<KeyOpen>& RegistryOpens();
int OpenRegistryKeys();
int BadRegistryCloses();  // closes of keys not open

// ---- Shell ----------------------------------------------------------------
// The shell knows the application-data folder only: other ids are not found.
void SetShellLocation(bool found);
// The path query succeeds and fills the buffer with the text and a zero byte.
void SetShellPath(const std::string& path);
// The path query succeeds and its 260-character buffer holds exactly this
// text with no terminating zero; the path is the whole buffer.
void SetShellPathBuffer(const std::string& raw);
void SetShellPathFails();
void SetShellAllocator(bool available);
int ShellListsGiven();
int ShellListsFreed();
int ShellBadFrees();  // frees of lists never given or already freed
const std::vector<platform::WindowHandle>& ShellOwners();

// ---- Other programs' windows ----------------------------------------------
// Added in search order. onClose runs when the window is sent the close
// request; the window stays unless closes is true. By default its process
// answers at once and ends right after.
platform::WindowHandle AddTopWindow(const std::string& className, const std::string& caption,
                                    std::function<void()> onClose = {}, bool closes = true);
struct WindowProcessBehaviour {
    unsigned answerMs = 0;   // how long the close request takes to be handled
    bool answers = true;     // false: the window hangs and the request times out
    int endsAfterMs = 0;     // after the answer; negative: never
    bool available = true;   // false: the process cannot be opened
    std::function<void()> onEnd;  // runs when the process ends (files let go)
};
void SetWindowProcess(platform::WindowHandle window, WindowProcessBehaviour behaviour);
struct CloseRequest {
    platform::WindowHandle window;
    std::string caption;
    unsigned timeoutMs;
};
const std::vector<CloseRequest>& CloseRequests();
int OpenProcesses();
// The fake clock that TickCount reads; only close requests, waits and pauses
// move it, and holders let go as it passes their time.
std::uint32_t Now();
void SetNow(std::uint32_t ms);

// ---- Toolkit ---------------------------------------------------------------
platform::WindowHandle ApplicationHandle();
void SetApplicationPresent(bool present);
const std::vector<toolkit::Control*>& Controls();  // in creation order
// Calls the control's click event as the toolkit would; false when it has none.
bool Click(toolkit::Control* control);
// Runs inside toolkit::Run while the window is up (stands for the user).
void SetRunHook(std::function<void(toolkit::Control*)> hook);
// Destroys a window as the toolkit does at shutdown: disposals run.
void DestroyWindow(toolkit::Control* window);
// The DPI of the screen that new windows appear on; 96 after Reset.
void SetDpi(int dpi);
// What the system tells a window that has moved to a screen of another DPI
// (WM_DPICHANGED): that DPI, and the outer rectangle it suggests.
void ChangeDpi(toolkit::Control* window, int dpi, int left, int top, int width, int height);
struct Message {
    std::string caption;
    std::string text;
};
const std::vector<Message>& Messages();
// The cursor the program shows: true while it is the wait cursor.
bool WaitCursorShown();

}  // namespace fake
