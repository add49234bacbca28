// An in-memory model of everything in platform/Platform.h and
// platform/Toolkit.h, so the program's units can be run and watched without
// Windows: entries, registry values and windows in plain containers, and
// switches that make each failure the units must handle. Where an answer of
// the system matters to the units, it is a row of the platform contract
// (tests/contract/), which runs here and on the real system under Wine; what
// the toolkit tells them, a row of the toolkit contract
// (tests/toolkit/ToolkitContract.cpp), run the same way.
// One global state, set up, inspected and cleared through namespace fake.
// Not thread-safe: the program has one thread.
#pragma once

#include "platform/Layout.h"
#include "platform/Platform.h"
#include "platform/Toolkit.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
    // As the system has them, in pixels at dpi: a control's place in the
    // client area; outer sizes.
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
    CloseQuery closeQuery;
    int closeRequests = 0;  // PostCloseRequest calls
};

}  // namespace toolkit

namespace fake {

// Back to an empty machine: drive C: with an empty root, the executable
// C:\Program\Uninstall.exe, no registry keys, a shell that gives nothing, no
// windows, an application object, an empty log. Windows still alive get their
// disposals run (which frees a MainForm tied to them).
void Reset();

// ---- Event log ------------------------------------------------------------
// Every platform and toolkit call, in order, with the path or text given.
// It is bounded, as is every other store a call adds to: past a bound far
// above what any test keeps (16 MiB of log), the call throws
// std::length_error naming what ran away, and nothing more is kept until
// Reset, so that a program that loops for ever fails its test at once.
// What the log can hold, each op once, with what its arg is where it is not
// the path, text or caption given. Every query takes only these names: one
// about an op never recorded could find nothing, and would pass whatever
// the program did.
inline constexpr const char* kLoggedOps[] = {
    // the platform
    "exe-path", "read-file", "list", "delete", "rmdir", "rmlink", "is-link", "is-read-only", "folder-exists",
    "reg-open",  // the root ("HKCU" or "HKLM"), a separator and the key's path
    "reg-query", "expand", "shell-appdata", "find-window", "close-request", "process-end",
    "leave-current-folder",  // the current folder left, when it was one of the tree's
    "pause",  // its milliseconds
    "lock",   // its name; ok when taken
    "unlock",
    // the toolkit
    "new-form", "new-button", "new-edit", "post-close",
    "when-drawn",  // the window's caption
    "drawn-call",  // that call made
    "message", "message-closed", "run", "click", "sent-click",
    "cursor",       // wait or normal
    "close-query",  // ok when the window may close
    "quit",
    "session-end-block",    // the window's caption, a bar and the reason
    "session-end-unblock",  // the caption
    "query-end-session",    // ok when the session may end
};
struct Event {
    std::string op;
    std::string arg;
    bool ok = true;
};
const std::vector<Event>& Events();
// Whether the event is of that op; throws for a name not in kLoggedOps.
bool Is(const Event& event, const std::string& op);
std::vector<std::string> Log();                             // "op arg" lines
std::vector<std::string> Log(const std::string& op);        // args of one op
std::vector<std::string> Succeeded(const std::string& op);  // args, ok only
void ClearLog();
// Index in Events() of the first event with op (and arg, if given); -1 if none.
int IndexOf(const std::string& op, const std::string& arg = std::string());
// Off: events are not kept (a tree thousands of levels deep would log
// gigabytes of paths). On again after Reset.
void KeepLog(bool keep);

// ---- Entries ----------------------------------------------------------------
// Paths as the program gives them: "C:\a\b" or "\\server\share\a", single
// separators; names compare without regard to ASCII letter case. A path that
// ends with a separator names what a link there points to, and a path through
// a link goes on in its target. A path that is not absolute names nothing (there
// is no current folder here); any other spelling (an empty, "." or ".." part,
// a "/") is none the program gives, and throws. Parents are made as needed.
enum Attribute : unsigned { kReadOnly = 1, kHidden = 2, kSystem = 4 };
void MakeFolder(const std::string& path, unsigned attributes = 0);
void MakeFile(const std::string& path, const std::string& bytes = std::string(), unsigned attributes = 0);
// A junction to a folder; the target need not exist.
void MakeFolderLink(const std::string& path, const std::string& target);
// A symbolic link to a file: deleting it removes the link.
void MakeFileLink(const std::string& path);
// What only the Linux side can make, as the system shows it under Wine:
// a Unix symbolic link to a file, listed as a plain file, which the platform
// deletes nothing through (DeleteFileAt gives kErrorLeadsElsewhere; its
// target stays); and an entry of the folder whose one name holds a
// backslash (or anything else Linux allows), listed whole and reached by no
// path: a path joined from it is read part by part, through whatever its
// first part names.
void MakeUnixFileLink(const std::string& path, const std::string& target);
void MakeUnixName(const std::string& folder, const std::string& name, bool asFolder);

// Another program has the file open without delete sharing: deleting it
// fails (32) until it lets go.
void HoldOpen(const std::string& path);
// Another program has the file or folder open with delete sharing: deleting
// or removing it succeeds, but its name stays (listed, keeping its folder
// from removal with 145, refusing to be read with 5; deleting it again is
// done) until that program lets go: releaseAfterMs later on the fake clock,
// or at LetGo; when negative, only at LetGo.
void HoldOpenSharingDelete(const std::string& path, int releaseAfterMs = -1);
void LetGo(const std::string& path);
// The program's current folder, which it holds open: removing that folder
// fails (32) until platform::LeaveTheCurrentFolder. None after Reset.
void SetCurrentFolder(const std::string& path);

// Every later call of the op (read-file, list, delete, rmdir or rmlink) on
// this path fails with the error, touching nothing.
void Fail(const std::string& op, const std::string& path, unsigned error);
// A listing of this folder gives this many entries, then fails with the error.
void FailListingAfter(const std::string& folder, std::size_t entries, unsigned error);

bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
// Every entry below the folder (not itself), as full paths, folders with a
// trailing separator; sorted. Links are not followed.
std::vector<std::string> Tree(const std::string& folder);
// The most folders that were being listed at once.
int MostListedAtOnce();
// Folders whose removal was tried while they were being listed.
const std::vector<std::string>& RemovedWhileListed();

// ---- The executable and reading files --------------------------------------
// Empty: the system cannot give it.
void SetExecutablePath(const std::string& path);
// Each piece a read gives holds at most this many bytes (0: the whole rest).
void SetReadPiece(std::size_t bytes);
// A read gives this many bytes of the file, then fails with the code.
void FailReadAfter(std::size_t bytes, unsigned code);
// Closing a file read to its end fails with the code.
void FailClose(unsigned code);

// ---- Registry ---------------------------------------------------------------
// Key paths and value names compare without regard to ASCII letter case.
void AddRegistryKey(platform::RootKey root, const std::string& path);
void DenyRegistryKey(platform::RootKey root, const std::string& path);  // opening it fails
// A string or expandable string value, as the program reads it.
void SetRegistryString(platform::RootKey root, const std::string& path, const std::string& name,
                       const std::string& text, bool expandable = false);
// A value of another type: a number, binary data, several strings.
void SetRegistryNonText(platform::RootKey root, const std::string& path, const std::string& name);
// A value whose size can be had but not its bytes (it went, or grew, in
// between).
void SetRegistryUnreadable(platform::RootKey root, const std::string& path, const std::string& name);
// Keys opened and not yet closed.
int OpenRegistryKeys();

// ---- The program's environment ------------------------------------------------
// Names compare without regard to ASCII letter case; an empty value removes one.
void SetVariable(const std::string& name, const std::string& value);

// ---- Shell ----------------------------------------------------------------
// What the shell gives as the application-data folder; empty: nothing.
void SetShellAppData(const std::string& path);
const std::vector<platform::WindowHandle>& ShellOwners();

// ---- Other programs' windows ----------------------------------------------
// Class names and captions compare without regard to ASCII letter case.
struct WindowBehaviour {
    unsigned answerMs = 0;        // how long the close request takes to be handled
    bool answers = true;          // false: the window hangs
    int endsAfterMs = 0;          // the program's end after the answer; negative: never
    bool closes = true;           // the window goes when it handles the request
    std::function<void()> onClose;  // runs when it handles the request
    std::function<void()> onEnd;    // runs when its program ends (files let go)
};
// Added in search order.
platform::WindowHandle AddTopWindow(const std::string& className, const std::string& caption,
                                    WindowBehaviour behaviour = WindowBehaviour());
// The window's program ends by itself, and its window with it.
void EndTopWindow(platform::WindowHandle window);
struct CloseRequest {
    platform::WindowHandle window;
    std::string caption;
    unsigned timeoutMs;
};
const std::vector<CloseRequest>& CloseRequests();
// The fake clock that TickCount reads; only waits move it (close requests,
// pauses, locks), and holders let go as it passes their time.
std::uint32_t Now();

// ---- Other copies of the program ----------------------------------------------
// Another copy holds the lock of this name: it lets go releaseAfterMs later
// on the fake clock, or, when negative, never.
void HoldLock(const std::string& name, int releaseAfterMs = -1);
// Whether this program holds the lock now.
bool LockHeld(const std::string& name);

// ---- What other programs send while the program waits ------------------------
// Runs once in each wait of the platform (a pause, the wait for the catalog,
// the wait for a lock), as messages other programs send are answered there.
void WhileWaiting(std::function<void()> send);

// ---- Toolkit ---------------------------------------------------------------
platform::WindowHandle ApplicationHandle();
const std::vector<toolkit::Control*>& Controls();  // in creation order
// Calls the control's click event as the toolkit does for a click the user
// made, now or at an earlier moment (one read late: it waited in the queue
// or behind a menu), handing it that moment and the user as its maker;
// false when it has none.
bool Click(toolkit::Control* control);
bool Click(toolkit::Control* control, std::uint32_t madeAt);
// The same for a click another program sends: made as it is sent, by
// another program.
bool SendClick(toolkit::Control* control);
// Runs inside toolkit::Run while the window is up (stands for the user).
void SetRunHook(std::function<void(toolkit::Control*)> hook);
// The DPI of the screen that new windows appear on; 96 after Reset.
void SetDpi(int dpi);
struct Message {
    std::string caption;
    std::string text;
    std::uint32_t shownAt;  // on the fake clock
};
const std::vector<Message>& Messages();
// How long each message box stays up on the fake clock before its OK.
constexpr std::uint32_t kBoxShownMs = 500;
// A message box, as the toolkit shows it: the hook set by BeforeBoxShows
// runs (what waited in the queue is handled, and what other programs sent is
// answered, before the box shows), the box comes on the screen (its `shown`
// is told), the call CallWhenDrawn keeps is made, the hook set by
// WhileBoxShows runs once the box has been up for kBoxShownMs (stands for
// the user, and for other programs), that call again if one was kept
// meanwhile, and the box is dismissed. A hook may set another.
void BeforeBoxShows(std::function<void()> hook);
void WhileBoxShows(std::function<void()> hook);
// A close request reaching the window (WM_CLOSE), made now or at an earlier
// moment (posted, and read late), that moment handed to its close query:
// true when it may close, and the program's message loop is then told to
// end.
bool RequestClose(toolkit::Control* window);
bool RequestClose(toolkit::Control* window, std::uint32_t madeAt);
// What the window answers when the session is about to end: true, it may.
bool QueryEndSession();
// The cursor the program shows: true while it is the wait cursor.
bool WaitCursorShown();

}  // namespace fake
