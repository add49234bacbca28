// The Wine side of the tests, shared by the end-to-end tests, the platform
// contract's Wine fixture, ./run's walkthrough and the benchmark: text,
// time, failures, the prefix's folders and the Unix side under Wine.
//
// Texts and paths are UTF-8 (WTF-8) here and reach Windows through the W
// calls: the ANSI code page turns Cyrillic, CJK and emoji into '?'. Every
// wait has a bound. Set-up that the system refuses throws SetupError, so a
// test fails there instead of checking something that is not there.
#pragma once

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace winetest {

// ------------------------------------------------------------------ text

std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Hex(unsigned long long value);
// Quoted, with control characters visible ("\r\n" differences show); other
// bytes that are not UTF-8 in hex.
std::string Quote(const std::string& text);
// Whether the ANSI code page cannot hold the text.
bool OutsideAnsi(const std::string& text);
// The command line as UTF-8 arguments (the ANSI argv would turn non-ANSI
// paths into '?'); "/unix/path" arguments become "Z:\unix\path".
std::vector<std::string> Arguments();

// ------------------------------------------------------- time and failures

ULONGLONG Now();
// Polls `ready` every 20 ms until it holds or `boundMs` has passed.
bool WaitFor(const std::function<bool()>& ready, DWORD boundMs);

class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Throws SetupError naming what failed and the system's error code.
[[noreturn]] void Fail(const std::string& what, DWORD error);
[[noreturn]] void Fail(const std::string& what);

// Problems found where nothing can throw (a program still running when its
// owner lets go of it). A test program routes them to its framework; by
// default they go to stderr.
void SetProblemReporter(std::function<void(const std::string&)> reporter);
void ReportProblem(const std::string& text);
// A line of progress on stdout.
void Note(const std::string& text);

// ---------------------------------------------------------------- folders

// The running exe's own path, and its folder with a trailing separator:
// the test programs' helpers (stand-in catalog, hook DLL) lie beside them.
std::string SelfPath();
std::string SelfFolder();
// "C:\", the drive Windows is on.
std::string SystemDrive();
std::string TempFolder();
// The user's application-data folder as the shell gives it, empty if none.
std::string AppDataFolder();
// The per-user data folder without its trailing separator.
std::string DataFolder();

// -------------------------------------------------------------- Unix side

// Wine's own export: the Unix name of a Windows path whose last part need
// not exist yet. Throws when not under Wine.
std::string UnixPathOf(const std::string& path);
std::string ShellQuoted(const std::string& text);
// Runs a shell command on the Unix side and throws unless it exits 0 within
// the bound. Wine gives no usable process handle for a Unix program, so the
// command leaves its exit status in a file that is waited for.
void RunUnix(const std::string& command, DWORD boundMs = 10000);

// ---------------------------------------------------------------- processor

// The exception code this processor raises for a read of memory that is
// not there, found by making one: EXCEPTION_ACCESS_VIOLATION on x86.
// QEMU's user-mode emulation of i386, which runs 32-bit programs where the
// kernel refuses them, hands Wine a fault that it reads as
// EXCEPTION_ILLEGAL_INSTRUCTION, with no address. A test of the program's
// fault report expects the report of what this gives.
DWORD CodeOfABadRead();

}  // namespace winetest
