// End-to-end test driver for Uninstall.exe, run under Wine. It is built for
// each word size and drives the exe of its own (--exe); the resource checks
// read the shipped 32-bit exe too (--shipped).
//
//   driver.exe --list
//   driver.exe --check-list CASE...        the registered cases are exactly ours
//   driver.exe CASE --exe PATH --shipped PATH
//   driver.exe --make-window               makes and destroys one window
//   driver.exe --catalog-process ...       a stand-in catalog (see RunCatalogProcess)
//   driver.exe --broadcasting-catalog ...  another (see RunBroadcastingCatalog)
//
// Each case lays out its fixtures (a fresh fake "CD" folder with a copy of the
// program and its data\catalog.ini, the per-user data folder, fake catalog
// windows), starts and drives the program by window messages, checks, prints
// every failed check with what was expected and what was found, and exits 0
// (all checks passed) or 1. Every wait has a deadline; a program that is still
// running when a case gives up is ended with TerminateProcess.
#include "hook.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- reporting

std::string g_case;
// Failed checks so far in this process. The count decides the exit code in main and in
// RunCatalogProcess, so a failed fixture step fails the case just as a failed expectation does.
int g_failures = 0;
// Counts passed and failed checks alike and is printed in the last line. Fixture helpers such as
// MakeFile report through Check too, so a case's total is larger than the checks written out in
// it.
int g_checks = 0;

// Formats into a fixed buffer: what goes past 2047 characters is cut off. Long texts, such as
// quoted file contents or box texts, are therefore joined with + by the callers. The arguments are
// C varargs, so each must be a plain type that fits its format letter; a std::string has to go in
// as c_str().
std::string Format(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Shows control characters so that "\r\n" differences are visible; valid
// UTF-8 stays readable, other bytes are shown in hex.
std::string Quote(const std::string& text) {
    // The whole text is judged once: one malformed byte makes each byte above 0x7F come out as
    // \xNN, so a mix of readable and broken characters can't mislead. An empty text also yields 0
    // here, which does no harm, as the loop below then has nothing to show.
    const bool utf8 = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0) > 0;
    std::string out = "\"";
    // The bytes are taken as unsigned char because a plain char may be signed: 0xD0 would then be
    // negative, pass for a control character in the test for values below 0x20, and be printed in
    // hex even in valid UTF-8.
    for (unsigned char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20 || c == 0x7F || (c > 0x7F && !utf8)) out += Format("\\x%02X", c);
        else out += static_cast<char>(c);
    }
    return out + "\"";
}

// Handles are passed in as ULONG_PTR and style bits as unsigned values, so one 64-bit format
// serves both word sizes without sign extension.
std::string Hex(unsigned long long value) { return Format("0x%llX", value); }

// Information for the log only: it touches neither counter. It is flushed at once, so that the
// last note is still there when a case hangs or is ended from outside.
void Note(const std::string& text) { std::printf("  [%s] %s\n", g_case.c_str(), text.c_str()); std::fflush(stdout); }

// Every other check ends up here. It records and prints a failure but does not stop the case.
// Returning `ok` lets a caller write `if (!Check(...)) return;` where going on makes no sense, or
// `return Check(false, ...)` to report and give up in one statement.
bool Check(bool ok, const std::string& what, const std::string& expected, const std::string& actual) {
    ++g_checks;
    if (!ok) {
        ++g_failures;
        std::printf("FAIL [%s] %s\n     expected: %s\n     actual:   %s\n", g_case.c_str(), what.c_str(),
                    expected.c_str(), actual.c_str());
        std::fflush(stdout);
    }
    return ok;
}

// Also the overload chosen when both values are C strings, as with lfFaceName: a pointer converts
// to std::string but not to long long. The contents are compared then, not the addresses.
bool CheckEq(const std::string& what, const std::string& expected, const std::string& actual) {
    return Check(expected == actual, what, Quote(expected), Quote(actual));
}

// long long holds every DWORD value without a change of sign, so exit codes and sizes can be
// passed as they are on both word sizes.
bool CheckEq(const std::string& what, long long expected, long long actual) {
    return Check(expected == actual, what, std::to_string(expected), std::to_string(actual));
}

// The same comparison for handles and bit masks, where the failure report is easier to read in hex
// than in decimal.
bool CheckHex(const std::string& what, unsigned long long expected, unsigned long long actual) {
    return Check(expected == actual, what, Hex(expected), Hex(actual));
}

// Arguments are evaluated before the call, so `detail` is built even when the check passes.
// Callers with a costly detail, such as Leftovers, make it conditional themselves.
bool CheckTrue(const std::string& what, bool actual, const std::string& detail = "") {
    return Check(actual, what, "true", detail.empty() ? "false" : "false (" + detail + ")");
}

// Style bits: all of `required` present, none of `forbidden`.
void CheckBits(const std::string& what, unsigned long long value, unsigned long long required,
               unsigned long long forbidden) {
    // Two separate checks, so one report can show both kinds of mistake. With value 0x5 and
    // required 0x6, `required & ~value` gives 0x2, the missing bit. A mask of 0 passes trivially,
    // which callers use when they have nothing to ask on one side.
    Check((value & required) == required, what + " has the required bits " + Hex(required),
          "all of " + Hex(required), Hex(value) + " (missing " + Hex(required & ~value) + ")");
    Check((value & forbidden) == 0, what + " has none of " + Hex(forbidden), "none of " + Hex(forbidden),
          Hex(value) + " (present " + Hex(value & forbidden) + ")");
}

// -------------------------------------------------------------------- time

ULONGLONG Now() { return GetTickCount64(); }

// Polls `ready` every 20 ms until it is true or `timeoutMs` has passed.
bool WaitFor(const std::function<bool()>& ready, DWORD timeoutMs) {
    // The condition is tested before the deadline, so it is asked at least once even with a tiny
    // time-out, and once more after the last sleep. CheckExit with 1 ms relies on that. The wait
    // may overrun by one sleep plus the time `ready` itself takes. No messages are pumped here: a
    // condition that needs them must pump in `ready`.
    const ULONGLONG deadline = Now() + timeoutMs;
    for (;;) {
        if (ready()) return true;
        if (Now() >= deadline) return false;
        Sleep(20);
    }
}

// ------------------------------------------------------------------- files

// Paths and texts are UTF-8 inside the driver and go to Windows through the
// W calls: the ANSI code page turns Cyrillic, CJK and emoji into '?'.
std::wstring Wide(const std::string& text) {
    // The API reports an error for a length of 0, so an empty text is answered here. The length is
    // passed explicitly, which keeps the terminator out of the count: the result has just the
    // characters of the text, and characters after an embedded NUL survive.
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size);
    return out;
}

// The reverse of Wide, with the same two calls: the first asks for the size in bytes, the second
// fills the buffer. A wchar_t array passed in is first turned into a wstring, which ends at its
// first NUL, so the unused rest of such a buffer is not converted.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

// The long form lets fixtures go far past MAX_PATH; it is taken literally,
// so only a plain drive path gets it.
std::wstring FilePath(const std::string& path) {
    // "C:\a\b" becomes "\\?\C:\a\b"; a relative path, one with forward slashes after the drive, or
    // one that has the prefix already is returned as it is. With the prefix Windows no longer
    // resolves "." and ".." or turns slashes round, so callers must pass finished paths with
    // backslashes.
    const std::wstring wide = Wide(path);
    if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') return L"\\\\?\\" + wide;
    return wide;
}

// Failure gives INVALID_FILE_ATTRIBUTES, which has every bit set. A caller must compare with that
// value before testing a single bit, or a missing path would look like a folder, a link and a
// hidden file at once.
DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(FilePath(path).c_str()); }

// Lets the caller of the driver pass Unix paths: "/build/a.exe" becomes "Z:\build\a.exe", since
// Wine maps drive Z: to the Unix root. A path that does not begin with a slash is taken as a
// Windows path and left alone.
std::string ToWinePath(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// True for files, folders and links alike. Any failure to read the attributes counts as absence.
bool PathExists(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Asked without a trailing separator, which would answer for the target.
bool IsLink(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A failed open comes back as the text "<unreadable>" instead of an error, so it shows up in
// whatever comparison or report uses the bytes. Sharing read and write lets it open a file that
// another process has open for writing, as long as that process shares reading.
std::string ReadBytes(const std::string& path) {
    HANDLE file = CreateFileW(FilePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<unreadable>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// ------------------------------------------------------------- Unix side

// Wine's own export: the Unix name of a Windows path (whose last part need
// not exist yet).
std::string UnixPathOf(const std::string& path) {
    using Convert = char*(CDECL*)(LPCWSTR);
    // Looked up once and kept. The function is exported by Wine alone, so on real Windows the
    // pointer is null and the result is empty, which callers report as a failed fixture. The step
    // through void* avoids a direct cast between unrelated function types.
    static const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    // The returned buffer was allocated by Wine on the process heap: it is copied into `out` first
    // and then given back with HeapFree, not with free or delete.
    char* name = convert(Wide(path).c_str());
    if (!name) return {};
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Within single quotes a shell takes every character literally except the quote itself. That one
// is written as: close, escaped quote, open again. The name it's becomes 'it'\''s', so blanks,
// dollar signs and backslashes in paths need no care.
std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command on the Unix side. Wine gives no usable process handle
// for a Unix program, so the command leaves its exit status in a file
// (renamed into place whole) and the driver waits for that.
bool RunUnix(const std::string& command, const std::string& what) {
    // Returns true only when the command has ended with status 0. The command must not contain a
    // double quote, because the script is passed to sh inside double quotes; paths should go
    // through ShellQuoted, which uses single ones.
    wchar_t temp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps drivers that run side by side in one prefix from reading each other's
    // status.
    const std::string status = Utf8(temp) + Format("trovamix-e2e-unix-%lu", GetCurrentProcessId());
    // A status file left by an earlier call of this process would satisfy the wait below at once,
    // with the old command's result.
    DeleteFileW(FilePath(status).c_str());
    const std::string unixStatus = UnixPathOf(status);
    if (unixStatus.empty()) return Check(false, what, "a Unix name for " + status, "none (not under Wine?)");
    // The parentheses run the command in a subshell, so that its status is written even when it is
    // a chain that breaks off half way. The number goes to a .tmp file that is then renamed: once
    // the final name exists, its content is complete, and the wait below can't read an empty file.
    const std::string script = "(" + command + "); echo $? >" + ShellQuoted(unixStatus + ".tmp") + " && mv " +
                               ShellQuoted(unixStatus + ".tmp") + " " + ShellQuoted(unixStatus);
    // CreateProcessW may write into the command line it is given, so it needs a buffer of its own
    // and not a constant string.
    std::wstring commandLine = Wide("/bin/sh -c \"" + script + "\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(L"Z:\\bin\\sh", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return Check(false, what, "/bin/sh started", Format("CreateProcess error %lu", GetLastError()));
    if (info.hThread) CloseHandle(info.hThread);
    if (info.hProcess) CloseHandle(info.hProcess);
    if (!WaitFor([&] { return PathExists(status); }, 10000))
        return Check(false, what, "done within 10 s", "no exit status from: " + command);
    // echo adds a newline, so the content is "0\n" on success; the line end is stripped before the
    // comparison. The file is deleted right after reading to leave nothing for the next call.
    std::string code = ReadBytes(status);
    DeleteFileW(FilePath(status).c_str());
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r')) code.pop_back();
    return Check(code == "0", what, "exit status 0", Quote(code) + " from: " + command);
}

// A Unix symbolic link, the only kind of link this Wine shows as one.
bool MakeUnixLink(const std::string& link, const std::string& target) {
    // Only the link's last part may be missing at this point; its folder and the target have to
    // exist already. All three steps are checked, since a link that was not really made would let
    // the link cases pass without testing anything.
    const std::string unixLink = UnixPathOf(link);
    const std::string unixTarget = UnixPathOf(target);
    if (!Check(!unixLink.empty() && !unixTarget.empty(), "fixture: Unix names of " + link + " and " + target,
               "both (wine_get_unix_file_name)", Quote(unixLink) + ", " + Quote(unixTarget)))
        return false;
    // The last step asks through the Windows side. ForceRemoveTree and Contents decide by that
    // same attribute whether to enter a folder, so a link that Wine showed as a plain folder would
    // lead them into the target.
    return RunUnix("ln -s " + ShellQuoted(unixTarget) + " " + ShellQuoted(unixLink),
                   "fixture: link " + link + " -> " + target) &&
           CheckTrue("fixture: Wine shows " + link + " as a link", IsLink(link), Hex(AttributesOf(link)));
}

// Windows code cannot remove such a link under Wine: rm removes the link
// itself, never what it points to.
bool RemoveUnixLink(const std::string& link) {
    // With -f, rm also succeeds when the link has gone already, so callers may use this whether or
    // not the program removed the link itself.
    const std::string unixLink = UnixPathOf(link);
    if (unixLink.empty()) return Check(false, "Unix name of " + link, "a name", "none");
    return RunUnix("rm -f " + ShellQuoted(unixLink), "remove the link " + link + " from the Unix side");
}

// Deletes a tree whatever the attributes of what it holds; never enters a
// link.
void ForceRemoveTree(const std::string& path) {
    // Works from the leaves upward, as a folder can be removed only once it is empty. A missing
    // path is no error. Failed deletions are not reported here. Each level passes its path on as
    // UTF-8 and converts it again through FilePath, so trees deeper than MAX_PATH are reached too.
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    const std::wstring wide = FilePath(path);
    // Tested before anything is changed: a link to a folder has the folder bit as well, so the
    // code below would otherwise list and empty the link's target.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveUnixLink(path);
        return;
    }
    // DeleteFile and RemoveDirectory refuse read-only entries, so the attributes are cleared
    // first. The folder bit is not affected by this call; the decision below uses the value read
    // earlier.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(wide.c_str());
        return;
    }
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((wide + L"\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // FindFirstFile lists "." and ".." too. Without this test the recursion would go round
            // in the same folder or climb into the parent and delete what lies there.
            if (name != L"." && name != L"..") ForceRemoveTree(path + "\\" + Utf8(name));
        } while (FindNextFileW(search, &data));
        FindClose(search);
    }
    RemoveDirectoryW(wide.c_str());
}

// Makes one level only: the parent must exist, so callers create folders from the top down. An
// existing folder is accepted and keeps its content. Attributes of 0 mean that none are set.
bool MakeFolder(const std::string& path, DWORD attributes = 0) {
    const std::wstring wide = FilePath(path);
    const bool ok = CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    if (ok && attributes) SetFileAttributesW(wide.c_str(), attributes);
    if (!ok) Check(false, "fixture: create folder " + path, "created", Format("error %lu", GetLastError()));
    return ok;
}

// Replaces an existing file, but not one that is read-only, which CREATE_ALWAYS refuses; fixtures
// therefore start from an emptied folder. A successful call counts as one passed check, and a
// short write as a failed one.
bool MakeFile(const std::string& path, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    const std::wstring wide = FilePath(path);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Check(false, "fixture: create file " + path, "created", Format("error %lu", GetLastError()));
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // Set once the content is written and the handle closed, so that hidden, system and read-only
    // files are all written in the same way.
    if (attributes != FILE_ATTRIBUTE_NORMAL) SetFileAttributesW(wide.c_str(), attributes);
    return Check(written == bytes.size(), "fixture: write file " + path, std::to_string(bytes.size()),
                 std::to_string(written));
}

// Every entry under `root` (folders end in '\') with each file's bytes and
// attributes, one per line, to compare a tree before and after.
std::string Contents(const std::string& root, const std::string& relative = "") {
    // For a folder the whole text of its subtree is attached to the folder's own line, so sorting
    // one level moves complete subtrees and the result does not depend on the order in which the
    // file system lists names. `relative` grows from "" to "\album" to "\album\one.txt".
    std::vector<std::string> lines;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((FilePath(root + relative) + L"\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return "<cannot list " + root + relative + ">\n";
    do {
        const std::string name = Utf8(data.cFileName);
        if (name == "." || name == "..") continue;
        const std::string entry = relative + "\\" + name;
        // A link is listed like a file, by name and attributes, and is not entered; a link back to
        // a parent would otherwise never end.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            lines.push_back(entry + "\\ " + Hex(data.dwFileAttributes) + "\n" + Contents(root, entry));
        else
            lines.push_back(entry + " " + Hex(data.dwFileAttributes) + " " + Quote(ReadBytes(root + entry)) + "\n");
    } while (FindNextFileW(search, &data));
    FindClose(search);
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& line : lines) out += line;
    return out;
}

// Whether another process holds the file open without FILE_SHARE_DELETE;
// asks without deleting anything.
bool HeldWithoutDeleteSharing(const std::string& path) {
    // Asks for DELETE access and shares everything itself, so a sharing violation can only come
    // from a handle that was opened without delete sharing. Nothing is marked for deletion by the
    // open. A missing file or any other error gives false, as the question was about a holder.
    HANDLE file = CreateFileW(FilePath(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

std::string AppDataFolder() {
    // Empty on failure. main checks this before a case that needs the program runs; without that,
    // DataFolder would name a folder in the root of the current drive, and the cases delete that
    // folder.
    wchar_t path[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return Utf8(path);
}

// The per-user data folder without its trailing separator.
std::string DataFolder() { return AppDataFolder() + "\\Trovamix"; }

// An empty data folder, whatever an earlier case left there.
std::string FreshDataFolder() {
    // This is the same folder the program itself works on, so whatever is in it is lost. It also
    // is one per user, not per case: two cases must not run at the same time in one Wine prefix.
    const std::string data = DataFolder();
    ForceRemoveTree(data);
    MakeFolder(data);
    return data;
}

// ------------------------------------------------------------ the program

struct Options {
    std::string exe;      // the program under test, of the driver's word size
    std::string shipped;  // the 32-bit exe that ships
    // Ends in a backslash, since main cuts the name off behind the last separator. File names are
    // appended to it directly.
    std::string driverFolder;
    std::string self;  // the driver's own exe, for its helper modes
};
// Filled by main before a case is called and read by the cases and fixture helpers from then on.
Options g_options;

// One started process with its handles and the windows found in it. Launch fills `info`, Start the
// window handles, and Alive keeps `running` and `exitCode` up to date. The object owns both
// process handles and closes them in its destructor; window handles belong to the program and go
// stale when it ends.
struct Program {
    PROCESS_INFORMATION info{};
    // The last known state, not a live one: ask Alive, which looks at the process and updates it.
    bool running = false;
    // Meaningful once Alive has returned false. It is 99 when Kill ended the process.
    DWORD exitCode = STILL_ACTIVE;
    HWND window = nullptr;
    HWND uninstallButton = nullptr;
    HWND exitButton = nullptr;
    HWND infoBox = nullptr;

    Program() = default;
    // A copy would close the same two handles a second time and report a running program twice.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    // Still running when its case lets go of it is a failure: ended here.
    ~Program();
};

// Gives an empty text for a window that has gone, so comparisons with a class name simply fail.
std::string ClassOf(HWND window) {
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::wstring WideTextOf(HWND window) {
    // WM_GETTEXT works across processes.
    wchar_t text[4096] = L"";
    // The time-out keeps a hung window, such as the fake catalog of the hung case, from blocking
    // the driver. When nothing is answered the buffer keeps its first zero and the text is empty.
    // The size passed counts characters, not bytes, including the terminator.
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, sizeof text / sizeof text[0], reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 3000, &result);
    return text;
}

std::string TextOf(HWND window) { return Utf8(WideTextOf(window)); }

// Gives 0 when the window no longer exists; no process of a case has that id.
DWORD ProcessOf(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// Includes hidden windows; callers filter by visibility themselves. The callback has to be a
// lambda without captures to convert to a function pointer, so the wanted id and the list travel
// through the LPARAM.
std::vector<HWND> TopWindowsOf(DWORD pid) {
    struct Search {
        DWORD pid;
        std::vector<HWND> found;
    } search{pid, {}};
    EnumWindows(
        [](HWND window, LPARAM param) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (ProcessOf(window) == s->pid) s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// EnumChildWindows goes down to grandchildren as well, so the number of children checked in
// CaseWindowLayout would also show a control nested in another one.
std::vector<HWND> ChildrenOf(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM param) CALLBACK -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Class names are not case-sensitive in Windows, and a control made as "EDIT" reports itself as
// "Edit"; a plain comparison would miss it.
bool SameClass(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

// The caption alone is not enough, because the result box is titled "Uninstaller" too: dialogs,
// class #32770, are ruled out first. Visibility is part of the test so that Start does not go on
// while the window is still being built.
HWND FindMainWindow(DWORD pid) {
    for (HWND window : TopWindowsOf(pid))
        if (!SameClass(ClassOf(window), "#32770") && TextOf(window) == "Uninstaller" && IsWindowVisible(window))
            return window;
    return nullptr;
}

// The program's visible message boxes.
std::vector<HWND> MessageBoxesOf(DWORD pid) {
    // #32770 is the system's dialog class, which message boxes use. Any other visible dialog of
    // the process would be found too and be reported as an extra box.
    std::vector<HWND> boxes;
    for (HWND window : TopWindowsOf(pid))
        if (SameClass(ClassOf(window), "#32770") && IsWindowVisible(window)) boxes.push_back(window);
    return boxes;
}

// GetFocus would answer for the driver's own thread only. Null means that the thread has no focus
// window at the moment or has ended, so callers poll or fall back to the main window.
HWND FocusOf(DWORD threadId) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(threadId, &info)) return nullptr;
    return info.hwndFocus;
}

// The place where the end of a process is noticed: `running` turns false and the exit code is
// stored in the same step. Later calls answer from `running` without asking again.
bool Alive(Program& program) {
    if (!program.running) return false;
    // The handle is tested rather than the exit code, because a process that is still running
    // reports STILL_ACTIVE, 259, which could also be a real exit code.
    if (WaitForSingleObject(program.info.hProcess, 0) == WAIT_OBJECT_0) {
        GetExitCodeProcess(program.info.hProcess, &program.exitCode);
        program.running = false;
    }
    return program.running;
}

// Does nothing when the program has ended by itself, so it can be called on any failure path. It
// reports no failure: the caller has done that or does it next.
void Kill(Program& program, const std::string& why) {
    if (!Alive(program)) return;
    Note("terminating the program (" + why + ")");
    TerminateProcess(program.info.hProcess, 99);
    // TerminateProcess returns before the process is really gone. Without the wait its files might
    // still be in use when the next fixture is laid out; the last call then records the exit code.
    WaitForSingleObject(program.info.hProcess, 5000);
    Alive(program);
}

// Starts a program; the current folder is deliberately another one than
// the program's.
bool Launch(PROCESS_INFORMATION& info, const std::string& exePath, const std::string& arguments = "") {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The path is quoted so that a blank in it does not split the program's name from its
    // arguments. The path is given as the application name as well, so no search takes place.
    std::wstring commandLine = Wide("\"" + exePath + "\"" + (arguments.empty() ? "" : " " + arguments));
    // The Windows folder becomes the child's current folder. A program that looked for
    // data\catalog.ini there instead of beside its own exe would fail the cases that need the
    // file.
    wchar_t windows[MAX_PATH] = L"C:\\windows";
    GetWindowsDirectoryW(windows, MAX_PATH);
    if (CreateProcessW(Wide(exePath).c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, windows,
                       &startup, &info))
        return true;
    return Check(false, "start " + exePath, "a process", Format("CreateProcess error %lu", GetLastError()));
}

// The same for a process that the case ends with.
bool Launch(Program& program, const std::string& exePath, const std::string& arguments = "") {
    // `running` starts as the result of the launch; when it is false, `info` holds no handles and
    // the destructor has nothing to do.
    program.running = Launch(program.info, exePath, arguments);
    return program.running;
}

// Starts a copy of the program and waits for its window and controls.
bool Start(Program& program, const std::string& exePath, DWORD timeoutMs = 30000) {
    // On success all four window handles are valid and the focus has been given time to settle. On
    // false the failure is already reported, so cases simply return; a program still running then,
    // for instance with a missing button, is ended by the destructor.
    if (!Launch(program, exePath)) return false;
    // Only a first hint that start-up is over: the result is ignored, and the wait below for a
    // visible window decides.
    WaitForInputIdle(program.info.hProcess, 10000);
    const bool found = WaitFor(
        [&] {
            program.window = FindMainWindow(program.info.dwProcessId);
            // Ends the wait early when the program has died, instead of sitting out the full
            // time-out. That is why `found` can be true with no window: the report below then
            // gives the exit code.
            return program.window != nullptr || !Alive(program);
        },
        timeoutMs);
    if (!program.window) {
        Kill(program, "no window");
        return Check(false, "the window \"Uninstaller\" appears", "a visible window within the time limit",
                     found ? Format("the program ended with code %lu", program.exitCode) : "none (timed out)");
    }
    for (HWND child : ChildrenOf(program.window)) {
        const std::string cls = ClassOf(child);
        const std::string text = TextOf(child);
        // Controls are recognised by class and caption, as a user would, and not by control id. A
        // button with another text is left out, and the check below reports it as not found.
        if (SameClass(cls, "Button") && text == "Uninstall") program.uninstallButton = child;
        else if (SameClass(cls, "Button") && text == "Exit") program.exitButton = child;
        else if (SameClass(cls, "Edit")) program.infoBox = child;
    }
    Check(program.uninstallButton != nullptr, "the window has a BUTTON \"Uninstall\"", "found", "not found");
    Check(program.exitButton != nullptr, "the window has a BUTTON \"Exit\"", "found", "not found");
    Check(program.infoBox != nullptr, "the window has an EDIT", "found", "not found");
    // Let the start-up finish: the focus is set when the window is activated.
    WaitFor([&] { return FocusOf(program.info.dwThreadId) != nullptr; }, 5000);
    // The outcome of the focus wait is not part of the result; cases that depend on the focus
    // check it themselves.
    return program.uninstallButton && program.exitButton && program.infoBox;
}

// Waits for the program to end; kills it and fails if it does not.
bool WaitExit(Program& program, DWORD timeoutMs, const std::string& what) {
    // False means that the program had to be killed, so its exit code is then 99 and says nothing
    // about the program.
    if (WaitFor([&] { return !Alive(program); }, timeoutMs)) return true;
    Check(false, what, Format("the program ends within %lu ms", timeoutMs), "still running");
    Kill(program, "did not end");
    return false;
}

void CheckExit(Program& program, DWORD timeoutMs, DWORD expectedCode, const std::string& what) {
    // The code is compared only if the program ended by itself; otherwise the 99 set by Kill would
    // add a second, misleading failure.
    if (WaitExit(program, timeoutMs, what + ": the program ends"))
        CheckEq(what + ": exit code", expectedCode, program.exitCode);
}

// The program stays up for `ms` with its window and without a message box.
void CheckStaysUp(Program& program, DWORD ms, const std::string& what) {
    // Stops early when the program ends. Boxes are looked for every 20 ms during the whole span
    // and not only at its end, so one that appeared and closed again in between is noticed too.
    const ULONGLONG end = Now() + ms;
    bool boxSeen = false;
    while (Now() < end && Alive(program)) {
        if (!MessageBoxesOf(program.info.dwProcessId).empty()) boxSeen = true;
        Sleep(20);
    }
    CheckTrue(what + ": the program keeps running", Alive(program),
              Format("it ended with code %lu", program.exitCode));
    CheckTrue(what + ": its window stays", IsWindow(program.window) && IsWindowVisible(program.window));
    CheckTrue(what + ": no message box appears", !boxSeen);
}

Program::~Program() {
    // Null when the process was never started, as when a case gave up in its fixture.
    if (!info.hProcess) return;
    // Runs on every way out of a case, early returns included, so the cases need no clean-up code
    // for the process. The failed check is counted before main prints the total, since the case
    // function has not yet returned to it.
    if (Alive(*this)) {
        Check(false, "the program has ended at the end of the case", "ended", "still running");
        Kill(*this, "end of case");
    }
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

// ------------------------------------------------------------------ input

void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

// Builds the lParam a real key message has: repeat count 1, scan code in bits 16 to 23, bit 29 for
// Alt held, bits 30 and 31 for a release. Tab with scan code 0x0F gives 0x000F0001 when pressed
// and 0xC00F0001 when released.
LPARAM KeyParam(UINT vk, bool up, bool alt) {
    const UINT scan = MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
    LPARAM lParam = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (alt) lParam |= 1 << 29;
    if (up) lParam |= (1u << 30) | (1u << 31);
    return lParam;
}

// A key press posted to the focused control of the program's thread; the
// program's loop translates it into the character message itself.
void PressKey(Program& program, UINT vk) {
    // The keys go to the focused control because that is where real input would arrive. Both
    // messages are posted, so the function returns before they are handled; callers wait for the
    // effect. The release matters for Space, on which a button clicks when the key comes up.
    HWND focus = FocusOf(program.info.dwThreadId);
    if (!focus) focus = program.window;
    PostMessageA(focus, WM_KEYDOWN, vk, KeyParam(vk, false, false));
    PostMessageA(focus, WM_KEYUP, vk, KeyParam(vk, true, false));
}

void PressAltF4(Program& program) {
    HWND focus = FocusOf(program.info.dwThreadId);
    if (!focus) focus = program.window;
    // Keys pressed while Alt is down arrive as WM_SYSKEY messages. Posting does not change the
    // keyboard state, so Alt is conveyed by bit 29 alone. The default handling of F4 as a system
    // key leads to SC_CLOSE; the release of Alt itself arrives as an ordinary WM_KEYUP.
    PostMessageA(focus, WM_SYSKEYDOWN, VK_MENU, KeyParam(VK_MENU, false, true));
    PostMessageA(focus, WM_SYSKEYDOWN, VK_F4, KeyParam(VK_F4, false, true));
    PostMessageA(focus, WM_SYSKEYUP, VK_F4, KeyParam(VK_F4, true, true));
    PostMessageA(focus, WM_KEYUP, VK_MENU, KeyParam(VK_MENU, true, false));
}

// ----------------------------------------------------------- message boxes

struct BoxInfo {
    // A snapshot taken while the box shows. The texts stay valid after the box has closed, the
    // handles do not.
    HWND window = nullptr;
    std::string caption;
    std::wstring wideText;  // compared as read: no code page in between
    std::string text;
    // Parallel to buttonTexts: the same index stands for the same button, which DismissBox relies
    // on.
    std::vector<HWND> buttons;
    std::vector<std::string> buttonTexts;
    HWND owner = nullptr;
    bool iconShown = false;
};

// Reads from outside the process, with a time limit on each message, so a box that is slow to
// answer gives empty fields rather than a blocked driver.
BoxInfo ReadBox(HWND box) {
    BoxInfo info;
    info.window = box;
    info.caption = TextOf(box);
    info.owner = GetWindow(box, GW_OWNER);
    for (HWND child : ChildrenOf(box)) {
        const std::string cls = ClassOf(child);
        // The message text is picked by its control id, 0xFFFF in a system message box, as the
        // icon is a static control too and the class would not tell them apart.
        if (GetDlgCtrlID(child) == 0xFFFF) {
            info.wideText = WideTextOf(child);
            info.text = Utf8(info.wideText);
        }
        // Hidden buttons are skipped: the question is what the user can press.
        if (SameClass(cls, "Button") && IsWindowVisible(child)) {
            info.buttons.push_back(child);
            info.buttonTexts.push_back(TextOf(child));
        }
        // An icon static that is visible and holds an icon (icon handles
        // are system-wide, so STM_GETICON is meaningful across processes).
        if (SameClass(cls, "Static") && IsWindowVisible(child) &&
            (GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            // Stays 0 when the control holds no icon or does not answer in time, and both count as
            // no icon.
            DWORD_PTR icon = 0;
            SendMessageTimeoutA(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 3000, &icon);
            if (icon) info.iconShown = true;
        }
    }
    return info;
}

// Waits for the program's message box; fails (and kills) on time-out.
bool WaitBox(Program& program, DWORD timeoutMs, BoxInfo& info, const std::string& what) {
    // On success `info` describes the first box found. On failure the program has been killed, so
    // the ExitNormally that follows in the cases finds it ended and adds no further failure.
    HWND box = nullptr;
    WaitFor(
        [&] {
            const auto boxes = MessageBoxesOf(program.info.dwProcessId);
            if (!boxes.empty()) box = boxes.front();
            return box != nullptr || !Alive(program);
        },
        timeoutMs);
    if (!box) {
        Check(false, what, Format("a message box within %lu ms", timeoutMs),
              Alive(program) ? "none" : Format("none; the program ended with code %lu", program.exitCode));
        Kill(program, "no message box");
        return false;
    }
    // The text is set while the dialog initialises; give it a moment.
    WaitFor([&] { return !ReadBox(box).text.empty(); }, 2000);
    info = ReadBox(box);
    // Counted again after the box was read, so a second box that came up meanwhile is reported.
    CheckEq(what + ": one message box", 1, static_cast<long long>(MessageBoxesOf(program.info.dwProcessId).size()));
    return true;
}

// Closes a box with its OK button and waits until it is gone.
void DismissBox(Program& program, const BoxInfo& box) {
    // Looks for the button by its text, so the normal way of closing is the one a user takes. The
    // click is posted: a sent one would make the driver wait for whatever the program does after
    // the box returns.
    HWND ok = nullptr;
    for (std::size_t i = 0; i < box.buttons.size(); ++i)
        if (box.buttonTexts[i] == "OK") ok = box.buttons[i];
    if (ok) Click(ok);
    else PostMessageA(box.window, WM_COMMAND, IDOK, 0);
    // A box counts as closed when its window is destroyed, hidden, or the whole program has ended,
    // as happens after the error report. If the click had no effect, the command is sent directly
    // as a second try, and only the failure of that try is a failed check.
    if (!WaitFor([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window) || !Alive(program); }, 5000)) {
        Note("the box did not close on BM_CLICK; sending WM_COMMAND IDOK");
        PostMessageA(box.window, WM_COMMAND, IDOK, 0);
        CheckTrue("the message box closes with OK",
                  WaitFor([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window) || !Alive(program); },
                          5000));
    }
}

// Collects the captions of all visible buttons, so that the report for a box with OK and Cancel
// reads "OK", "Cancel" and not just a wrong count.
void CheckSingleOk(const std::string& what, const BoxInfo& box) {
    std::string texts;
    for (const auto& text : box.buttonTexts) texts += (texts.empty() ? "" : ", ") + Quote(text);
    Check(box.buttonTexts.size() == 1 && box.buttonTexts[0] == "OK", what + ": a single OK button", "\"OK\"",
          texts.empty() ? "no button" : texts);
}

// The uninstall action's box: caption, text, one OK, no owner, main window
// enabled while it shows.
void CheckResultBox(Program& program, const BoxInfo& box, const std::string& expectedText) {
    // Called while the box is still open: the last check asks for the state of the main window at
    // that moment, so it has to come before DismissBox.
    CheckEq("result box: caption", "Uninstaller", box.caption);
    Check(Wide(expectedText) == box.wideText, "result box: text", Quote(expectedText), Quote(box.text));
    CheckSingleOk("result box", box);
    // A box with an owner would disable that owner while it shows. The missing owner and the
    // enabled main window checked below are two sides of the same behaviour.
    CheckHex("result box: no owner window (GW_OWNER)", 0, reinterpret_cast<ULONG_PTR>(box.owner));
    CheckTrue("result box: no icon (MB_OK)", !box.iconShown);
    CheckTrue("result box: the main window stays enabled while it shows", IsWindowEnabled(program.window) != 0);
}

// ------------------------------------------------------------- fake CD folder

// The case's own scratch folder, beside no other case's. Outside the user's
// profile, so that a CD's path stays plain whatever the user's name.
std::string CaseFolder() {
    wchar_t windows[MAX_PATH] = L"C:\\windows";
    GetWindowsDirectoryW(windows, MAX_PATH);
    // The first three characters of the Windows folder are its drive root, so "C:\windows" gives
    // "C:\trovamix-e2e" and below it a folder named after the case. Nothing is emptied here, so a
    // helper can call this again later in a case.
    const std::string root = Utf8(std::wstring(windows, 3)) + "trovamix-e2e";
    MakeFolder(root);
    MakeFolder(root + "\\" + g_case);
    return root + "\\" + g_case;
}

// A fresh folder with a copy of the program; catalogIni == nullptr means no
// settings file, makeData == false no data folder at all.
std::string MakeCd(const char* catalogIni, bool makeData = true) {
    // Must come first in a case: it wipes the whole case folder, and with it a link target or a
    // planted DLL put there earlier. The result is the path of the copied program, not that of the
    // folder.
    const std::string cd = CaseFolder();
    ForceRemoveTree(cd);
    MakeFolder(cd);
    const std::string exe = cd + "\\Uninstall.exe";
    if (!CopyFileW(Wide(g_options.exe).c_str(), FilePath(exe).c_str(), FALSE))
        Check(false, "fixture: copy " + g_options.exe, "copied", Format("error %lu", GetLastError()));
    if (makeData) MakeFolder(cd + "\\data");
    // Needs the data folder, so a caller that passes makeData == false must pass no settings text
    // either, as RunErrorCase does.
    if (catalogIni) MakeFile(cd + "\\data\\catalog.ini", catalogIni);
    return exe;
}

// An earlier title line (LF only), lines that are no entry of "title", and
// the last entry, which counts.
const char kCatalogIni[] =
    "[General]\r\n"
    "title=Old Catalog\n"
    "Title=Wrong Case\r\n"
    "title =Wrong Blank\r\n"
    "title=Spring Catalog\r\n"
    "version=7\r\n";
// What the program has to search for with the settings above: the value of the last line that
// begins exactly with "title=", followed by " - Trovamix". The other title lines give the captions
// that CaseUninstallClosesCatalog uses as decoys.
const char kCatalogCaption[] = "Spring Catalog - Trovamix";

// ------------------------------------------------------------ fake catalog

std::atomic<bool> g_catalogClassReady{false};

// Shared between the driver's main thread and the catalog's own thread. The settings are written
// before the thread starts and not changed afterwards; what the thread reports back is atomic. The
// file handle is used on the catalog thread alone, so it needs no protection.
struct FakeCatalog {
    std::string caption;
    std::string heldFile;  // held open, without FILE_SHARE_DELETE, until WM_CLOSE
    std::string marker;    // whose presence is recorded at WM_CLOSE
    bool hang = false;     // stops pumping after creation
    DWORD lingerMs = 0;    // how long the file stays held after the window is gone
    HANDLE thread = nullptr;
    // Set by the thread once the window has been tried and `window` and `fileHeld` are final;
    // OpenCatalog reads neither before that.
    HANDLE ready = nullptr;
    // Asks the thread to end. A window can be destroyed only by the thread that made it, so the
    // driver signals instead of destroying it.
    HANDLE release = nullptr;
    std::atomic<HWND> window{nullptr};
    // True after WM_CLOSE only, not when the driver itself takes the window down at the end. It
    // therefore tells whether the program asked this window to close.
    std::atomic<bool> closed{false};
    std::atomic<bool> markerAtClose{false};
    std::atomic<bool> fileHeld{false};
    std::atomic<ULONGLONG> closeTime{0};
    HANDLE file = INVALID_HANDLE_VALUE;
};

LRESULT CALLBACK CatalogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive during creation, since the pointer is stored only after
    // CreateWindowExW has returned. WM_CLOSE tests for it.
    auto* catalog = reinterpret_cast<FakeCatalog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_CLOSE:
        if (catalog) {
            // Only the first close request is recorded. `closed` is set last, so a reader that
            // sees it true finds the time and the marker result already final.
            if (!catalog->closed) {
                catalog->closeTime = Now();
                catalog->markerAtClose = !catalog->marker.empty() && PathExists(catalog->marker);
                catalog->closed = true;
            }
            // Without a linger time the file is let go before the window disappears, so a program
            // that waits for the window can delete the file at once. With one, the handle stays
            // open and CatalogThread closes it later.
            if (catalog->file != INVALID_HANDLE_VALUE && !catalog->lingerMs) {
                CloseHandle(catalog->file);
                catalog->file = INVALID_HANDLE_VALUE;
            }
        }
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

DWORD WINAPI CatalogThread(LPVOID param) {
    auto* catalog = static_cast<FakeCatalog*>(param);
    // Opened before the window exists: whoever can find the window can count on the file being
    // held. Leaving out FILE_SHARE_DELETE is what makes a deletion fail until the handle is
    // closed.
    if (!catalog->heldFile.empty()) {
        catalog->file = CreateFileW(FilePath(catalog->heldFile).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        catalog->fileHeld = catalog->file != INVALID_HANDLE_VALUE;
    }
    // Created without WS_VISIBLE, so it does not get in the way on the screen; FindWindow finds
    // hidden windows as well.
    HWND window = CreateWindowExW(0, L"TFORM1", Wide(catalog->caption).c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 300, 120,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(catalog));
    catalog->window = window;
    // Make sure the thread has a message queue before anyone sends to it.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    // Comes after the window handle, the file state and the message queue are in place, because
    // OpenCatalog goes on as soon as this is set.
    SetEvent(catalog->ready);
    if (!window) return 1;
    // A thread that has a window but takes no messages is what the system treats as hung. The wait
    // ends with `release`, at the latest after a minute, and then the normal loop below takes
    // over.
    if (catalog->hang) WaitForSingleObject(catalog->release, 60000);  // no pumping: hung
    // Two minutes are the thread's own limit, so it ends even if nobody releases it.
    const ULONGLONG deadline = Now() + 120000;
    while (Now() < deadline) {
        // Wakes for the release event, for a message, or after 200 ms to look at the deadline.
        // `release` is a manual-reset event and stays set, so after a release each round gets
        // WAIT_OBJECT_0 again.
        const DWORD wait = MsgWaitForMultipleObjects(1, &catalog->release, FALSE, 200, QS_ALLINPUT);
        bool quit = false;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) quit = true;
            else DispatchMessageA(&message);
        }
        if (quit) break;
        // Release without a close request: the window is destroyed here, on its own thread, and
        // the next line leaves the loop. `closed` stays false on this path, so the linger below is
        // skipped and clean-up is quick.
        if (wait == WAIT_OBJECT_0 && catalog->window && IsWindow(catalog->window)) DestroyWindow(catalog->window);
        if (wait == WAIT_OBJECT_0 && !IsWindow(window)) break;
    }
    // The window has gone at this point but the file is still held, which is the gap that
    // CaseUninstallCatalogLetsGoLate is about.
    if (catalog->closed && catalog->lingerMs) Sleep(catalog->lingerMs);
    if (catalog->file != INVALID_HANDLE_VALUE) CloseHandle(catalog->file);
    catalog->file = INVALID_HANDLE_VALUE;
    return 0;
}

// Keeps each catalog alive until CloseCatalogs. The threads hold plain pointers to them, so the
// objects live on the heap and do not move when the vector grows.
std::vector<std::unique_ptr<FakeCatalog>> g_catalogs;

FakeCatalog* OpenCatalog(const std::string& caption, const std::string& heldFile = "", const std::string& marker = "",
                         bool hang = false, DWORD lingerMs = 0) {
    // A window class may be registered once per process; a second catalog uses the one that is
    // there.
    if (!g_catalogClassReady) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = CatalogProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TFORM1";
        RegisterClassA(&windowClass);
        g_catalogClassReady = true;
    }
    auto catalog = std::make_unique<FakeCatalog>();
    catalog->caption = caption;
    catalog->heldFile = heldFile;
    catalog->marker = marker;
    catalog->hang = hang;
    catalog->lingerMs = lingerMs;
    // Both events are manual-reset: once set, they stay set for every later wait.
    catalog->ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    catalog->release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    catalog->thread = CreateThread(nullptr, 0, CatalogThread, catalog.get(), 0, nullptr);
    // Without this wait the window handle and `fileHeld` might be read before the thread has
    // written them, and the program might be started before there is a window to find.
    WaitForSingleObject(catalog->ready, 10000);
    FakeCatalog* result = catalog.get();
    CheckTrue("fixture: catalog window \"" + caption + "\" exists", result->window.load() != nullptr);
    if (!heldFile.empty()) CheckTrue("fixture: the catalog holds " + heldFile + " open", result->fileHeld);
    // Moving the unique_ptr does not move the object, so `result` and the thread's pointer remain
    // valid until CloseCatalogs clears the list.
    g_catalogs.push_back(std::move(catalog));
    return result;
}

// Called by main after each case and harmless when there are no catalogs. The objects are freed
// only after their threads have ended or been terminated, since the threads use them to the last.
void CloseCatalogs() {
    for (auto& catalog : g_catalogs) {
        SetEvent(catalog->release);
        // An empty message that wakes the thread's loop, so it sees the release without delay.
        if (catalog->window && IsWindow(catalog->window)) PostMessageA(catalog->window, WM_NULL, 0, 0);
        if (WaitForSingleObject(catalog->thread, 10000) != WAIT_OBJECT_0) {
            Note("catalog thread did not end; terminating it");
            TerminateThread(catalog->thread, 1);
        }
        CloseHandle(catalog->thread);
        CloseHandle(catalog->ready);
        CloseHandle(catalog->release);
    }
    g_catalogs.clear();
}

// --------------------------------------------------------------- hook query

HWND g_replyWindow = nullptr;
// Written by ReplyProc and read by Query and ChangeDpi. All of them run on the driver's main
// thread, which owns the reply window, so no lock is needed.
HookReply g_reply{};
bool g_replyReceived = false;

// Receives what the hook sends back from inside the program. It runs while the driver is within
// SendMessageTimeout or PeekMessage, as those let sent messages through.
LRESULT CALLBACK ReplyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The size is compared before the copy, so both sides must be built with the same
        // HookReply. The block belongs to the system and is valid only during this call, hence the
        // copy.
        if (data && data->cbData == sizeof(HookReply)) {
            std::memcpy(&g_reply, data->lpData, sizeof g_reply);
            g_replyReceived = true;
        }
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Takes the hook off again at the end of its scope. The cases declare it after their Program, so
// it is destroyed first, before the program's handles are closed.
struct Hook {
    HHOOK handle = nullptr;
    ~Hook() {
        if (handle) UnhookWindowsHookEx(handle);
    }
};

// Installs the hook DLL on the program's thread.
bool InstallHook(Program& program, Hook& hook) {
    // The reply window is made once and has no size and no visible style. It must exist before the
    // first query, because its handle is sent along as the address for the answer.
    if (!g_replyWindow) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = ReplyProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TrovamixE2EReply";
        RegisterClassA(&windowClass);
        g_replyWindow = CreateWindowExA(0, windowClass.lpszClassName, "e2e reply", WS_POPUP, 0, 0, 0, 0, nullptr,
                                        nullptr, windowClass.hInstance, nullptr);
    }
    const std::string dll = g_options.driverFolder + "e2ehook.dll";
    HMODULE module = LoadLibraryA(dll.c_str());
    if (!module) return Check(false, "load " + dll, "loaded", Format("error %lu", GetLastError()));
    // A hook on a thread of another process has to be in a DLL, as the system loads it into that
    // process. It follows that the DLL and the program must be of the same word size.
    auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, "E2ECallWndProc")));
    if (!proc) return Check(false, "hook procedure in " + dll, "found", "missing");
    // Limited to the program's one thread, so windows of other programs are not affected.
    hook.handle = SetWindowsHookExA(WH_CALLWNDPROC, proc, module, program.info.dwThreadId);
    return Check(hook.handle != nullptr, "SetWindowsHookEx(WH_CALLWNDPROC) on the program's thread", "a hook",
                 Format("error %lu", GetLastError()));
}

// Asks the hook about one window of the program. When false is returned, `reply` holds whatever
// the last answer left, so the result must be tested before any field is used.
bool Query(HWND target, HookReply& reply) {
    // Both sides register the same text and get the same message number, one that no ordinary
    // window message uses.
    static const UINT message = RegisterWindowMessageA(E2E_QUERY_MESSAGE);
    g_replyReceived = false;
    DWORD_PTR result = 0;
    // Has to be sent and not posted: a WH_CALLWNDPROC hook sees sent messages only. While the
    // driver waits here it still takes messages sent to its own windows, so the answer can arrive
    // before the call returns.
    SendMessageTimeoutA(target, message, reinterpret_cast<WPARAM>(g_replyWindow), kQueryFontAndIcons,
                        SMTO_ABORTIFHUNG, 5000, &result);
    // A reply may still be on its way as a sent message.
    WaitFor(
        [&] {
            MSG m;
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
            return g_replyReceived;
        },
        1000);
    reply = g_reply;
    return g_replyReceived;
}

// ------------------------------------------------------------------- cases

RECT ClientRectOf(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    // A RECT has the memory layout of two POINTs, so both corners are converted from screen to
    // client coordinates of the parent in one call.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Position and size are compared as one text, so a single report shows all four values: a
// rectangle from (4,60) to (237,82) reads "(4,60) 233x22".
void CheckGeometry(const std::string& what, HWND control, int left, int top, int width, int height) {
    const RECT rect = ClientRectOf(control);
    const std::string expected = Format("(%d,%d) %dx%d", left, top, width, height);
    const std::string actual = Format("(%ld,%ld) %ldx%ld", rect.left, rect.top, rect.right - rect.left,
                                      rect.bottom - rect.top);
    CheckEq(what + ": position and size in the client area", expected, actual);
}

// Compared character by character with the control's text: the leading empty line, the blanks and
// the wording are all part of what is expected, so nothing here may be tidied up.
const char kInfoText[] = "\r\nTrovamix Uninstaller\r\n     ! For CD -  Users Only!\r\n";
const char kSuccessText[] = "Trovamix has been successfully uninstall!";

// The incomplete-uninstall box: its opening and folder line, then what stayed
// (one line each, with its reason), then advice that fits what stayed.
const char kIncompleteOpening[] =
    "Trovamix could not be completely uninstalled.\r\n\r\nSome of its data is still in the folder\r\n";
// Two endings exist because trying again helps only when something may have let go by then. For
// read-only files, links and folders left in place a second click changes nothing, and the cases
// expect the advice below.
const char kTryAgainAdvice[] = "Close Trovamix and click Uninstall again, or delete the rest of that folder by hand.";
const char kByHandAdvice[] = "You can delete the rest of that folder by hand.";

// Each line in `stayedLines` must bring its own line end; the one added here makes the empty line
// before the advice. "a.txt: read-only\r\n" thus gives the entry, an empty line, and then the
// advice.
std::string IncompleteText(const std::string& dataFolder, const std::string& stayedLines, const std::string& advice) {
    return kIncompleteOpening + dataFolder + "\r\n\r\nWhat stayed:\r\n" + stayedLines + "\r\n" + advice;
}

// For boxes whose entries come in the file system's own order: each listed
// line is one of `lines` (a line ending in '*' stands for any line it
// begins), at most three of `total` are listed, the rest counted.
void CheckIncompleteBox(Program& program, const BoxInfo& box, const std::string& dataFolder,
                        const std::vector<std::string>& lines, std::size_t total, const std::string& advice) {
    // Passing the box's own text as the expected one makes the text comparison pass and keeps the
    // checks on caption, button, owner, icon and main window.
    CheckResultBox(program, box, box.text);  // all but the text
    const std::string head = kIncompleteOpening + dataFolder + "\r\n\r\nWhat stayed:\r\n";
    if (!Check(box.text.compare(0, head.size(), head) == 0, "result box: opening and folder line", Quote(head),
               Quote(box.text)))
        return;
    std::vector<std::string> listed;
    std::size_t at = head.size();
    // Takes line after line until an empty one, where the next line end stands right at `at`. The
    // loop leaves `at` on that empty line, which the last check uses as its starting point.
    for (std::size_t end; (end = box.text.find("\r\n", at)) != std::string::npos && end != at; at = end + 2)
        listed.push_back(box.text.substr(at, end - at));
    const std::size_t shown = std::min<std::size_t>(total, 3);
    std::string more;
    // With four entries three are shown, so the last line taken must be "and 1 more". It is
    // removed from the list so that it is not looked up among the patterns.
    if (total > shown && !listed.empty()) {
        more = listed.back();
        listed.pop_back();
        CheckEq("result box: the entries not listed are counted",
                Format("and %lu more", static_cast<unsigned long>(total - shown)), more);
    }
    CheckEq("result box: entries listed", static_cast<long long>(shown), static_cast<long long>(listed.size()));
    std::vector<std::string> seen;
    for (const std::string& line : listed) {
        bool known = false;
        for (const std::string& pattern : lines)
            known = known || line == pattern ||
                    (!pattern.empty() && pattern.back() == '*' && line.compare(0, pattern.size() - 1, pattern, 0,
                                                                                pattern.size() - 1) == 0);
        // Builds the whole list of permitted lines for the report, since the order, and therefore
        // which one was meant, is unknown.
        std::string all;
        for (const std::string& pattern : lines) all += "\n       " + Quote(pattern);
        Check(known, "result box: an entry that stayed, with its reason", "one of" + all, Quote(line));
        // Two copies of one permitted line would have the right count and both be known, so
        // repetition is checked separately.
        CheckTrue("result box: listed once: " + line, std::count(seen.begin(), seen.end(), line) == 0);
        seen.push_back(line);
    }
    // `at` stands on the empty line, so what remains has to be its line end followed by the advice
    // and nothing after it.
    CheckEq("result box: the advice after the list", "\r\n" + advice, box.text.substr(std::min(at, box.text.size())));
}

void ExitNormally(Program& program, const std::string& what) {
    // A program that has already ended or been killed was dealt with where that happened; clicking
    // Exit then would only add a failure that follows from the first.
    if (!Alive(program)) return;
    Click(program.exitButton);
    CheckExit(program, 10000, 0, what);
}

void CaseWindowLayout() {
    Program program;
    if (!Start(program, MakeCd(kCatalogIni))) return;
    HWND window = program.window;
    CheckEq("window caption", "Uninstaller", TextOf(window));
    CheckTrue("the window is top-level (no parent)", GetParent(window) == nullptr);
    CheckEq("EDIT class", "Edit", ClassOf(program.infoBox));
    CheckEq("EDIT text", kInfoText, TextOf(program.infoBox));
    CheckGeometry("\"Uninstall\" button", program.uninstallButton, 4, 60, 233, 22);
    CheckGeometry("\"Exit\" button", program.exitButton, 4, 90, 233, 22);
    CheckGeometry("EDIT", program.infoBox, 4, 6, 233, 47);
    // Guards against extra controls, which the checks by name and class above would not notice.
    CheckEq("number of child controls", 3, static_cast<long long>(ChildrenOf(window).size()));

    // Client area: 243 x 119 measured with the resizable frame, outer size
    // kept when the frame became the dialog frame.
    RECT resizable{0, 0, 243, 119};
    // Gives the outer size that a 243x119 client area needs with a resizable frame. The rectangle
    // grows outward, so its left and top become negative and only the differences are sizes.
    AdjustWindowRectEx(&resizable, WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, FALSE,
                       WS_EX_CONTROLPARENT);
    const int outerWidth = resizable.right - resizable.left;
    const int outerHeight = resizable.bottom - resizable.top;
    // An empty rectangle grows by exactly the frame, so width and height of the result are what
    // the window's real styles take away from the client area.
    RECT dialog{0, 0, 0, 0};
    AdjustWindowRectEx(&dialog, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE)));
    const int frameWidth = dialog.right - dialog.left;
    const int frameHeight = dialog.bottom - dialog.top;
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    CheckEq("outer size (243x119 client with the resizable frame)", Format("%dx%d", outerWidth, outerHeight),
            Format("%dx%d", width, height));
    CheckEq("client size (outer size less the dialog frame)",
            Format("%dx%d", outerWidth - frameWidth, outerHeight - frameHeight),
            Format("%ldx%ld", client.right, client.bottom));
    Check(client.right >= 243 && client.bottom >= 119, "client area at least 243x119", ">= 243x119",
          Format("%ldx%ld", client.right, client.bottom));

    // Centring on the primary screen, halved by a shift.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    CheckEq("window position: centred on the screen",
            Format("(%d,%d)", (screenWidth - width) >> 1, (screenHeight - height) >> 1),
            Format("(%ld,%ld)", outer.left, outer.top));
    ExitNormally(program, "Exit");
}

void CaseWindowStyles() {
    Program program;
    if (!Start(program, MakeCd(kCatalogIni))) return;
    // A window style has 32 bits, but the call returns a LONG_PTR. The mask keeps a set top bit
    // from showing up as a row of extra ones on 64-bit.
    const auto style = [](HWND w) { return static_cast<unsigned long long>(GetWindowLongPtrA(w, GWL_STYLE)) & 0xFFFFFFFF; };
    const auto exStyle = [](HWND w) { return static_cast<unsigned long long>(GetWindowLongPtrA(w, GWL_EXSTYLE)) & 0xFFFFFFFF; };
    CheckBits("window style", style(program.window),
              WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VISIBLE,
              WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD | WS_DISABLED);
    CheckBits("window extended style", exStyle(program.window),
              WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT, 0);
    for (HWND button : {program.uninstallButton, program.exitButton}) {
        const std::string name = "button \"" + TextOf(button) + "\"";
        CheckBits(name + " style", style(button), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHLIKE,
                  WS_DISABLED);
        // BS_PUSHBUTTON has the value 0, so it can't be tested as a bit: the whole type field is
        // cut out and compared.
        CheckHex(name + " type is BS_PUSHBUTTON", BS_PUSHBUTTON, style(button) & BS_TYPEMASK);
        CheckBits(name + " extended style", exStyle(button), WS_EX_CONTROLPARENT, 0);
    }
    CheckBits("EDIT style", style(program.infoBox), WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_CENTER,
              WS_BORDER | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP | WS_DISABLED);
    CheckBits("EDIT extended style", exStyle(program.infoBox), 0, WS_EX_CLIENTEDGE);
    CheckHex("window class icon (GCLP_HICON)", 0, static_cast<ULONG_PTR>(GetClassLongPtrA(program.window, GCLP_HICON)));
    ExitNormally(program, "Exit");
}

// A font handle is valid only inside the process that made it, so the driver can't read the font
// behind WM_GETFONT. The hook reads the font's data there and sends it back as plain values.
void CaseWindowFonts() {
    Program program;
    if (!Start(program, MakeCd(kCatalogIni))) return;
    Hook hook;
    if (InstallHook(program, hook)) {
        struct Expected {
            const char* name;
            // The expected weight is the one value that differs: 0 leaves the choice to the
            // system, 700 is bold.
            HWND control;
            LONG weight;
        } expected[] = {{"\"Uninstall\" button", program.uninstallButton, 0},
                        {"\"Exit\" button", program.exitButton, 0},
                        {"EDIT", program.infoBox, 700}};
        for (const auto& e : expected) {
            HookReply reply{};
            if (!Check(Query(e.control, reply), std::string(e.name) + ": font query through the hook",
                       "a reply from inside the program", "none (the hook did not answer)"))
                continue;
            if (!CheckTrue(std::string(e.name) + ": has a font (WM_GETFONT)", reply.hasFont != 0)) continue;
            CheckEq(std::string(e.name) + ": font face", "MS Sans Serif", reply.font.lfFaceName);
            CheckEq(std::string(e.name) + ": lfHeight", 8, reply.font.lfHeight);
            CheckEq(std::string(e.name) + ": lfWeight", e.weight, reply.font.lfWeight);
            CheckEq(std::string(e.name) + ": lfWidth", 0, reply.font.lfWidth);
            CheckEq(std::string(e.name) + ": lfCharSet", DEFAULT_CHARSET, reply.font.lfCharSet);
            // The three flags are combined into one value, which is 0 only if each of them is 0.
            CheckEq(std::string(e.name) + ": lfItalic/lfUnderline/lfStrikeOut", 0,
                    reply.font.lfItalic | reply.font.lfUnderline | reply.font.lfStrikeOut);
        }
        HookReply reply{};
        // Here the window itself is the target, so the same query returns its icons instead of a
        // control's font.
        if (Check(Query(program.window, reply), "window: icon query through the hook", "a reply", "none")) {
            CheckHex("window: WM_GETICON ICON_BIG in-process", 0, reply.bigIcon);
            CheckHex("window: WM_GETICON ICON_SMALL in-process", 0, reply.smallIcon);
            CheckHex("window: class icon in-process", 0, reply.classIcon);
            CheckHex("window: WM_GETFONT (the window itself has no font)", 0, reply.hasFont);
        }
    }
    ExitNormally(program, "Exit");
}

// The window does not behave like a dialog: Tab does not move on to Exit, Enter does not press the
// button, and Escape does not close. The file in the data folder is a tripwire, as a key that
// started the uninstall would delete it.
void CaseWindowFocusKeys() {
    const std::string exe = MakeCd(kCatalogIni);
    ForceRemoveTree(DataFolder());
    MakeFolder(DataFolder());
    MakeFile(DataFolder() + "\\keep.txt", "keep");
    Program program;
    if (!Start(program, exe)) return;
    const DWORD thread = program.info.dwThreadId;
    WaitFor([&] { return FocusOf(thread) == program.uninstallButton; }, 3000);
    CheckHex("focus after start is on \"Uninstall\"", reinterpret_cast<ULONG_PTR>(program.uninstallButton),
             reinterpret_cast<ULONG_PTR>(FocusOf(thread)));
    struct Key {
        UINT vk;
        const char* name;
    } keys[] = {{VK_TAB, "Tab"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Escape"}, {VK_TAB, "Tab again"}};
    for (const auto& key : keys) {
        PressKey(program, key.vk);
        // The key is only posted, so its effect may come later. The 800 ms give it time to show,
        // and the focus is checked after that.
        CheckStaysUp(program, 800, key.name);
        CheckHex(std::string(key.name) + ": focus stays on \"Uninstall\"",
                 reinterpret_cast<ULONG_PTR>(program.uninstallButton), reinterpret_cast<ULONG_PTR>(FocusOf(thread)));
    }
    CheckTrue("the data folder is untouched by the keys", PathExists(DataFolder() + "\\keep.txt"));
    ExitNormally(program, "Exit");
    ForceRemoveTree(DataFolder());
}

void CaseWindowFixedSize() {
    Program program;
    if (!Start(program, MakeCd(kCatalogIni))) return;
    // The window's own size is the yardstick: minimum and maximum tracking size must both equal
    // it, which leaves nothing to drag. The case therefore works at any DPI and is used again by
    // CaseDpi150WindowFixedSize.
    RECT outer{};
    GetWindowRect(program.window, &outer);
    const long width = outer.right - outer.left;
    const long height = outer.bottom - outer.top;
    MINMAXINFO info{};
    DWORD_PTR result = 0;
    if (CheckTrue("WM_GETMINMAXINFO answered",
                  SendMessageTimeoutA(program.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info),
                                      SMTO_ABORTIFHUNG, 5000, &result) != 0)) {
        CheckEq("minimum tracking size is the window's size", Format("%ldx%ld", width, height),
                Format("%ldx%ld", info.ptMinTrackSize.x, info.ptMinTrackSize.y));
        CheckEq("maximum tracking size is the window's size", Format("%ldx%ld", width, height),
                Format("%ldx%ld", info.ptMaxTrackSize.x, info.ptMaxTrackSize.y));
    }
    // Window rectangles exclude their right and bottom edge, so the last pixel that belongs to the
    // window is at right - 1 and bottom - 1. The midpoints keep the edge probes away from the
    // corners.
    const long midX = (outer.left + outer.right) / 2;
    const long midY = (outer.top + outer.bottom) / 2;
    struct Point {
        const char* name;
        long x, y;
    } points[] = {{"left edge", outer.left, midY},          {"right edge", outer.right - 1, midY},
                  {"bottom edge", midX, outer.bottom - 1},   {"top-left corner", outer.left, outer.top},
                  {"top-right corner", outer.right - 1, outer.top},
                  {"bottom-left corner", outer.left, outer.bottom - 1},
                  {"bottom-right corner", outer.right - 1, outer.bottom - 1}};
    for (const auto& point : points) {
        DWORD_PTR hit = 0;
        SendMessageTimeoutA(program.window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y), SMTO_ABORTIFHUNG, 5000,
                            &hit);
        // The hit codes from HTLEFT, 10, to HTBOTTOMRIGHT, 17, are the ones that start resizing;
        // any other code will do here.
        Check(!(hit >= HTLEFT && hit <= HTBOTTOMRIGHT), std::string("WM_NCHITTEST on the ") + point.name,
              "no sizing code (not 10..17)", std::to_string(hit));
    }
    ExitNormally(program, "Exit");
}

// Waits (bounded) for the program to end; tells whether a message box
// showed meanwhile.
bool BoxSeenWhileEnding(Program& program, DWORD timeoutMs) {
    // Reports no failure when the time runs out. The callers follow with CheckExit, which does.
    bool boxSeen = false;
    WaitFor(
        [&] {
            if (!MessageBoxesOf(program.info.dwProcessId).empty()) boxSeen = true;
            return !Alive(program);
        },
        timeoutMs);
    return boxSeen;
}

void CaseExitButton() {
    Program program;
    if (!Start(program, MakeCd(kCatalogIni))) return;
    Click(program.exitButton);
    const bool boxSeen = BoxSeenWhileEnding(program, 10000);
    // The waiting is done already. The 1 ms is enough because WaitFor tests its condition before
    // it looks at the time.
    CheckExit(program, 1, 0, "Exit");
    CheckTrue("no message box on Exit", !boxSeen);
}

void CaseCloseSysCommand() {
    Program program;
    if (!Start(program, MakeCd(kCatalogIni))) return;
    // The command that the close button in the title bar and the system menu produce, which is
    // another way in than a WM_CLOSE posted directly.
    PostMessageA(program.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    CheckExit(program, 10000, 0, "WM_SYSCOMMAND SC_CLOSE");
}

void CaseCloseAltF4() {
    Program program;
    if (!Start(program, MakeCd(kCatalogIni))) return;
    PressAltF4(program);
    CheckExit(program, 10000, 0, "Alt+F4");
}

// A second request may reach the window while the first is being handled or after the window has
// gone. Neither order may change the exit code. The blocks make sure that the first process is
// finished before the second starts.
void CaseCloseTwice() {
    const std::string exe = MakeCd(kCatalogIni);
    {
        Program program;
        if (Start(program, exe)) {
            Click(program.exitButton);
            Click(program.exitButton);
            CheckExit(program, 10000, 0, "two clicks on Exit");
        }
    }
    {
        Program program;
        if (Start(program, exe)) {
            PostMessageA(program.window, WM_CLOSE, 0, 0);
            PostMessageA(program.window, WM_CLOSE, 0, 0);
            CheckExit(program, 10000, 0, "two WM_CLOSE");
        }
    }
}

// A click queued behind the close request is still delivered before the
// window goes: the quit only ends the loop once the queue is drained.
void CaseCloseThenQueuedClick() {
    const std::string exe = MakeCd(kCatalogIni);
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\queued.txt", "q");
    Program program;
    if (!Start(program, exe)) return;
    // Both are queued while the program's thread is held: otherwise it may
    // take the close, and the quit behind it, before the click arrives.
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(program.window, nullptr));
    if (!CheckTrue("the program's thread can be held", thread != nullptr)) return;
    // With the thread held, both messages are certain to be in its queue before it takes the
    // first, so the outcome does not depend on timing. Nothing between here and ResumeThread may
    // wait for the program.
    SuspendThread(thread);
    PostMessageA(program.window, WM_CLOSE, 0, 0);
    Click(program.uninstallButton);
    ResumeThread(thread);
    CloseHandle(thread);
    // No box is dismissed here: the program has to end by itself, even though it carries out an
    // uninstall on its way.
    CheckExit(program, 15000, 0, "WM_CLOSE followed by a click on Uninstall");
    CheckTrue("the queued click ran the uninstall", !PathExists(data));
}

void CaseEndSession() {
    Program program;
    if (!Start(program, MakeCd(kCatalogIni))) return;
    // wParam FALSE: the logon does not end; nothing happens.
    SendNotifyMessageA(program.window, WM_ENDSESSION, FALSE, 0);
    CheckStaysUp(program, 1000, "WM_ENDSESSION FALSE");
    // The system sends this message and does not post it. SendNotifyMessage returns without
    // waiting, because the program may end while it handles the message and then could not answer.
    SendNotifyMessageA(program.window, WM_ENDSESSION, TRUE, 0);
    const bool boxSeen = BoxSeenWhileEnding(program, 5000);
    CheckExit(program, 1, 0, "WM_ENDSESSION TRUE");
    CheckTrue("no message box on WM_ENDSESSION", !boxSeen);
}

void CaseTwoCopies() {
    const std::string exe = MakeCd(kCatalogIni);
    Program first, second;
    if (!Start(first, exe)) return;
    if (!Start(second, exe)) {
        // Lets the first copy end properly; otherwise its destructor would report it as still
        // running, on top of the real failure.
        ExitNormally(first, "first copy");
        return;
    }
    Check(first.window != second.window, "two different windows", "different handles",
          Hex(reinterpret_cast<ULONG_PTR>(first.window)));
    Check(first.info.dwProcessId != second.info.dwProcessId, "two processes", "different ids",
          std::to_string(first.info.dwProcessId));
    Click(first.exitButton);
    CheckExit(first, 10000, 0, "first copy Exit");
    // Shows that the copies share no state that the end of one would take away from the other.
    CheckStaysUp(second, 800, "second copy after the first ended");
    Click(second.exitButton);
    CheckExit(second, 10000, 0, "second copy Exit");
}

// A data folder with hidden, system, read-only-free nested content.
void MakeRemovableTree(const std::string& data) {
    // Each attribute and each depth appears with something removable. Read-only files are left
    // out, and so are folders with a full stop in their name, since the program leaves both in
    // place; file names may have one. Parents come before their content, as MakeFolder makes one
    // level at a time.
    MakeFolder(data);
    MakeFile(data + "\\settings.dat", "x");
    MakeFile(data + "\\hidden.dat", "x", FILE_ATTRIBUTE_HIDDEN);
    MakeFile(data + "\\system.dat", "x", FILE_ATTRIBUTE_SYSTEM);
    MakeFile(data + "\\both.dat", "x", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    MakeFile(data + "\\noext", "x");
    MakeFolder(data + "\\cache");
    MakeFile(data + "\\cache\\a.bin", "a");
    MakeFolder(data + "\\cache\\deeper");
    MakeFolder(data + "\\cache\\deeper\\deepest");
    MakeFile(data + "\\cache\\deeper\\deepest\\z.bin", "z");
    MakeFolder(data + "\\cache\\empty");
    MakeFolder(data + "\\hiddendir", FILE_ATTRIBUTE_HIDDEN);
    MakeFile(data + "\\hiddendir\\h.txt", "h", FILE_ATTRIBUTE_HIDDEN);
    MakeFolder(data + "\\systemdir", FILE_ATTRIBUTE_SYSTEM);
    MakeFile(data + "\\systemdir\\s.txt", "s");
}

void CaseUninstallSpaceKey() {
    const std::string exe = MakeCd(kCatalogIni);
    ForceRemoveTree(DataFolder());
    MakeFolder(DataFolder());
    MakeFile(DataFolder() + "\\settings.dat", "x");
    Program program;
    if (!Start(program, exe)) return;
    WaitFor([&] { return FocusOf(program.info.dwThreadId) == program.uninstallButton; }, 3000);
    CheckHex("focus after start is on \"Uninstall\"", reinterpret_cast<ULONG_PTR>(program.uninstallButton),
             reinterpret_cast<ULONG_PTR>(FocusOf(program.info.dwThreadId)));
    // The release of Space is what makes a focused button click, so this reaches the same code as
    // the mouse without a BM_CLICK.
    PressKey(program, VK_SPACE);
    BoxInfo box;
    // The folder is checked as soon as the box shows: the message must come after the removal, not
    // before it.
    if (WaitBox(program, 15000, box, "Space on \"Uninstall\"")) {
        CheckTrue("Space: the data folder is removed", !PathExists(DataFolder()));
        CheckResultBox(program, box, kSuccessText);
        DismissBox(program, box);
    }
    ExitNormally(program, "Exit after the box");
}

void CaseUninstallRemovesAll() {
    const std::string exe = MakeCd(kCatalogIni);
    ForceRemoveTree(DataFolder());
    MakeRemovableTree(DataFolder());
    Program program;
    if (!Start(program, exe)) return;
    Click(program.uninstallButton);
    BoxInfo box;
    if (WaitBox(program, 15000, box, "click on \"Uninstall\"")) {
        CheckTrue("the data folder with hidden, system and nested content is removed", !PathExists(DataFolder()),
                  "still there");
        CheckResultBox(program, box, kSuccessText);
        // While the box shows, the main window's buttons still work: the
        // window was not disabled. Checked above by IsWindowEnabled.
        DismissBox(program, box);
        // OK closes the box only. The program must go on until the user chooses Exit.
        CheckStaysUp(program, 500, "after OK");
    }
    ExitNormally(program, "Exit after the box");
}

// Nothing to remove counts as success: the text is the same as after a real removal. The check
// after the box makes sure that the program did not create the folder on its way.
void CaseUninstallNoDataFolder() {
    const std::string exe = MakeCd(kCatalogIni);
    ForceRemoveTree(DataFolder());
    Program program;
    if (!Start(program, exe)) return;
    Click(program.uninstallButton);
    BoxInfo box;
    if (WaitBox(program, 15000, box, "click on \"Uninstall\" with no data folder")) {
        CheckResultBox(program, box, kSuccessText);
        DismissBox(program, box);
    }
    CheckTrue("still no data folder", !PathExists(DataFolder()));
    ExitNormally(program, "Exit after the box");
}

void CaseUninstallIncomplete() {
    const std::string exe = MakeCd(kCatalogIni);
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\plain.txt", "p");
    // The first of four causes for an incomplete removal. The others are a read-only file two
    // levels down, a folder with a full stop in its name, and the same kind of folder inside
    // another one.
    MakeFile(data + "\\readonly.txt", "r", FILE_ATTRIBUTE_READONLY);
    MakeFolder(data + "\\sub");
    MakeFile(data + "\\sub\\other.txt", "o");
    MakeFolder(data + "\\sub\\deep");
    MakeFile(data + "\\sub\\deep\\locked.dat", "l", FILE_ATTRIBUTE_READONLY);
    MakeFile(data + "\\sub\\deep\\free.dat", "f");
    MakeFolder(data + "\\gone");
    MakeFile(data + "\\gone\\x.txt", "x");
    // A folder whose name holds a full stop is left with everything in it, so inside.txt stays
    // although nothing protects the file itself.
    MakeFolder(data + "\\v1.0");
    MakeFile(data + "\\v1.0\\inside.txt", "i");
    MakeFolder(data + "\\nested");
    MakeFolder(data + "\\nested\\old.bak");
    MakeFile(data + "\\nested\\old.bak\\b.txt", "b");
    MakeFile(data + "\\nested\\n.txt", "n");
    Program program;
    if (!Start(program, exe)) return;
    Click(program.uninstallButton);
    BoxInfo box;
    if (WaitBox(program, 15000, box, "click on \"Uninstall\"")) {
        // The empty first name stands for the data folder itself. It stays, as do sub, sub\deep
        // and nested, merely because something below them does. With four causes in total the box
        // lists three and must end its list with "and 1 more".
        const char* stay[] = {"", "\\readonly.txt", "\\sub", "\\sub\\deep", "\\sub\\deep\\locked.dat", "\\v1.0",
                              "\\v1.0\\inside.txt", "\\nested", "\\nested\\old.bak", "\\nested\\old.bak\\b.txt"};
        const char* go[] = {"\\plain.txt", "\\sub\\other.txt", "\\sub\\deep\\free.dat", "\\gone", "\\nested\\n.txt"};
        for (const char* name : stay) CheckTrue(std::string("stays: ") + data + name, PathExists(data + name));
        for (const char* name : go) CheckTrue(std::string("removed: ") + data + name, !PathExists(data + name));
        // Only the causes, not the folders they keep.
        CheckIncompleteBox(program, box, AppDataFolder() + "\\Trovamix\\",
                           {"readonly.txt: read-only", "sub\\deep\\locked.dat: read-only",
                            "v1.0\\: left in place, as its name holds a full stop",
                            "nested\\old.bak\\: left in place, as its name holds a full stop"},
                           4, kByHandAdvice);
        DismissBox(program, box);
    }
    ExitNormally(program, "Exit after the box");
    ForceRemoveTree(data);
}

void CaseUninstallClosesCatalog() {
    const std::string exe = MakeCd(kCatalogIni);
    const std::string data = FreshDataFolder();
    MakeFolder(data + "\\db");
    MakeFile(data + "\\db\\catalog.db", "database");
    MakeFile(data + "\\marker.txt", "m");
    MakeFile(data + "\\settings.dat", "s", FILE_ATTRIBUTE_HIDDEN);
    // This catalog belongs to the driver's own process, which goes on running after the window has
    // closed. The box can appear in time only if the program's waiting for a catalog has a limit.
    FakeCatalog* target = OpenCatalog(kCatalogCaption, data + "\\db\\catalog.db", data + "\\marker.txt");
    std::vector<FakeCatalog*> others;
    // Near misses: another title, an empty one, the value of an earlier title line, that of a line
    // in the wrong case, and the right title without its suffix. Each would be closed by a search
    // that reads the settings or compares captions too loosely.
    for (const char* caption : {"Autumn Catalog - Trovamix", " - Trovamix", "Old Catalog - Trovamix",
                                "Wrong Case - Trovamix", "Spring Catalog"})
        others.push_back(OpenCatalog(caption));
    Program program;
    if (!Start(program, exe)) return;
    // Proves that the hold works. If this deletion succeeded, the removal checked later would say
    // nothing about closing the catalog first.
    CheckTrue("fixture: the held file cannot be deleted while the catalog is open",
              !DeleteFileA((data + "\\db\\catalog.db").c_str()));
    const ULONGLONG clicked = Now();
    Click(program.uninstallButton);
    BoxInfo box;
    if (WaitBox(program, 15000, box, "click on \"Uninstall\" with the catalog open")) {
        CheckTrue("the catalog window \"" + std::string(kCatalogCaption) + "\" received WM_CLOSE",
                  target->closed.load());
        // CatalogProc looked for the marker file at the moment WM_CLOSE arrived. Its presence then
        // shows that the program asks first and deletes afterwards.
        CheckTrue("WM_CLOSE came before the removal (the data folder was still whole then)",
                  target->markerAtClose.load());
        // The subtraction reads the atomic and gives the plain number that the format needs.
        if (target->closed) Note(Format("WM_CLOSE arrived %llu ms after the click", target->closeTime - clicked));
        CheckTrue("the catalog window is gone", !IsWindow(target->window));
        CheckTrue("the data folder, with the file the catalog held, is removed whole", !PathExists(data));
        for (FakeCatalog* other : others) {
            CheckTrue("the TFORM1 window \"" + other->caption + "\" is left alone", !other->closed.load());
            CheckTrue("the TFORM1 window \"" + other->caption + "\" still exists", IsWindow(other->window) != 0);
        }
        CheckResultBox(program, box, kSuccessText);
        DismissBox(program, box);
    }
    ExitNormally(program, "Exit after the box");
}

// No title line: the caption searched for is " - Trovamix".
void CaseUninstallNoTitle() {
    // Neither line counts: "Title=" differs in case, and "titles=" is a longer key that merely
    // begins the same way. With the title empty, the caption consists of the suffix alone.
    const std::string exe = MakeCd("[General]\r\nTitle=Spring Catalog\r\ntitles=Spring Catalog\r\n");
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\held.dat", "h");
    // Holds a file in the data folder, so the folder can go only if this window was really found
    // and closed.
    FakeCatalog* untitled = OpenCatalog(" - Trovamix", data + "\\held.dat");
    FakeCatalog* titled = OpenCatalog(kCatalogCaption);
    Program program;
    if (!Start(program, exe)) return;
    Click(program.uninstallButton);
    BoxInfo box;
    if (WaitBox(program, 15000, box, "click on \"Uninstall\" with no title line")) {
        CheckTrue("the TFORM1 window \" - Trovamix\" received WM_CLOSE", untitled->closed.load());
        CheckTrue("the TFORM1 window \"Spring Catalog - Trovamix\" is left alone", !titled->closed.load());
        CheckTrue("the data folder is removed", !PathExists(data));
        CheckResultBox(program, box, kSuccessText);
        DismissBox(program, box);
    }
    ExitNormally(program, "Exit after the box");
}

void CaseUninstallHungCatalog() {
    const std::string exe = MakeCd(kCatalogIni);
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\settings.dat", "s");
    // The last argument makes the thread stop taking messages. It holds no file, so the removal
    // can succeed although the window does not react; what is tested is the time spent on it.
    OpenCatalog(kCatalogCaption, "", "", true);
    Program program;
    if (!Start(program, exe)) return;
    const ULONGLONG clicked = Now();
    Click(program.uninstallButton);
    BoxInfo box;
    // Waits longer than the 15 s that are allowed, so that a box that comes too late is reported
    // with its time and not as missing.
    if (WaitBox(program, 20000, box, "click on \"Uninstall\" with a hung catalog window")) {
        const ULONGLONG elapsed = Now() - clicked;
        Note(Format("the box appeared %llu ms after the click", elapsed));
        Check(elapsed <= 15000, "the box appears within 15 s despite the hung catalog window", "<= 15000 ms",
              Format("%llu ms", elapsed));
        CheckTrue("the data folder is removed", !PathExists(data));
        CheckResultBox(program, box, kSuccessText);
        DismissBox(program, box);
    }
    ExitNormally(program, "Exit after the box");
}

// ------------------------------------------------ paths, links, late catalog

// Starts the program, clicks Uninstall once and runs `atBox` while the result
// box shows, with the time since the click; then OK and Exit.
void UninstallOnce(const std::string& exe, const std::string& what,
                   const std::function<void(Program&, const BoxInfo&, ULONGLONG)>& atBox) {
    // The checks in `atBox` are skipped when no box appears, which WaitBox has then reported. The
    // box is closed here, so a callback must not dismiss it.
    Program program;
    if (!Start(program, exe)) return;
    const ULONGLONG clicked = Now();
    Click(program.uninstallButton);
    BoxInfo box;
    if (WaitBox(program, 15000, box, what + ": click on \"Uninstall\"")) {
        atBox(program, box, Now() - clicked);
        DismissBox(program, box);
    }
    ExitNormally(program, what + ": Exit after the box");
}

// The first entries of what is left of a tree, for a failure report.
std::string Leftovers(const std::string& root) {
    // Contents escapes line ends inside the files, so each newline in its text closes one entry.
    // That is what makes cutting after eight and counting with std::count correct: with twenty
    // entries it says "among 20 entries" and shows the first eight.
    const std::string all = Contents(root);
    std::size_t end = 0;
    int lines = 0;
    while (end < all.size() && lines < 8) {
        end = all.find('\n', end) + 1;
        ++lines;
    }
    if (end == 0 || end >= all.size()) return "left:\n" + all;
    return "left, among " + std::to_string(std::count(all.begin(), all.end(), '\n')) + " entries:\n" +
           all.substr(0, end);
}

// The data folder went whole, and the box says so.
void CheckRemovedWhole(Program& program, const BoxInfo& box) {
    const std::string data = DataFolder();
    // The list is built only if the folder is still there, as the argument would be evaluated on
    // success too.
    CheckTrue("the data folder is removed", !PathExists(data), PathExists(data) ? Leftovers(data) : "");
    CheckResultBox(program, box, kSuccessText);
}

// A folder outside the data folder for a link to point to.
std::string MakeLinkTarget() {
    // The folder is inside the case folder, so this must be called after MakeCd, which would
    // delete it.
    const std::string target = CaseFolder() + "\\elsewhere";
    MakeFolder(target);
    // The length is given because the bytes include a zero, at which a plain C string would end.
    // Line ends and bytes above 0x7F are there to show any change to the content.
    MakeFile(target + "\\photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\r\n", 12));
    MakeFile(target + "\\notes.txt", "keep me\r\n");
    MakeFile(target + "\\hidden.dat", "h", FILE_ATTRIBUTE_HIDDEN);
    MakeFolder(target + "\\album");
    MakeFile(target + "\\album\\one.txt", "one");
    MakeFile(target + "\\album\\two.txt", "two");
    return target;
}

// A link is never followed. This Wine cannot remove one from Windows code,
// so the data folder stays and the box must say so; a box that matches
// what is left is the honest one whatever the platform.
void RunLinkCase(bool dataFolderIsLink) {
    const std::string exe = MakeCd(kCatalogIni);
    const std::string target = MakeLinkTarget();
    const std::string data = DataFolder();
    ForceRemoveTree(data);
    // By default the data folder itself is the link. In the other variant it is a real folder, and
    // the link is one entry among removable ones, which have to go although the link stays.
    std::string link = data;
    std::vector<std::string> removable;
    if (!dataFolderIsLink) {
        MakeFolder(data);
        MakeFile(data + "\\settings.dat", "s");
        MakeFile(data + "\\hidden.dat", "h", FILE_ATTRIBUTE_HIDDEN);
        MakeFolder(data + "\\cache");
        MakeFile(data + "\\cache\\thumbs.db", "t");
        removable = {"\\settings.dat", "\\hidden.dat", "\\cache"};
        link = data + "\\shared";
    }
    if (!MakeUnixLink(link, target)) return;
    // Taken before the program runs. Comparing bytes and attributes afterwards also shows a file
    // that was changed or stripped of an attribute and not just one that was deleted.
    const std::string before = Contents(target);
    UninstallOnce(exe, "link " + link, [&](Program& program, const BoxInfo& box, ULONGLONG) {
        Check(Contents(target) == before, "the link's target stays byte for byte", before, Contents(target));
        for (const auto& name : removable) CheckTrue("removed: " + data + name, !PathExists(data + name));
        Note(IsLink(link) ? "the link stays (Wine removes none from Windows code)" : "the link is gone");
        // Where the link could be removed, the success box is the right one; otherwise the box
        // must name the link. The expectation thus follows from what is on the disk.
        if (!PathExists(data)) return CheckResultBox(program, box, kSuccessText);
        // Named as a link, as the cause; the reason is the system's.
        Note("the box says: " + Quote(box.text));
        CheckIncompleteBox(program, box, data + "\\", {dataFolderIsLink ? "Trovamix (a link): *" : "shared (a link): *"},
                           1, kByHandAdvice);
    });
    // The link has to go first and from the Unix side, so that the target can be compared once
    // more and then deleted as an ordinary folder.
    RemoveUnixLink(link);
    Check(Contents(target) == before, "the target is still whole once the link is gone", before, Contents(target));
    ForceRemoveTree(target);
}

void CaseUninstallDataFolderIsLink() { RunLinkCase(true); }
void CaseUninstallLinkInsideDataFolder() { RunLinkCase(false); }

// Names outside the ANSI code page, which the A calls see as '?'.
void CaseUninstallUnicodeNames() {
    const std::string exe = MakeCd(kCatalogIni);
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\Кино.txt", "кино");
    MakeFile(data + "\\日本.txt", "日本");
    // This character is outside the basic plane and takes two UTF-16 units, so it also tests names
    // that are not one unit per character.
    MakeFile(data + "\\\U0001F3AC.txt", "clap");
    MakeFile(data + "\\Скрытый.dat", "h", FILE_ATTRIBUTE_HIDDEN);
    MakeFile(data + "\\plain.txt", "p");
    MakeFolder(data + "\\Папка");
    MakeFile(data + "\\Папка\\файл.txt", "f");
    UninstallOnce(exe, "names outside the ANSI code page",
                  [](Program& program, const BoxInfo& box, ULONGLONG) { CheckRemovedWhole(program, box); });
}

// About 1,000 characters deep: only long-form W calls reach the bottom.
void CaseUninstallDeepTree() {
    const std::string exe = MakeCd(kCatalogIni);
    std::string path = FreshDataFolder();
    MakeFile(path + "\\top.txt", "t");
    // Each level adds 50 characters: a backslash, "level-", two digits, a hyphen and 40 times "d".
    // From a data folder path of 50 characters, 19 levels reach 1000. Each single name stays far
    // below the file system's own limit; just the whole path is long.
    for (int level = 1; path.size() < 1000; ++level) {
        path += Format("\\level-%02d-", level) + std::string(40, 'd');
        if (!MakeFolder(path)) return;
        // Files lie on every fifth level, and those on every tenth are hidden, so the removal has
        // work to do all the way down and not only at the bottom.
        if (level % 5 == 0)
            MakeFile(path + Format("\\file-%02d.txt", level), "f",
                     level % 10 == 0 ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL);
    }
    const std::string bottom = path + "\\bottom.txt";
    if (!MakeFile(bottom, "b")) return;
    Note(Format("the deepest file's path has %llu characters", static_cast<unsigned long long>(Wide(bottom).size())));
    UninstallOnce(exe, "a deep tree",
                  [](Program& program, const BoxInfo& box, ULONGLONG) { CheckRemovedWhole(program, box); });
}

// The stand-in catalog's process holds a file 1.5 s past its window: the
// removal must wait for that process to end, not for the window.
const DWORD kCatalogLingerMs = 1500;

void CaseUninstallCatalogLetsGoLate() {
    const std::string exe = MakeCd(kCatalogIni);
    const std::string data = FreshDataFolder();
    const std::string held = data + "\\db\\catalog.db";
    MakeFolder(data + "\\db");
    MakeFile(held, "database");
    MakeFile(data + "\\settings.dat", "s");
    // A process of its own is needed, because the case is about waiting for the catalog's process
    // to end, and the driver's process does not. Being a Program, it is ended by its destructor if
    // the case returns early.
    Program catalog;
    if (!Launch(catalog, g_options.self,
                Format("--catalog-process \"%s\" \"%s\" %lu", kCatalogCaption, held.c_str(), kCatalogLingerMs)))
        return;
    HWND window = nullptr;
    WaitFor(
        [&] {
            window = FindWindowW(L"TFORM1", Wide(kCatalogCaption).c_str());
            // FindWindowW returns any window with this class and caption, so the owner's process
            // id is compared as well. The wait also ends if the catalog dies.
            return (window && ProcessOf(window) == catalog.info.dwProcessId) || !Alive(catalog);
        },
        10000);
    if (!CheckTrue("fixture: the catalog process has its hidden TFORM1 window",
                   window && ProcessOf(window) == catalog.info.dwProcessId && !IsWindowVisible(window)))
        return;
    // Asked without an attempt to delete, so the fixture stays as it is whatever the answer.
    CheckTrue("fixture: the catalog process holds " + held + " without FILE_SHARE_DELETE",
              HeldWithoutDeleteSharing(held));
    UninstallOnce(exe, "catalog that lets go late", [&](Program& program, const BoxInfo& box, ULONGLONG elapsed) {
        Note(Format("the box appeared %llu ms after the click", elapsed));
        Check(elapsed < 10000, "the box appears within 10 s of the click", "< 10000 ms", Format("%llu ms", elapsed));
        // The file is held until shortly before the process ends, so a box that appears earlier
        // would mean that the program did not wait.
        CheckTrue("the catalog process has ended by then", !Alive(catalog));
        if (!Alive(catalog)) CheckEq("the catalog process ended by itself (exit code)", 0, catalog.exitCode);
        CheckRemovedWhole(program, box);
    });
    CheckExit(catalog, 10000, 0, "the catalog process after its close request");
}

// The stand-in catalog of a process of its own (--catalog-process): its
// window, the file it holds, and how long it keeps the file once the window
// is gone. Ends by itself within a minute.
int RunCatalogProcess(const std::vector<std::string>& arguments) {
    // Exit code 2 is for wrong arguments; 0 is returned only if the window was opened, the file
    // held, and the thread ended in time.
    if (arguments.size() != 3) return 2;
    g_case = "catalog-process";
    FakeCatalog* catalog = OpenCatalog(arguments[0], arguments[1], "", false, std::stoul(arguments[2]));
    // The thread ends after the close request and the linger time. If no request comes within a
    // minute the wait gives up, which is before the thread's own limit of two, and CloseCatalogs
    // releases it.
    const bool ended = WaitForSingleObject(catalog->thread, 60000) == WAIT_OBJECT_0;
    CloseCatalogs();
    return ended && !g_failures ? 0 : 1;
}

// ------------------------------------- other programs on the way, what stayed

// A picture viewer (an indexer, a virus scanner) has a data file open with
// delete sharing and lets go 0.7 s after the click: the file's name outlives
// its deletion for that moment and keeps its folder, which must go all the
// same.
void CaseUninstallPendingDeletion() {
    const std::string exe = MakeCd(kCatalogIni);
    const std::string data = FreshDataFolder();
    const std::string cover = data + "\\covers\\cover.jpg";
    MakeFolder(data + "\\covers");
    MakeFile(cover, "jpeg");
    MakeFile(data + "\\covers\\back.jpg", "jpeg");
    MakeFile(data + "\\settings.dat", "s");
    // With delete sharing the deletion succeeds, but the name remains until the last handle is
    // closed, and the folder is not empty until then. A program that tried to remove the folder
    // just once would fail on it.
    HANDLE viewer = CreateFileW(FilePath(cover).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    if (!CheckTrue("fixture: the driver holds " + cover + " open with delete sharing", viewer != INVALID_HANDLE_VALUE))
        return;
    Program program;
    if (!Start(program, exe)) {
        CloseHandle(viewer);
        return;
    }
    const ULONGLONG clicked = Now();
    Click(program.uninstallButton);
    // The viewer keeps the file well past the click, so the removal meets the pending name. The
    // driver waits here and not in WaitBox, so that it can close the handle itself.
    Sleep(700);
    CloseHandle(viewer);
    const ULONGLONG letGo = Now() - clicked;
    BoxInfo box;
    if (WaitBox(program, 15000, box, "click on \"Uninstall\" while a viewer holds a picture")) {
        const ULONGLONG elapsed = Now() - clicked;
        Note(Format("the viewer let go %llu ms and the box appeared %llu ms after the click", letGo, elapsed));
        CheckTrue("the data folder is removed, covers\\ with it", !PathExists(data),
                  PathExists(data) ? Leftovers(data) : "");
        CheckResultBox(program, box, kSuccessText);
        // The viewer lets go after about 700 ms; the limit leaves room for a few more tries but
        // not for a long fixed wait.
        Check(elapsed < 5000, "the box appears within a few seconds", "< 5000 ms", Format("%llu ms", elapsed));
        DismissBox(program, box);
    }
    ExitNormally(program, "Exit after the box");
}

// The stand-in catalog of uninstall_catalog_broadcasts_on_exit, a process of
// its own (--broadcasting-catalog CAPTION DATABASE): a hidden TFORM1 window,
// its database held open without delete sharing; once the window has gone it
// tells every top-level window that its settings changed, as programs that
// save settings on exit do, and only then lets go of the database and ends.
// Its exit code is how long the broadcast took, in milliseconds; it ends by
// itself within a minute.
LRESULT CALLBACK BroadcastingCatalogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int RunBroadcastingCatalog(const std::vector<std::string>& arguments) {
    // The codes 2, 3 and 4 stand for bad arguments, a database that can't be opened, and a missing
    // window. Otherwise the code is a duration, which is why the case prints it and does not check
    // it.
    if (arguments.size() != 2) return 2;
    // Opened before the window is made, so that finding the window means the database is held.
    HANDLE database = CreateFileW(FilePath(arguments[1]).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    if (database == INVALID_HANDLE_VALUE) return 3;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = BroadcastingCatalogProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TFORM1";
    RegisterClassW(&windowClass);
    if (!CreateWindowExW(0, L"TFORM1", Wide(arguments[0]).c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 300, 120, nullptr,
                         nullptr, windowClass.hInstance, nullptr))
        return 4;
    const ULONGLONG deadline = Now() + 60000;
    for (bool quit = false; !quit && Now() < deadline;) {
        // Waits for messages without any handle and wakes every 200 ms to look at the deadline.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) quit = true;
            else DispatchMessageW(&message);
        }
    }
    const ULONGLONG start = Now();
    DWORD_PTR result = 0;
    // Returns when each top-level window has answered or used up its time-out of 5000 ms. The
    // database is still open during this, so a program that waits for this process without
    // answering messages holds up the very thing it is waiting for.
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Trovamix"), SMTO_NORMAL, 5000,
                        &result);
    const ULONGLONG took = Now() - start;
    // Closed only after the broadcast, which ties the release of the file to the answers of all
    // those windows.
    CloseHandle(database);
    return static_cast<int>(std::min<ULONGLONG>(took, 60000));
}

// A catalog that talks to every window on its way out waits for the
// uninstaller's windows to answer; the uninstaller, waiting for that
// catalog's process to end, must answer them.
void CaseUninstallCatalogBroadcastsOnExit() {
    const std::string exe = MakeCd(kCatalogIni);
    const std::string data = FreshDataFolder();
    const std::string database = data + "\\db\\catalog.db";
    MakeFolder(data + "\\db");
    MakeFile(database, "database");
    MakeFile(data + "\\settings.dat", "s");
    Program catalog;
    if (!Launch(catalog, g_options.self,
                Format("--broadcasting-catalog \"%s\" \"%s\"", kCatalogCaption, database.c_str())))
        return;
    HWND window = nullptr;
    WaitFor(
        [&] {
            window = FindWindowW(L"TFORM1", Wide(kCatalogCaption).c_str());
            // The same test as for the late catalog: the right process must own the window, and
            // the wait ends when that process dies.
            return (window && ProcessOf(window) == catalog.info.dwProcessId) || !Alive(catalog);
        },
        10000);
    if (!CheckTrue("fixture: the catalog process has its hidden TFORM1 window",
                   window && ProcessOf(window) == catalog.info.dwProcessId && !IsWindowVisible(window)))
        return;
    CheckTrue("fixture: the catalog process holds " + database + " without FILE_SHARE_DELETE",
              HeldWithoutDeleteSharing(database));
    Program program;
    if (!Start(program, exe)) return;
    const ULONGLONG clicked = Now();
    Click(program.uninstallButton);
    BoxInfo box;
    if (WaitBox(program, 20000, box, "click on \"Uninstall\" with a catalog that broadcasts on exit")) {
        const ULONGLONG elapsed = Now() - clicked;
        Note(Format("the box appeared %llu ms after the click", elapsed));
        CheckTrue("the catalog process has ended by then", !Alive(catalog));
        if (!Alive(catalog)) Note(Format("the catalog's broadcast took %lu ms", catalog.exitCode));
        CheckTrue("the data folder is removed, the catalog's database with it", !PathExists(data),
                  PathExists(data) ? Leftovers(data) : "");
        CheckResultBox(program, box, kSuccessText);
        // A program that did not answer would cost the broadcast its full 5000 ms, and since the
        // box comes after that process has ended, this limit would be exceeded.
        Check(elapsed < 5000, "the box appears within a few seconds", "< 5000 ms", Format("%llu ms", elapsed));
        DismissBox(program, box);
    }
    ExitNormally(program, "Exit after the box");
    // A little more than the catalog's own minute. Its exit code is a duration, so just the end is
    // checked, not the code.
    WaitExit(catalog, 70000, "the catalog process");
}

// A read-only file stays, and the box names it with its reason; a second
// click would change nothing, so the advice is to delete it by hand.
void CaseUninstallReadOnlyNamed() {
    const std::string exe = MakeCd(kCatalogIni);
    const std::string data = FreshDataFolder();
    MakeFolder(data + "\\notes");
    MakeFile(data + "\\notes\\2024.txt", "kept", FILE_ATTRIBUTE_READONLY);
    MakeFile(data + "\\notes\\2023.txt", "gone");
    MakeFile(data + "\\settings.dat", "s");
    Program program;
    if (!Start(program, exe)) return;
    Click(program.uninstallButton);
    BoxInfo box;
    if (WaitBox(program, 15000, box, "click on \"Uninstall\" with a read-only file")) {
        CheckTrue("stays: the read-only file", PathExists(data + "\\notes\\2024.txt"));
        CheckTrue("removed: the others", !PathExists(data + "\\notes\\2023.txt") && !PathExists(data + "\\settings.dat"));
        // A separate check for the one line that matters most, so that a change elsewhere in the
        // text does not hide whether the file was named.
        CheckTrue("the box names the file with \"read-only\"",
                  box.text.find("notes\\2024.txt: read-only") != std::string::npos, Quote(box.text));
        // With a single entry the order of the list is not in question, so the whole text can be
        // compared, line ends included.
        CheckResultBox(program, box,
                       "Trovamix could not be completely uninstalled.\r\n\r\nSome of its data is still in the folder\r\n" +
                           data + "\\\r\n\r\nWhat stayed:\r\nnotes\\2024.txt: read-only\r\n\r\n"
                           "You can delete the rest of that folder by hand.");
        DismissBox(program, box);
    }
    ExitNormally(program, "Exit after the box");
    ForceRemoveTree(data);
}

bool OutsideAnsi(const std::string& text) {
    const std::wstring wide = Wide(text);
    BOOL usedDefault = FALSE;
    // Only the question is asked: with no output buffer the call returns a size but still tells
    // whether a replacement character was needed. Best-fit is switched off, as it would turn a
    // letter into a similar one and hide the loss.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &usedDefault);
    return usedDefault != FALSE;
}

// Meant for a prefix whose Windows user is Дмитрий, so that the data
// folder's own path is outside the ANSI code page.
void CaseUninstallCyrillicUser() {
    const std::string appData = AppDataFolder();
    // A wrong prefix is a failure and not a silent pass, since the rest of the case would prove
    // nothing there.
    if (!Check(OutsideAnsi(appData), "the prefix user is Cyrillic (a prefix made with USER=Дмитрий)",
               "an application-data folder with characters outside the ANSI code page",
               Quote(appData) + ": the prefix user is not Cyrillic"))
        return;
    const std::string exe = MakeCd(kCatalogIni);
    // First with everything removable, then with one file that stays, so that the folder's path is
    // also tested where the box has to print it. FreshDataFolder rebuilds the fixture for each
    // round.
    for (const bool readOnly : {false, true}) {
        const std::string data = FreshDataFolder();
        MakeFile(data + "\\settings.dat", "s");
        MakeFile(data + "\\Избранное.txt", "f");
        MakeFolder(data + "\\cache");
        MakeFile(data + "\\cache\\thumbs.db", "t");
        if (readOnly) MakeFile(data + "\\Заметки.txt", "r", FILE_ATTRIBUTE_READONLY);
        UninstallOnce(exe, readOnly ? "with a read-only file" : "all removable",
                      [&](Program& program, const BoxInfo& box, ULONGLONG) {
                          if (!readOnly) return CheckRemovedWhole(program, box);
                          CheckTrue("stays: the read-only file", PathExists(data + "\\Заметки.txt"));
                          for (const char* name : {"\\settings.dat", "\\Избранное.txt", "\\cache"})
                              CheckTrue(std::string("removed: ") + data + name, !PathExists(data + name));
                          CheckResultBox(program, box, IncompleteText(appData + "\\Trovamix\\",
                                                                      "Заметки.txt: read-only\r\n", kByHandAdvice));
                      });
    }
}

// Accepts any address, but only as exactly eight digits with upper-case letters: "... at
// 0040A1B2.\nFile not found." matches. The length is compared first, so the positions used below
// are inside the text.
bool MatchesReport(const std::string& text, const std::string& message) {
    const std::string head = "Exception EInOutError in module Uninstall.exe at ";
    const std::string tail = ".\n" + message;
    if (text.size() != head.size() + 8 + tail.size()) return false;
    if (text.compare(0, head.size(), head) != 0) return false;
    for (std::size_t i = head.size(); i < head.size() + 8; ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'F'))) return false;
    return text.compare(head.size() + 8, tail.size(), tail) == 0;
}

// Without settings the program must stop before it does anything. Both captions it might search
// for are open, the one with the title and the one without, so a close request to either would be
// seen.
void RunErrorCase(bool makeDataDir, const std::string& message) {
    const std::string exe = MakeCd(nullptr, makeDataDir);
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\marker.txt", "m");
    MakeFolder(data + "\\sub");
    MakeFile(data + "\\sub\\s.txt", "s");
    FakeCatalog* titled = OpenCatalog(kCatalogCaption);
    FakeCatalog* untitled = OpenCatalog(" - Trovamix");
    Program program;
    if (!Start(program, exe)) return;
    Click(program.uninstallButton);
    BoxInfo box;
    if (WaitBox(program, 15000, box, "click on \"Uninstall\"")) {
        CheckEq("error report: caption", "Application Error", box.caption);
        Check(MatchesReport(box.text, message), "error report: text",
              Quote("Exception EInOutError in module Uninstall.exe at XXXXXXXX.\n" + message) +
                  " (X: upper-case hex digit)",
              Quote(box.text));
        CheckSingleOk("error report", box);
        CheckHex("error report: no owner window (GW_OWNER)", 0, reinterpret_cast<ULONG_PTR>(box.owner));
        CheckTrue("error report: error icon shown", box.iconShown);
        // No owner and yet a disabled main window: that is what task-modal means, and it differs
        // from the result box, which leaves the window enabled.
        CheckTrue("error report: the main window is disabled while it shows (task-modal)",
                  !IsWindowEnabled(program.window));
        CheckTrue("error report: the data folder is untouched",
                  PathExists(data + "\\marker.txt") && PathExists(data + "\\sub\\s.txt"));
        CheckTrue("error report: no catalog window was asked to close",
                  !titled->closed.load() && !untitled->closed.load());
        DismissBox(program, box);
        // The error ends the program with code 1 and without a click on Exit, unlike the result
        // box, after which it goes on.
        CheckExit(program, 10000, 1, "after OK on the error report");
    }
    CheckTrue("the data folder is untouched after the end",
              PathExists(data + "\\marker.txt") && PathExists(data + "\\sub\\s.txt"));
    // Asked again after the end, since a request or a deletion could have followed the closing of
    // the box.
    CheckTrue("the catalog windows were not closed", !titled->closed.load() && !untitled->closed.load());
    ForceRemoveTree(data);
}

// The folder is there and only the file is missing.
void CaseErrorNoCatalogIni() { RunErrorCase(true, "File not found."); }
// With the data folder missing as well, the expected message is another one, so the two situations
// have to be told apart.
void CaseErrorNoDataDir() { RunErrorCase(false, "Invalid filename."); }

// ------------------------------------------------------------- planted DLL

// Makes Wine look for uxtheme.dll, for programs of one file name, as Windows
// looks for a DLL that is not a known one: a native copy first, the exe's
// own folder before the system's. Wine reads WINEDLLOVERRIDES from its own
// environment, not from the block a child is started with, so the override
// goes into Wine's per-program settings in the prefix, for this case only.
class PlantedDllOverride {
public:
    // The setting lasts as long as the object. It must be made before the program starts and
    // outlive its start, so the case declares it ahead of the Program. The file name in the key
    // limits it to exes of that name.
    explicit PlantedDllOverride(const std::string& exeName)
        : key_("Software\\Wine\\AppDefaults\\" + exeName) {
        HKEY overrides = nullptr;
        const std::string path = key_ + "\\DllOverrides";
        // `sizeof` includes the terminating zero, which a REG_SZ value is expected to contain.
        const char value[] = "native,builtin";
        const bool set = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                         &overrides, nullptr) == ERROR_SUCCESS &&
                         RegSetValueExA(overrides, "uxtheme", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                        sizeof value) == ERROR_SUCCESS;
        if (overrides) RegCloseKey(overrides);
        CheckTrue("fixture: the DLL override for " + exeName + " is set", set);
    }
    // A copy would delete the keys when it goes, while the original still needs them.
    PlantedDllOverride(const PlantedDllOverride&) = delete;
    PlantedDllOverride& operator=(const PlantedDllOverride&) = delete;
    // The inner key goes first, because RegDeleteKey does not remove a key that still has subkeys.
    ~PlantedDllOverride() {
        RegDeleteKeyA(HKEY_CURRENT_USER, (key_ + "\\DllOverrides").c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
    }

private:
    std::string key_;
};

// Plants the test's uxtheme.dll beside `exe`; gives the path of the marker
// it leaves when loaded.
std::string PlantDll(const std::string& exe) {
    const std::string planted = exe.substr(0, exe.find_last_of('\\') + 1) + "uxtheme.dll";
    const std::string source = g_options.driverFolder + "planted\\uxtheme.dll";
    if (!CopyFileW(FilePath(source).c_str(), FilePath(planted).c_str(), FALSE))
        Check(false, "fixture: copy " + source, "copied", Format("error %lu", GetLastError()));
    // A marker from an earlier run would look as if the DLL had been loaded this time.
    DeleteFileW(FilePath(planted + ".loaded").c_str());
    return planted + ".loaded";
}


// A system DLL's name beside the exe: uxtheme is loaded when the first
// window is made, so the program must have limited the DLL search by then.
void CasePlantedDllNotLoaded() {
    // First the trap itself: a program that makes a window without limiting
    // the search (the driver) loads the planted DLL. Without that, the check
    // on the program below would prove nothing.
    {
        const std::string folder = CaseFolder() + "\\trap";
        ForceRemoveTree(folder);
        MakeFolder(folder);
        // The copy has a name of its own so that the override can be given to it alone and the two
        // halves of the case do not affect each other.
        const std::string probe = folder + "\\probe.exe";
        CopyFileW(FilePath(g_options.self).c_str(), FilePath(probe).c_str(), FALSE);
        const std::string marker = PlantDll(probe);
        const PlantedDllOverride override("probe.exe");
        PROCESS_INFORMATION info{};
        // Started without a Program, since it is meant to end by itself in a moment and shows no
        // window to drive.
        if (Launch(info, probe, "--make-window")) {
            if (WaitForSingleObject(info.hProcess, 20000) != WAIT_OBJECT_0) {
                Check(false, "the probe program ends", "within 20 s", "still running");
                TerminateProcess(info.hProcess, 99);
            }
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
            CheckTrue("the trap works: a program that makes a window loads the uxtheme.dll beside it",
                      PathExists(marker), "no " + marker);
        }
        ForceRemoveTree(folder);
    }
    const std::string exe = MakeCd(kCatalogIni);
    const std::string marker = PlantDll(exe);
    const PlantedDllOverride override("Uninstall.exe");
    Program program;
    if (!Start(program, exe)) return;
    // By now the main window exists, so anything that loads when a window is made has been loaded.
    // The marker's content goes into the report to show which program loaded the DLL.
    CheckTrue("the uxtheme.dll beside the program was not loaded by the time its window showed", !PathExists(marker),
              "it was loaded into " + Quote(ReadBytes(marker)));
    ExitNormally(program, "Exit");
}

// ------------------------------------------------------------ display scale

// These cases run in a prefix of their own at 150 % (LogPixels 144). Every
// size of the window is given at 96 DPI and scaled by MulDiv(size, dpi, 96).
struct ScaledBox {
    // In pixels, relative to the client area, in the order in which CheckGeometry takes the
    // values.
    int left, top, width, height;
};

// What is expected at one DPI, written out rather than computed, so the tables do not repeat a
// mistake in the program's own rounding.
struct ScaledLayout {
    int dpi;
    int clientWidth, clientHeight;  // as set, with the resizable frame
    ScaledBox uninstall, exit, info;
    LONG fontHeight;
};

// The base sizes. For 144 DPI each is multiplied by 1.5: 60 becomes 90, and a width of 233 becomes
// 349.5, rounded up to 350.
const ScaledLayout kLayoutAt96 = {96, 243, 119, {4, 60, 233, 22}, {4, 90, 233, 22}, {4, 6, 233, 47}, 8};
// 364.5, 178.5 and 70.5 round up.
const ScaledLayout kLayoutAt144 = {144, 365, 179, {6, 90, 350, 33}, {6, 135, 350, 33}, {6, 9, 350, 71}, 12};
// Exactly twice the base values, so nothing is rounded here.
const ScaledLayout kLayoutAt192 = {192, 486, 238, {8, 120, 466, 44}, {8, 180, 466, 44}, {8, 12, 466, 94}, 16};

// The 150 % cases stop here when they run in a prefix with another setting, with one clear failure
// instead of one for each size.
bool CheckScreenDpi(int expected) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return CheckEq("the screen's DPI (LogPixels of the prefix)", expected, dpi);
}

// The outer size that a client area of this size gives with the resizable
// frame at a DPI.
SIZE OuterSizeAt(int dpi, int clientWidth, int clientHeight) {
    // The frame's thickness depends on the DPI too, so the plain AdjustWindowRectEx would give the
    // wrong outer size for a DPI other than the system's.
    RECT rect{0, 0, clientWidth, clientHeight};
    AdjustWindowRectExForDpi(&rect, WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, FALSE,
                             WS_EX_CONTROLPARENT, static_cast<UINT>(dpi));
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Control rectangles and fonts; the hook must be installed.
void CheckControlsAt(Program& program, const ScaledLayout& layout, const std::string& when) {
    // The same list of controls for each DPI; only the box and the font height come from `layout`.
    // The weights do not scale.
    const struct {
        const char* name;
        HWND control;
        ScaledBox box;
        LONG weight;
    } controls[] = {{"\"Uninstall\" button", program.uninstallButton, layout.uninstall, 0},
                    {"\"Exit\" button", program.exitButton, layout.exit, 0},
                    {"EDIT", program.infoBox, layout.info, 700}};
    for (const auto& c : controls) {
        const std::string name = when + ": " + c.name;
        CheckGeometry(name, c.control, c.box.left, c.box.top, c.box.width, c.box.height);
        HookReply reply{};
        if (!Check(Query(c.control, reply) && reply.hasFont, name + ": font query through the hook", "a font",
                   "none"))
            continue;
        CheckEq(name + ": font face", "MS Sans Serif", reply.font.lfFaceName);
        CheckEq(name + ": lfHeight", layout.fontHeight, reply.font.lfHeight);
        CheckEq(name + ": lfWeight", c.weight, reply.font.lfWeight);
    }
}

// WM_GETMINMAXINFO holds the window at this size.
void CheckHeldAt(Program& program, SIZE size, const std::string& when) {
    // Minimum and maximum are both expected to equal `size`. After a change of DPI this shows that
    // the program has also moved its limits and not just resized the window once.
    MINMAXINFO info{};
    DWORD_PTR result = 0;
    if (!CheckTrue(when + ": WM_GETMINMAXINFO answered",
                   SendMessageTimeoutA(program.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info),
                                       SMTO_ABORTIFHUNG, 5000, &result) != 0))
        return;
    CheckEq(when + ": minimum tracking size", Format("%ldx%ld", size.cx, size.cy),
            Format("%ldx%ld", info.ptMinTrackSize.x, info.ptMinTrackSize.y));
    CheckEq(when + ": maximum tracking size", Format("%ldx%ld", size.cx, size.cy),
            Format("%ldx%ld", info.ptMaxTrackSize.x, info.ptMaxTrackSize.y));
}

void CaseDpi150WindowLayout() {
    if (!CheckScreenDpi(144)) return;
    Program program;
    if (!Start(program, MakeCd(kCatalogIni))) return;
    Hook hook;
    // A hook that can't be installed is reported, and the measurements below, which don't need it,
    // are still made.
    if (InstallHook(program, hook)) CheckControlsAt(program, kLayoutAt144, "at 144 DPI");

    // Client area 365 x 179 set with the resizable frame, outer size kept
    // when the frame became the dialog frame; centred as at 96 DPI.
    const SIZE expected = OuterSizeAt(144, kLayoutAt144.clientWidth, kLayoutAt144.clientHeight);
    RECT outer{}, client{}, dialog{0, 0, 0, 0};
    GetWindowRect(program.window, &outer);
    GetClientRect(program.window, &client);
    AdjustWindowRectExForDpi(&dialog, static_cast<DWORD>(GetWindowLongPtrA(program.window, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrA(program.window, GWL_EXSTYLE)), 144);
    const long width = outer.right - outer.left, height = outer.bottom - outer.top;
    CheckEq("outer size (365x179 client with the resizable frame at 144 DPI)",
            Format("%ldx%ld", expected.cx, expected.cy), Format("%ldx%ld", width, height));
    // Computed from the real outer size, so a wrong outer size is reported once above and does not
    // fail this check too.
    CheckEq("client size (outer size less the dialog frame)",
            Format("%ldx%ld", width - (dialog.right - dialog.left), height - (dialog.bottom - dialog.top)),
            Format("%ldx%ld", client.right, client.bottom));
    CheckEq("window position: centred on the screen",
            Format("(%ld,%ld)", (GetSystemMetrics(SM_CXSCREEN) - width) >> 1,
                   (GetSystemMetrics(SM_CYSCREEN) - height) >> 1),
            Format("(%ld,%ld)", outer.left, outer.top));
    ExitNormally(program, "Exit");
}

void CaseDpi150WindowFixedSize() {
    if (!CheckScreenDpi(144)) return;
    {
        // In a block of its own, so that this process has ended before CaseWindowFixedSize runs:
        // that one calls MakeCd again, which deletes the folder with the exe.
        Program program;
        if (!Start(program, MakeCd(kCatalogIni))) return;
        CheckHeldAt(program, OuterSizeAt(144, kLayoutAt144.clientWidth, kLayoutAt144.clientHeight), "at 144 DPI");
        ExitNormally(program, "Exit");
    }
    // Held, edges and corners offer no resizing: as at 96 DPI.
    CaseWindowFixedSize();
}

void CaseDpi150UninstallExit() {
    if (!CheckScreenDpi(144)) return;
    const std::string exe = MakeCd(kCatalogIni);
    ForceRemoveTree(DataFolder());
    MakeRemovableTree(DataFolder());
    UninstallOnce(exe, "at 144 DPI", [](Program& program, const BoxInfo& box, ULONGLONG) {
        CheckRemovedWhole(program, box);
    });
}

// The system's WM_DPICHANGED, handed over by the hook; true when the hook
// answered.
bool ChangeDpi(Program& program, int dpi, const RECT& suggested, HookReply& reply) {
    // The message has room for the reply window and the kind of query only, so the DPI and the
    // rectangle travel as the title of the reply window. It must be set before the message is
    // sent. 96 DPI gives a title that begins "96 136 30".
    SetWindowTextA(g_replyWindow, Format("%d %ld %ld %ld %ld", dpi, suggested.left, suggested.top, suggested.right,
                                         suggested.bottom)
                                      .c_str());
    static const UINT message = RegisterWindowMessageA(E2E_QUERY_MESSAGE);
    g_replyReceived = false;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(program.window, message, reinterpret_cast<WPARAM>(g_replyWindow), kDpiChange,
                        SMTO_ABORTIFHUNG, 5000, &result);
    WaitFor(
        [&] {
            MSG m;
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
            return g_replyReceived;
        },
        1000);
    reply = g_reply;
    // The kind is compared as well, so that the answer to a font query can't be taken for this
    // one.
    return g_replyReceived && reply.kind == kDpiChange;
}

// Moved to a 100 % screen and then to a 200 % one, the window takes the
// place the system suggests, is held at that size, and lays its controls
// and fonts out afresh, the old fonts freed.
void CaseDpiChange() {
    // Starts at 144 DPI, goes down to 96 and then up to 192, so each step has to be computed
    // afresh from the base sizes: scaling the current ones would carry the rounding of the last
    // step along.
    if (!CheckScreenDpi(144)) return;
    Program program;
    if (!Start(program, MakeCd(kCatalogIni))) return;
    Hook hook;
    if (!InstallHook(program, hook)) return;
    for (const ScaledLayout* layout : {&kLayoutAt96, &kLayoutAt192}) {
        const std::string when = Format("moved to %d DPI", layout->dpi);
        const SIZE size = OuterSizeAt(layout->dpi, layout->clientWidth, layout->clientHeight);
        // The left edge depends on the DPI, 136 at 96 and 232 at 192, so the window has to move in
        // both steps and can't pass by staying where it is.
        const RECT suggested{40 + layout->dpi, 30, 40 + layout->dpi + size.cx, 30 + size.cy};
        HookReply reply{};
        if (!Check(ChangeDpi(program, layout->dpi, suggested, reply), when + ": the hook hands over WM_DPICHANGED",
                   "an answer", "none"))
            return;
        // Counted inside the program, where the font handles are valid. Any number above 0 would
        // be fonts lost at each change of screen.
        CheckEq(when + ": fonts of the controls from before that still exist", 0, reply.staleFonts);
        RECT outer{};
        GetWindowRect(program.window, &outer);
        CheckEq(when + ": the window takes the suggested rectangle",
                Format("(%ld,%ld)-(%ld,%ld)", suggested.left, suggested.top, suggested.right, suggested.bottom),
                Format("(%ld,%ld)-(%ld,%ld)", outer.left, outer.top, outer.right, outer.bottom));
        CheckHeldAt(program, size, when);
        CheckControlsAt(program, *layout, when);
    }
    CheckStaysUp(program, 300, "after the DPI changes");
    ExitNormally(program, "Exit");
}

// ------------------------------------------------------------- resources

std::vector<std::string> ResourceNames(HMODULE module, LPCSTR type) {
    std::vector<std::string> names;
    EnumResourceNamesA(
        module, type,
        [](HMODULE, LPCSTR, LPSTR name, LONG_PTR param) CALLBACK -> BOOL {
            auto* list = reinterpret_cast<std::vector<std::string>*>(param);
            // A resource name is either a number stored in the pointer itself or a real string.
            // The number must not be read as an address; it is shown as "#1".
            list->push_back(IS_INTRESOURCE(name) ? Format("#%u", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)))
                                                 : std::string(name));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    return names;
}

// Tells in which languages one resource is stored. The checks compare the whole list, so an extra
// copy in another language is noticed too.
std::vector<unsigned> ResourceLanguages(HMODULE module, LPCSTR type, LPCSTR name) {
    std::vector<unsigned> languages;
    EnumResourceLanguagesA(
        module, type, name,
        [](HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param) CALLBACK -> BOOL {
            reinterpret_cast<std::vector<unsigned>*>(param)->push_back(language);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return "[" + out + "]";
}

std::string JoinHex(const std::vector<unsigned>& items) {
    std::string out;
    for (unsigned item : items) out += (out.empty() ? "" : ", ") + Format("0x%04X", item);
    return "[" + out + "]";
}

// The pointer leads into the loaded module and is valid until FreeLibrary; nothing has to be
// freed. Mind the order: FindResourceA takes the name before the type, the other way round than
// here.
bool ResourceBytes(HMODULE module, LPCSTR type, LPCSTR name, const BYTE*& data, DWORD& size) {
    HRSRC info = FindResourceA(module, name, type);
    if (!info) return false;
    HGLOBAL loaded = LoadResource(module, info);
    data = static_cast<const BYTE*>(LockResource(loaded));
    size = SizeofResource(module, info);
    return data != nullptr;
}

#pragma pack(push, 1)
// Packed because the structures are laid over the raw resource: an entry has 14 bytes there, while
// the compiler would otherwise round it up to 16, and the size test, 6 + 14 = 20, would reject a
// group with one image.
struct GroupIconEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

// The names of the string tables under StringFileInfo, read from the raw
// version block.
std::vector<std::string> StringTables(const BYTE* block, DWORD size) {
    // Reads the tree of nested blocks by hand, since VerQueryValue needs a table's name and can't
    // list the names there are.
    std::vector<std::string> tables;
    // Reading beyond the end gives 0, which also ends the loops below, so a damaged length can't
    // lead outside the block.
    auto word = [&](DWORD at) -> WORD { return at + 2 <= size ? *reinterpret_cast<const WORD*>(block + at) : 0; };
    // Reads a UTF-16 key up to its zero and keeps the low bytes, enough for the ASCII keys used
    // here. `end` is the next position that is a multiple of 4, where the following part begins.
    // The root key starts at 6 and has 15 characters: its zero is at 36, so `end` becomes 40.
    auto key = [&](DWORD at, DWORD& end) {
        std::string text;
        while (at + 2 <= size && word(at)) {
            text += static_cast<char>(word(at));
            at += 2;
        }
        end = (at + 2 + 3) & ~3u;
        return text;
    };
    // Root: wLength, wValueLength, wType, "VS_VERSION_INFO", value, children.
    DWORD valueStart = 0;
    if (key(6, valueStart) != "VS_VERSION_INFO") return tables;
    // Skips the root's value. With 52 bytes of fixed information from position 40 on, the first
    // child is at 92.
    DWORD child = (valueStart + word(2) + 3) & ~3u;
    const DWORD rootEnd = std::min<DWORD>(word(0), size);
    // Each block begins with its own length, so adding it and rounding up to 4 leads to the next
    // sibling. A length of 0 ends the loop, which could otherwise stay in one place for ever.
    while (child + 6 < rootEnd && word(child)) {
        DWORD childEnd = child + word(child);
        DWORD at = 0;
        if (key(child + 6, at) == "StringFileInfo") {
            // StringFileInfo has no value of its own, so its tables begin right behind its key;
            // `at` was set there by the call above.
            while (at + 6 < childEnd && word(at)) {
                DWORD nameEnd = 0;
                tables.push_back(key(at + 6, nameEnd));
                at = (at + word(at) + 3) & ~3u;
            }
        }
        child = (childEnd + 3) & ~3u;
    }
    return tables;
}

void CheckResources(const std::string& path, WORD expectedMachine, const char* machineName) {
    Note("resources of " + path);
    // Mapped as data: no code runs, no imports are loaded, and a 64-bit driver can read the 32-bit
    // exe.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        Check(false, "load " + path + " as a data file", "loaded", Format("error %lu", GetLastError()));
        return;
    }
    {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        BYTE header[4096] = {};
        DWORD got = 0;
        if (file != INVALID_HANDLE_VALUE) {
            ReadFile(file, header, sizeof header, &got, nullptr);
            CloseHandle(file);
        }
        // The position of the PE header is stored at 0x3C; the machine follows its four signature
        // bytes. With 0x80 stored there, it is read at 0x84. Each offset is compared with what was
        // really read; a file that is too short gives 0 and fails the check.
        const DWORD peOffset = got >= 0x40 ? *reinterpret_cast<DWORD*>(header + 0x3C) : 0;
        const WORD machine = peOffset + 6 <= got ? *reinterpret_cast<WORD*>(header + peOffset + 4) : 0;
        CheckHex(std::string("the PE machine (") + machineName + ")", expectedMachine, machine);
    }

    // Icon group.
    const auto groups = ResourceNames(module, RT_GROUP_ICON);
    CheckEq("icon groups", "[MAINICON]", Join(groups));
    CheckEq("languages of MAINICON", "[0x0419]", JoinHex(ResourceLanguages(module, RT_GROUP_ICON, "MAINICON")));
    const BYTE* data = nullptr;
    DWORD size = 0;
    // The size is tested before the bytes are taken for a header.
    if (Check(ResourceBytes(module, RT_GROUP_ICON, "MAINICON", data, size) && size >= sizeof(GroupIconHeader),
              "icon group MAINICON", "found", "missing")) {
        const auto* header = reinterpret_cast<const GroupIconHeader*>(data);
        CheckEq("MAINICON image count", 1, header->count);
        if (header->count >= 1 && size >= sizeof(GroupIconHeader) + sizeof(GroupIconEntry)) {
            const auto* entry = reinterpret_cast<const GroupIconEntry*>(data + sizeof(GroupIconHeader));
            CheckEq("MAINICON image size", "32x32", Format("%dx%d", entry->width, entry->height));
            CheckEq("MAINICON image bits per pixel (group entry)", 8, entry->bitCount);
            const BYTE* image = nullptr;
            DWORD imageSize = 0;
            if (Check(ResourceBytes(module, RT_ICON, MAKEINTRESOURCEA(entry->id), image, imageSize) &&
                          imageSize >= sizeof(BITMAPINFOHEADER),
                      "icon image of MAINICON", "found", "missing")) {
                const auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(image);
                // An icon's bitmap header counts the colour image and the mask below it as one
                // picture, so 32x32 is stored as 32x64.
                CheckEq("icon image: width x height (height doubled for the mask)", "32x64",
                        Format("%ldx%ld", bitmap->biWidth, bitmap->biHeight));
                CheckEq("icon image: bits per pixel", 8, bitmap->biBitCount);
            }
        }
    }

    // Version block.
    CheckEq("version resources", "[#1]", Join(ResourceNames(module, RT_VERSION)));
    CheckEq("languages of the version block", "[0x0419]",
            JoinHex(ResourceLanguages(module, RT_VERSION, MAKEINTRESOURCEA(1))));
    if (ResourceBytes(module, RT_VERSION, MAKEINTRESOURCEA(1), data, size))
        CheckEq("string tables", "[040904E4]", Join(StringTables(data, size)));
    DWORD handle = 0;
    const DWORD infoSize = GetFileVersionInfoSizeA(path.c_str(), &handle);
    // At least one byte, so that there is a buffer even when the size query failed; the check
    // below reports that failure.
    std::vector<BYTE> info(infoSize ? infoSize : 1);
    if (Check(infoSize && GetFileVersionInfoA(path.c_str(), 0, infoSize, info.data()), "GetFileVersionInfoA",
              "version information", Format("error %lu", GetLastError()))) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if (Check(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed,
                  "fixed file info", "present", "missing")) {
            auto version = [](DWORD ms, DWORD ls) {
                return Format("%lu.%lu.%lu.%lu", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
            };
            CheckHex("signature", 0xFEEF04BD, fixed->dwSignature);
            CheckEq("file version", "1.2.0.29", version(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
            CheckEq("product version", "1.2.0.29", version(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
            CheckHex("file flags", 0, fixed->dwFileFlags);
            CheckHex("file OS (VOS__WINDOWS32)", 4, fixed->dwFileOS);
            CheckHex("file type (VFT_APP)", 1, fixed->dwFileType);
        }
        const char* fields[][2] = {{"FileVersion", "1.2.0.29"},
                                   {"ProductVersion", "1.2"},
                                   {"FileDescription", "Uninstall"},
                                   {"ProductName", "Trovamix  Uninstaller"},
                                   {"CompanyName", "Trovamix"}};
        for (const auto& field : fields) {
            char* value = nullptr;
            UINT valueLength = 0;
            // The table's name is made of the language, 0409, and the code page, 04E4, in hex, the
            // same pair that the translation entry has to give further down. It is independent of
            // the language 0x0419 under which the whole block is stored.
            const std::string query = std::string("\\StringFileInfo\\040904E4\\") + field[0];
            if (VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &valueLength) && value)
                CheckEq(std::string("version string ") + field[0], field[1], value);
            else
                Check(false, std::string("version string ") + field[0], Quote(field[1]), "missing");
        }
        WORD* translation = nullptr;
        UINT translationLength = 0;
        // At least 4 bytes are needed for the two WORDs; the length is part of the comparison, so
        // a second pair would be noticed as well.
        if (VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                           &translationLength) &&
            translation && translationLength >= 4)
            CheckEq("translation", "0x0409 0x04E4 (4 bytes)",
                    Format("0x%04X 0x%04X (%u bytes)", translation[0], translation[1], translationLength));
        else
            Check(false, "translation", "0x0409 0x04E4", "missing");
    }

    // Manifest.
    if (Check(ResourceBytes(module, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), data, size), "manifest (RT_MANIFEST 1)",
              "present", "missing")) {
        // The resource has no terminating zero, so the text is made with its size.
        const std::string manifest(reinterpret_cast<const char*>(data), size);
        Check(manifest.find("requestedExecutionLevel level=\"asInvoker\"") != std::string::npos,
              "manifest requests asInvoker", "requestedExecutionLevel level=\"asInvoker\"",
              Quote(manifest.substr(0, 400)));
    }
    // Comes last, since `data`, `image` and the structures laid over them point into the module.
    FreeLibrary(module);
}

// Both exes carry the same resources; the shipped one is the 32-bit one.
void CaseResources() {
#ifdef _WIN64
    // Only in the 64-bit build, where --exe is a different file from the shipped one; a 32-bit
    // driver checks the 32-bit exe once.
    CheckResources(g_options.exe, IMAGE_FILE_MACHINE_AMD64, "IMAGE_FILE_MACHINE_AMD64");
#endif
    CheckResources(g_options.shipped, IMAGE_FILE_MACHINE_I386, "IMAGE_FILE_MACHINE_I386");
}

// ----------------------------------------------------------------- table

struct Case {
    const char* name;
    void (*run)();
    // False for a case that starts no process: main then neither asks for the application-data
    // folder nor deletes the data folder afterwards.
    bool needsProgram;
};

// The name serves as the command-line argument, as the name of the case's folder and in --list. A
// new case must also be registered outside the driver, or --check-list fails.
const Case kCases[] = {
    {"window_layout", CaseWindowLayout, true},
    {"window_styles", CaseWindowStyles, true},
    {"window_fonts_icon", CaseWindowFonts, true},
    {"window_focus_keys", CaseWindowFocusKeys, true},
    {"window_fixed_size", CaseWindowFixedSize, true},
    {"exit_button", CaseExitButton, true},
    {"close_syscommand", CaseCloseSysCommand, true},
    {"close_alt_f4", CaseCloseAltF4, true},
    {"close_twice", CaseCloseTwice, true},
    {"close_then_queued_click", CaseCloseThenQueuedClick, true},
    {"end_session", CaseEndSession, true},
    {"two_copies", CaseTwoCopies, true},
    {"uninstall_space_key", CaseUninstallSpaceKey, true},
    {"uninstall_removes_all", CaseUninstallRemovesAll, true},
    {"uninstall_no_data_folder", CaseUninstallNoDataFolder, true},
    {"uninstall_incomplete", CaseUninstallIncomplete, true},
    {"uninstall_closes_catalog", CaseUninstallClosesCatalog, true},
    {"uninstall_no_title", CaseUninstallNoTitle, true},
    {"uninstall_hung_catalog", CaseUninstallHungCatalog, true},
    {"uninstall_data_folder_is_link", CaseUninstallDataFolderIsLink, true},
    {"uninstall_link_inside_data_folder", CaseUninstallLinkInsideDataFolder, true},
    {"uninstall_unicode_names", CaseUninstallUnicodeNames, true},
    {"uninstall_deep_tree", CaseUninstallDeepTree, true},
    {"uninstall_catalog_lets_go_late", CaseUninstallCatalogLetsGoLate, true},
    {"uninstall_pending_deletion", CaseUninstallPendingDeletion, true},
    {"uninstall_catalog_broadcasts_on_exit", CaseUninstallCatalogBroadcastsOnExit, true},
    {"uninstall_read_only_named", CaseUninstallReadOnlyNamed, true},
    {"uninstall_cyrillic_user", CaseUninstallCyrillicUser, true},
    {"error_no_catalog_ini", CaseErrorNoCatalogIni, true},
    {"error_no_data_dir", CaseErrorNoDataDir, true},
    {"planted_dll_not_loaded", CasePlantedDllNotLoaded, true},
    {"dpi150_window_layout", CaseDpi150WindowLayout, true},
    {"dpi150_window_fixed_size", CaseDpi150WindowFixedSize, true},
    {"dpi150_uninstall_exit", CaseDpi150UninstallExit, true},
    {"dpi150_dpi_change", CaseDpiChange, true},
    {"resources", CaseResources, false},
};

// Returns 2, so that a wrong call can be told from a failed case, which gives 1.
int Usage() {
    std::printf("usage: driver.exe --list | --check-list CASE... | CASE --exe PATH --shipped PATH\n"
                "       driver.exe --catalog-process CAPTION HELD_FILE LINGER_MS\n"
                "       driver.exe --broadcasting-catalog CAPTION DATABASE\n");
    return 2;
}

}  // namespace

int main() {
    // Unbuffered, so that output already printed is not lost when the driver is ended from outside
    // or crashes.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Read as UTF-16: the ANSI argv would turn non-ANSI paths into '?'.
    std::vector<std::string> argv;
    int argc = 0;
    // The array is one block allocated by the system and is released with LocalFree after the
    // copies are made.
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        for (int i = 0; i < argc; ++i) argv.push_back(Utf8(wide[i]));
        LocalFree(wide);
    }
    argc = static_cast<int>(argv.size());
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    g_options.self = Utf8(self);
    g_options.driverFolder = g_options.self;
    // Cuts off the name behind the last separator and keeps the separator: "C:\t\driver.exe"
    // becomes "C:\t\".
    g_options.driverFolder.erase(g_options.driverFolder.find_last_of("\\/") + 1);
    if (argc < 2) return Usage();
    const std::string first = argv[1];
    // The helper modes come before the case options are read, as their arguments are positional.
    // They return from main directly, so they skip its clean-up and do not touch the data folder
    // their parent case is using.
    if (first == "--catalog-process") return RunCatalogProcess({argv.begin() + 2, argv.end()});
    if (first == "--broadcasting-catalog") return RunBroadcastingCatalog({argv.begin() + 2, argv.end()});
    if (first == "--list") {
        for (const auto& c : kCases) std::printf("%s\n", c.name);
        return 0;
    }
    if (first == "--make-window") {
        // A window of a system class is enough for the trap in CasePlantedDllNotLoaded; it is
        // neither shown nor given a message loop.
        HWND window = CreateWindowExA(0, "STATIC", "probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        DestroyWindow(window);
        return window ? 0 : 1;
    }
    if (first == "--check-list") {
        // Both lists are sorted and compared whole, so a missing case, an unknown one and one
        // registered twice all fail.
        std::vector<std::string> registered(argv.begin() + 2, argv.end()), ours;
        for (const auto& c : kCases) ours.push_back(c.name);
        // The registration lists cases by prefix, not in the table's order.
        std::sort(registered.begin(), registered.end());
        std::sort(ours.begin(), ours.end());
        if (registered == ours) return 0;
        std::printf("FAIL registered cases differ from the driver's\n     expected: %s\n     actual:   %s\n",
                    Join(ours).c_str(), Join(registered).c_str());
        return 1;
    }
    const Case* selected = nullptr;
    for (const auto& c : kCases)
        if (first == c.name) selected = &c;
    if (!selected) {
        std::printf("unknown case %s\n", first.c_str());
        return Usage();
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        // Given as Unix or Windows paths, and converted here once so that the rest of the driver
        // has to deal with one form.
        if (option == "--exe") g_options.exe = ToWinePath(argv[i + 1]);
        else if (option == "--shipped") g_options.shipped = ToWinePath(argv[i + 1]);
        else return Usage();
    }
    g_case = selected->name;
    // Both files are required for every case, including those that use just one, so a mistake in
    // the set-up is found at once. An option that was left out is caught here as well.
    for (const std::string* exe : {&g_options.exe, &g_options.shipped}) {
        if (!PathExists(*exe)) {
            std::printf("FAIL [%s] an exe to test is missing: %s\n", g_case.c_str(), Quote(*exe).c_str());
            return 1;
        }
    }
    if (selected->needsProgram) {
        const std::string appData = AppDataFolder();
        // Without this folder the data folder's path would be wrong, and the cases delete whatever
        // that path names.
        if (!Check(!appData.empty() && IsFolder(appData), "the prefix has an application-data folder", "a folder",
                   Quote(appData)))
            return 1;
        Note("data folder " + DataFolder());
    }
    // When this returns, the destructors of the case's programs have run, so their failures are in
    // the count that is printed below.
    selected->run();
    // Before the data folder is deleted: an open catalog may still hold a file in it without
    // delete sharing, which would keep the folder.
    CloseCatalogs();
    if (selected->needsProgram) ForceRemoveTree(DataFolder());
    std::printf("%s [%s] %d checks, %d failed\n", g_failures ? "FAILED" : "PASSED", g_case.c_str(), g_checks,
                g_failures);
    return g_failures ? 1 : 0;
}
