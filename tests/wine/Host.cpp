/*
 * Supplies what the rest of the test support stands on: text conversion, bounded waiting, failure
 * reporting, well-known folders and access to the Unix side under Wine. Text is held as UTF-8 and
 * widened just before a W call. Set-up failures go through Fail as exceptions, while ReportProblem
 * serves places that cannot throw, such as destructors. RunUnix ties the parts together: it names
 * a status file in TempFolder, translates it with UnixPathOf, quotes it with ShellQuoted and polls
 * for it with WaitFor.
 */
#include "Host.h"

#include "Files.h"
#include "platform/win32/Wtf8.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace winetest {

std::wstring Wide(const std::string& text) { return wtf8::ToWide<std::wstring>(text); }
std::string Utf8(const std::wstring& text) { return wtf8::FromWide(text); }

std::string Format(const char* format, ...) {
    // The result is cut at 2047 characters, so text of unknown length, such as a path or a
    // command, is better joined to the result than passed through it.
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string Hex(unsigned long long value) { return Format("0x%llX", value); }

std::string Quote(const std::string& text) {
    // The whole text is judged at once: one invalid byte makes the call return 0, and then each
    // byte above 0x7F is shown in hex. The bytes C3 A9 stay as they are, while a lone E9 becomes
    // \xE9. Empty text also gives 0, but has no bytes to escape.
    const bool utf8 = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0) > 0;
    std::string out = "\"";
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

bool OutsideAnsi(const std::string& text) {
    const std::wstring wide = Wide(text);
    BOOL usedDefault = FALSE;
    // Only the flag is wanted, so there is no output buffer. WC_NO_BEST_FIT_CHARS keeps a
    // character from being swapped for a look-alike, which would leave the flag unset.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &usedDefault);
    return usedDefault != FALSE;
}

namespace {

// "/home/a" becomes "Z:\home\a", Z: being where Wine normally maps the Unix root. Anything that
// begins with '/' is taken for a path, so the programs cannot have options of that form.
std::string WindowsPathOfUnix(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

}  // namespace

std::vector<std::string> Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments.push_back(WindowsPathOfUnix(Utf8(wide[i])));
        LocalFree(wide);
    }
    return arguments;
}

ULONGLONG Now() { return GetTickCount64(); }

// The condition is tested before the deadline, so it runs at least once even with a bound of 0,
// and a change during the last sleep still counts. The bound does not interrupt a slow `ready`.
bool WaitFor(const std::function<bool()>& ready, DWORD boundMs) {
    const ULONGLONG deadline = Now() + boundMs;
    for (;;) {
        if (ready()) return true;
        if (Now() >= deadline) return false;
        Sleep(20);
    }
}

void Fail(const std::string& what, DWORD error) { throw SetupError(what + " (system error " + std::to_string(error) + ")"); }
void Fail(const std::string& what) { throw SetupError(what); }

namespace {
// Returns a reference to one static function object, created on first use, so SetProblemReporter
// can replace it and ReportProblem has the stderr default until then.
std::function<void(const std::string&)>& Reporter() {
    static std::function<void(const std::string&)> reporter = [](const std::string& text) {
        std::fprintf(stderr, "problem: %s\n", text.c_str());
    };
    return reporter;
}
}  // namespace

// The reporter must be callable and should not throw: destructors call it through ReportProblem.
void SetProblemReporter(std::function<void(const std::string&)> reporter) { Reporter() = std::move(reporter); }
void ReportProblem(const std::string& text) { Reporter()(text); }

void Note(const std::string& text) {
    std::printf("  %s\n", text.c_str());
    std::fflush(stdout);
}

std::string SelfPath() {
    // The call returns the length without the terminating zero, and the resize cuts the buffer to
    // it.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size())));
    return Utf8(path);
}

std::string SelfFolder() {
    std::string folder = SelfPath();
    // For "C:\t\a.exe" the last separator is at 4, so erasing from 5 leaves "C:\t\". With no
    // separator npos + 1 is 0 and the result is empty.
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder;
}

std::string SystemDrive() {
    wchar_t windows[MAX_PATH] = L"C:\\windows";
    GetWindowsDirectoryW(windows, MAX_PATH);
    return Utf8(std::wstring(windows, 3));
}

std::string TempFolder() {
    wchar_t temp[MAX_PATH + 1] = L"";
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // A length above MAX_PATH is the size the call would have needed, not a filled buffer. The
    // path that comes back ends in a separator, so RunUnix appends its file name directly.
    if (length == 0 || length > MAX_PATH) Fail("no temporary folder", GetLastError());
    return Utf8(std::wstring(temp, length));
}

std::string AppDataFolder() {
    wchar_t path[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return Utf8(path);
}

std::string DataFolder() { return AppDataFolder() + "\\Trovamix"; }

std::string UnixPathOf(const std::string& path) {
    using Convert = char*(CDECL*)(LPCWSTR);
    // Looked up at run time, once, because a Windows without this export could not load a program
    // that imports it.
    static const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) Fail("not under Wine: kernel32 has no wine_get_unix_file_name");
    char* name = convert(Wide(path).c_str());
    if (!name) Fail("no Unix name for " + path, GetLastError());
    std::string out = name;
    // The name was allocated by Wine on the process heap, so it is copied first and then freed
    // there.
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Inside single quotes the shell treats only the quote itself specially, so each one closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

namespace {

DWORD g_faultCode = 0;

// Runs on the thread that faulted. Ending that thread here keeps the exception from reaching other
// handlers or ending the process. The handler is process-wide, so no other thread may raise an
// exception while it is installed.
LONG CALLBACK EndTheReader(EXCEPTION_POINTERS* fault) {
    g_faultCode = fault->ExceptionRecord->ExceptionCode;
    ExitThread(0);  // the reader's thread; nothing to unwind
}

DWORD WINAPI ReadNowhere(LPVOID address) {
    // volatile keeps the compiler from dropping a read whose address it could reason about.
    return *static_cast<volatile DWORD*>(address);
}

}  // namespace

DWORD CodeOfABadRead() {
    // The static makes the experiment run once; later calls return the stored code. Waiting for
    // the thread to end makes its write to g_faultCode visible here.
    static const DWORD code = [] {
        const PVOID handler = AddVectoredExceptionHandler(1, EndTheReader);
        HANDLE reader = CreateThread(nullptr, 0, ReadNowhere, reinterpret_cast<LPVOID>(0x18), 0, nullptr);
        if (!reader || WaitForSingleObject(reader, 10000) != WAIT_OBJECT_0) Fail("the faulting read did not end");
        CloseHandle(reader);
        RemoveVectoredExceptionHandler(handler);
        return g_faultCode;
    }();
    return code;
}

void RunUnix(const std::string& command, DWORD boundMs) {
    static unsigned runs = 0;
    // The process id and the counter keep runs apart, so a command that finishes after its bound
    // cannot be mistaken for a later one.
    const std::string status = TempFolder() + Format("trovamix-unix-%lu-%u", GetCurrentProcessId(), ++runs);
    // A file left by an earlier process with the same id would otherwise be read as this command's
    // status.
    DeleteFileW(LongForm(status).c_str());
    const std::string unixStatus = UnixPathOf(status);
    // The parentheses run the command in a subshell, so an `exit` in it still lets the status be
    // written. The status goes to a .tmp file and is renamed, so the wait below never sees the
    // file before its content is there.
    const std::string script = "(" + command + "); echo $? >" + ShellQuoted(unixStatus + ".tmp") + " && mv " +
                               ShellQuoted(unixStatus + ".tmp") + " " + ShellQuoted(unixStatus);
    // The script travels inside double quotes on a Windows command line, so the command must not
    // contain a double quote itself.
    std::wstring commandLine = Wide("/bin/sh -c \"" + script + "\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(L"Z:\\bin\\sh", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        Fail("cannot start /bin/sh for: " + command, GetLastError());
    if (info.hThread) CloseHandle(info.hThread);
    if (info.hProcess) CloseHandle(info.hProcess);
    if (!WaitFor([&] { return Exists(status); }, boundMs))
        Fail(Format("no exit status within %lu ms from: ", boundMs) + command);
    std::string code = ReadBytes(status);
    DeleteFileW(LongForm(status).c_str());
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r')) code.pop_back();
    // echo ends its line with a line feed, so "0\n" has become "0" by now. Other contents,
    // including an empty file, count as failure.
    if (code != "0") Fail("exit status " + Quote(code) + " from: " + command);
}

}  // namespace winetest
