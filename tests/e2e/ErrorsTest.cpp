// The error report: a catalog.ini that cannot be read ends the program
// with the report, before anything has changed; so does a fault in the
// program's own code.
#include "E2E.h"

#include <cstring>
#include <vector>

namespace e2e {
namespace {

// The report shows an address with a pointer's width, and this program is
// built for the same word size as the exe it tests: 8 digits on the 32-bit
// build, 16 on the 64-bit one.
constexpr std::size_t kAddressDigits = 2 * sizeof(void*);

// The text, where each '@' in the pattern stands for an address: a
// pointer's width of upper-case hex digits.
bool MatchesReport(const std::string& text, const std::string& pattern) {
    std::size_t at = 0;
    for (const char c : pattern) {
        if (c != '@') {
            if (at >= text.size() || text[at++] != c) return false;
            continue;
        }
        for (std::size_t i = 0; i < kAddressDigits; ++i, ++at)
            if (at >= text.size() || !((text[at] >= '0' && text[at] <= '9') || (text[at] >= 'A' && text[at] <= 'F')))
                return false;
    }
    return at == text.size();
}

// The report's box: its caption, text, one OK, no owner, the error icon, the
// main window disabled while it shows; after OK the program ends with 1.
void ExpectReportThenEnd(Program& program, const Box& box, const std::string& pattern) {
    EXPECT_EQ(1, program.VisibleBoxes()) << "one message box";
    EXPECT_EQ("Application Error", box.caption);
    std::string shown = pattern;
    for (std::size_t at; (at = shown.find('@')) != std::string::npos;) shown.replace(at, 1, kAddressDigits, 'X');
    EXPECT_TRUE(MatchesReport(box.text, pattern)) << "the report's text\n  expected: " << Quote(shown)
                                                  << " (X: an upper-case hex digit)\n  actual:   " << Quote(box.text);
    ExpectSingleOk(box);
    EXPECT_EQ(nullptr, box.owner) << "the report has no owner window (GW_OWNER)";
    EXPECT_TRUE(box.iconShown) << "the report shows the error icon";
    EXPECT_FALSE(IsWindowEnabled(program.window)) << "the main window is disabled while it shows (task-modal)";
    EXPECT_TRUE(program.Dismiss(box));
    const auto code = program.Finish(10000);
    ASSERT_TRUE(code) << "the program ends after OK on the report";
    EXPECT_EQ(1u, *code) << "the exit code after the report";
}

class Errors : public E2E {
protected:
    void Run(bool dataFolderOnCd, const std::string& message, const char* exeName = "Uninstall.exe") {
        const Cd cd = MakeCd(CdOptions{std::nullopt, dataFolderOnCd, exeName});
        const std::string data = FreshDataFolder();
        MakeFile(data + "\\marker.txt", "m");
        MakeFile(data + "\\sub\\s.txt", "s");
        const auto untouched = [&] { return Exists(data + "\\marker.txt") && Exists(data + "\\sub\\s.txt"); };
        StandInCatalog titled(kCatalogCaption);
        StandInCatalog untitled(" - Trovamix");
        Program program(cd.exe);
        program.ClickOn(program.uninstallButton);
        const auto box = program.WaitBox(15000);
        ASSERT_TRUE(box) << "the error report after the click on \"Uninstall\"";
        EXPECT_TRUE(untouched()) << "the data folder is untouched while the report shows";
        EXPECT_FALSE(titled.Closed() || untitled.Closed()) << "no catalog window was asked to close";
        // The error is raised inside the click's window procedure, called
        // by the system's dispatch: it never unwinds through the system's
        // frames, or there would be no report.
        ExpectReportThenEnd(program, *box,
                            "Exception EInOutError in module " + std::string(exeName) + " at @.\n" + message);
        EXPECT_TRUE(untouched()) << "the data folder is untouched after the end";
        EXPECT_FALSE(titled.Closed() || untitled.Closed()) << "the catalog windows were not closed";
    }
};

TEST_F(Errors, NoCatalogIni) { Run(true, "File not found."); }
TEST_F(Errors, NoDataFolderOnCd) { Run(false, "Invalid filename."); }
// The report names the module as the system does, in any language: the
// exe's name is outside the code page here (Cyrillic, Greek, a CJK word).
TEST_F(Errors, ReportNamesAnExeOutsideTheCodePage) {
    Run(true, "File not found.", "\xD0\xA3\xD0\xB4\xD0\xB0\xD0\xBB\xD0\xB8\xD1\x82\xD1\x8C "
                                 "\xCE\xB4\xCE\xB9\xCE\xB1\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xAE "
                                 "\xE5\x89\x8A\xE9\x99\xA4.exe");
}

// Cancels the making of the program's every message box (the hook DLL's
// E2ECbtProc on its thread), as a desktop that can make no window does, and
// tells whether one was refused.
class BoxRefusal {
public:
    explicit BoxRefusal(Program& program) {
        refused_ = CreateEventW(nullptr, TRUE, FALSE, E2E_BOX_REFUSED_EVENT);
        if (!refused_) Fail("cannot make the box refusal's event", GetLastError());
        try {
            hook_.emplace(program, WH_CBT, "E2ECbtProc");
        } catch (...) {
            CloseHandle(refused_);
            throw;
        }
    }
    ~BoxRefusal() {
        hook_.reset();
        CloseHandle(refused_);
    }
    BoxRefusal(const BoxRefusal&) = delete;
    BoxRefusal& operator=(const BoxRefusal&) = delete;

    bool WaitRefused(DWORD boundMs) { return WaitForSingleObject(refused_, boundMs) == WAIT_OBJECT_0; }

private:
    HANDLE refused_ = nullptr;
    std::optional<ProgramHook> hook_;  // set once the event is there
};

// The debugger's output as a monitor reads it with no debugger attached:
// OutputDebugString of a program that runs without one copies its text, in
// the ANSI code page, into the shared DBWIN_BUFFER (after the writer's
// process id) once the monitor has said the buffer is free.
class DebugOutput {
public:
    DebugOutput() {
        free_ = CreateEventW(nullptr, FALSE, TRUE, L"DBWIN_BUFFER_READY");
        written_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSize, L"DBWIN_BUFFER");
        if (!free_ || !written_ || !mapping_) Fail("cannot make the debugger's output buffer", GetLastError());
        buffer_ = static_cast<const char*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, kSize));
        if (!buffer_) Fail("cannot map the debugger's output buffer", GetLastError());
    }
    ~DebugOutput() {
        if (buffer_) UnmapViewOfFile(buffer_);
        for (HANDLE handle : {mapping_, written_, free_})
            if (handle) CloseHandle(handle);
    }
    DebugOutput(const DebugOutput&) = delete;
    DebugOutput& operator=(const DebugOutput&) = delete;

    // What the process wrote there until it ended (within the bound).
    std::vector<std::string> Until(Process& process, DWORD boundMs) {
        std::vector<std::string> texts;
        const ULONGLONG end = Now() + boundMs;
        for (;;) {
            const bool alive = process.Alive();
            // A text written just before the end is there by then.
            if (WaitForSingleObject(written_, alive ? 100 : 500) == WAIT_OBJECT_0) {
                DWORD writer = 0;
                std::memcpy(&writer, buffer_, sizeof writer);
                const char* text = buffer_ + sizeof writer;
                if (writer == process.Id()) texts.emplace_back(text, strnlen(text, kSize - sizeof writer));
                SetEvent(free_);
            } else if (!alive || Now() > end) {
                return texts;
            }
        }
    }

private:
    static constexpr DWORD kSize = 4096;
    HANDLE free_ = nullptr;
    HANDLE written_ = nullptr;
    HANDLE mapping_ = nullptr;
    const char* buffer_ = nullptr;
};

// When even the report's box cannot be made, the program still ends with 1,
// and its report goes to the debugger's output.
TEST_F(Errors, ReportThatCannotShowGoesToTheDebuggerOutput) {
    const Cd cd = MakeCd(CdOptions{std::nullopt, true});
    DebugOutput output;
    Program program(cd.exe);
    BoxRefusal refusal(program);
    program.ClickOn(program.uninstallButton);
    ASSERT_TRUE(refusal.WaitRefused(15000)) << "the report's box was made, and refused, after the click";
    const std::vector<std::string> texts = output.Until(program, 15000);
    ASSERT_FALSE(program.Alive()) << "the program ends once its report cannot be shown";
    EXPECT_EQ(1u, program.ExitCode()) << "the exit code when the report could not be shown";
    ASSERT_EQ(1u, texts.size()) << "texts the program wrote to the debugger's output";
    EXPECT_TRUE(MatchesReport(texts[0], "Exception EInOutError in module Uninstall.exe at @.\nFile not found."))
        << "the debugger's output: " << Quote(texts[0]);
}

// The window's record made to point nowhere (another program may change a
// window's user data): the next message the window handles reads through
// it, inside the program's own code.
TEST_F(Errors, AccessViolation) {
    Program program(MakeCd().exe);
    SetLastError(0);
    SetWindowLongPtrW(program.window, GWLP_USERDATA, 0x10);
    ASSERT_EQ(0u, GetLastError()) << "the window's user data can be set from outside";
    PostMessageW(program.window, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), reinterpret_cast<LPARAM>(program.exitButton));
    const auto box = program.WaitBox(15000);
    ASSERT_TRUE(box) << "the error report after the fault";
    const DWORD fault = CodeOfABadRead();
    if (fault == EXCEPTION_ILLEGAL_INSTRUCTION) {
        Note("this processor (an emulator) raises an illegal instruction for a bad read");
        ExpectReportThenEnd(program, *box, "Exception EPrivilege in module Uninstall.exe at @.\nPrivileged instruction.");
        return;
    }
    ASSERT_EQ(Hex(EXCEPTION_ACCESS_VIOLATION), Hex(fault)) << "what this processor raises for a bad read";
    ExpectReportThenEnd(program, *box,
                        "Exception EAccessViolation in module Uninstall.exe at @.\nAccess violation at address @. "
                        "Read of address @.");
}

}  // namespace
}  // namespace e2e
