#include "StandIn.h"

#include "Files.h"
#include "Host.h"

#include <cstdio>
#include <cstdlib>

namespace winetest {

namespace {

// An embedded quote would end the argument early and shift the ones after it, so it is refused.
std::string Quoted(const std::string& text) {
    if (text.find('"') != std::string::npos) Fail("a quote in an argument: " + text);
    return "\"" + text + "\"";
}

}  // namespace

StandInCatalog::StandInCatalog(const CatalogOptions& options) : options_(options) {
    static unsigned catalogs = 0;
    report_ = TempFolder() + Format("trovamix-standin-%lu-%u", GetCurrentProcessId(), ++catalogs);
    DeleteFileW(LongForm(report_).c_str());
    std::string arguments = "--caption " + Quoted(options.caption) + " --report " + Quoted(report_);
    if (!options.heldFile.empty()) arguments += " --hold " + Quoted(options.heldFile);
    if (options.lingerMs) arguments += Format(" --linger %lu", options.lingerMs);
    if (!options.marker.empty()) arguments += " --marker " + Quoted(options.marker);
    if (options.hang) arguments += " --hang";
    if (options.stays) arguments += " --stays";
    if (options.visible) arguments += " --visible";
    if (options.broadcast) arguments += " --broadcast";
    if (options.startsAgain) arguments += " --starts-again";
    process_ = Process(SelfFolder() + "standin.exe", arguments);
    // Ending one that was never asked to close is no fault of the test.
    process_.SetMustEnd(false);
    const std::wstring caption = Wide(options.caption);
    WaitFor(
        [&] {
            // Its own caption as the system keeps it: a hung stand-in
            // answers no WM_GETTEXT.
            for (HWND window : TopWindowsOf(process_.Id())) {
                wchar_t text[512] = L"";
                GetWindowTextW(window, text, 512);
                if (SameClass(ClassOf(window), "TFORM1") && text == caption) window_ = window;
            }
            return window_ != nullptr || !process_.Alive();
        },
        15000);
    if (!window_)
        Fail("the stand-in catalog \"" + options.caption + "\" showed no window" +
             (process_.Alive() ? std::string(" within 15 s") : Format(" (exit code %lu)", process_.ExitCode())));
    if (!options.heldFile.empty() && !HeldWithoutDeleteSharing(options.heldFile))
        Fail("the stand-in catalog does not hold " + options.heldFile + " open");
}

StandInCatalog::~StandInCatalog() {
    process_.Kill("");
    if (const DWORD again = AgainProcess()) {
        if (HANDLE copy = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, again)) {
            TerminateProcess(copy, 1);
            WaitForSingleObject(copy, 10000);
            CloseHandle(copy);
        }
    }
    DeleteFileW(LongForm(report_).c_str());
}

DWORD StandInCatalog::AgainProcess() const {
    const std::string report = Report();
    const std::size_t at = report.find(" again ");
    return at == std::string::npos ? 0 : std::strtoul(report.c_str() + at + 7, nullptr, 10);
}

HWND StandInCatalog::AgainWindow() const {
    const DWORD again = AgainProcess();
    if (!again) return nullptr;
    for (HWND window : TopWindowsOf(again))
        if (SameClass(ClassOf(window), "TFORM1")) return window;
    return nullptr;
}

// No report yet reads as empty, which the queries turn into false, 0 or nullopt.
std::string StandInCatalog::Report() const { return Exists(report_) ? ReadBytes(report_) : std::string(); }
bool StandInCatalog::Closed() const { return !Report().empty(); }
bool StandInCatalog::MarkerAtClose() const { return Report().find(" marker-at-close") != std::string::npos; }
bool StandInCatalog::MarkerAtEnd() const { return Report().find(" marker-at-end") != std::string::npos; }
// The report starts with the time, and parsing stops at the first non-digit: "5000 closed
// marker-at-close" gives 5000.
ULONGLONG StandInCatalog::CloseTime() const { return std::strtoull(Report().c_str(), nullptr, 10); }

std::optional<ULONGLONG> StandInCatalog::BroadcastTime() const {
    const std::string report = Report();
    const std::size_t at = report.find(" broadcast ");
    if (at == std::string::npos) return std::nullopt;
    // 11 is the length of " broadcast " with both spaces: "5000 closed broadcast 12 marker-at-end"
    // gives 12.
    return std::strtoull(report.c_str() + at + 11, nullptr, 10);
}

// ------------------------------------------------------------ standin.exe

namespace {

struct State {
    CatalogOptions options;
    std::string report;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool closed = false;
    std::string closedAt;  // the report's first line, as written at the close request
};
State g_state;

// What it saw at the close request, and `after` that.
void WriteReport(const std::string& after = std::string()) {
    if (g_state.report.empty()) return;
    // Fixed on the first call only, so the rewrite at the end keeps the time and marker seen at
    // the close request.
    if (g_state.closedAt.empty()) {
        g_state.closedAt = std::to_string(Now()) + " closed";
        if (!g_state.options.marker.empty() && Exists(g_state.options.marker)) g_state.closedAt += " marker-at-close";
    }
    std::string text = g_state.closedAt + after;
    // Renamed into place whole: the test never reads half a report.
    const std::string partial = g_state.report + ".tmp";
    try {
        MakeFile(partial, text);
    } catch (const SetupError& error) {
        std::fprintf(stderr, "standin: %s\n", error.what());
        return;
    }
    MoveFileExW(LongForm(partial).c_str(), LongForm(g_state.report).c_str(), MOVEFILE_REPLACE_EXISTING);
}

// A new copy of this stand-in with the same caption, once its window is
// there: its process id for the report, or 0.
DWORD StartAgain() {
    const std::string exe = SelfFolder() + "standin.exe";
    std::wstring commandLine = Wide("\"" + exe + "\" --caption " + Quoted(g_state.options.caption));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(Wide(exe).c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return 0;
    CloseHandle(info.hThread);
    const bool shown = WaitFor(
        [&] {
            for (HWND window : TopWindowsOf(info.dwProcessId))
                if (SameClass(ClassOf(window), "TFORM1")) return true;
            return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0;
        },
        15000);
    const bool runs = WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT;
    // Let go of, not ended: it runs on after this one.
    CloseHandle(info.hProcess);
    return shown && runs ? info.dwProcessId : 0;
}

LRESULT CALLBACK CatalogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        if (!g_state.closed) {
            g_state.closed = true;
            WriteReport();
            if (g_state.options.startsAgain) WriteReport(Format(" again %lu", StartAgain()));
        }
        if (g_state.options.stays) return 0;
        if (g_state.file != INVALID_HANDLE_VALUE && !g_state.options.lingerMs && !g_state.options.broadcast) {
            CloseHandle(g_state.file);
            g_state.file = INVALID_HANDLE_VALUE;
        }
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

int RunCatalog() {
    const CatalogOptions& options = g_state.options;
    if (!options.heldFile.empty()) {
        // Without FILE_SHARE_DELETE, others cannot delete or rename the file while this handle is
        // open. It must already exist; otherwise the exit code is 3.
        g_state.file = CreateFileW(LongForm(options.heldFile).c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
        if (g_state.file == INVALID_HANDLE_VALUE) return 3;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CatalogProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"TFORM1";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"TFORM1", Wide(options.caption).c_str(),
                                  WS_OVERLAPPEDWINDOW | (options.visible ? WS_VISIBLE : 0), 20, 20, 360, 200, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (!window) return 4;
    // The window exists but its thread never fetches messages, so a close request goes unanswered
    // and no report is written.
    if (options.hang) {
        Sleep(120000);
        return 5;
    }
    // A demo's catalog stays until it is closed; a test's ends by itself.
    const ULONGLONG deadline = Now() + (options.visible ? 3600000 : 180000);
    MSG message;
    bool quit = false;
    while (!quit && Now() < deadline) {
        // Wakes at least every 500 ms, so the deadline is checked even when no message comes. It
        // reports only new input, hence the inner loop that empties the queue.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 500, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) quit = true;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // From here the order matters: linger, broadcast, look for the marker, report, and only then
    // let go of the file. After a timeout without a close request, the first four are skipped.
    if (quit && options.lingerMs) Sleep(options.lingerMs);
    std::string after;
    if (quit && options.broadcast) {
        const ULONGLONG start = Now();
        DWORD_PTR result = 0;
        // The 5000 ms bound applies to each window in turn, so several hung windows can make the
        // measured time longer than 5 s.
        SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Trovamix"), SMTO_NORMAL,
                            5000, &result);
        after += Format(" broadcast %llu", Now() - start);
    }
    if (quit && !options.marker.empty() && Exists(options.marker)) after += " marker-at-end";
    // With nothing to add, the report from the close request stands.
    if (!after.empty()) WriteReport(after);
    if (g_state.file != INVALID_HANDLE_VALUE) CloseHandle(g_state.file);
    // 0 means closed on request, 6 that the deadline passed first.
    return quit ? 0 : 6;
}

}  // namespace

int StandInMain() {
    const std::vector<std::string> arguments = Arguments();
    if (arguments.size() == 2 && arguments[1] == "--make-window") {
        HWND window = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        DestroyWindow(window);
        return window ? 0 : 1;
    }
    CatalogOptions& options = g_state.options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (option == "--hang") options.hang = true;
        else if (option == "--stays") options.stays = true;
        else if (option == "--visible") options.visible = true;
        else if (option == "--broadcast") options.broadcast = true;
        else if (option == "--starts-again") options.startsAgain = true;
        else if (option == "--caption" && hasValue) options.caption = arguments[++i];
        else if (option == "--hold" && hasValue) options.heldFile = arguments[++i];
        else if (option == "--linger" && hasValue) options.lingerMs = std::strtoul(arguments[++i].c_str(), nullptr, 10);
        else if (option == "--marker" && hasValue) options.marker = arguments[++i];
        else if (option == "--report" && hasValue) g_state.report = arguments[++i];
        else {
            std::fprintf(stderr,
                         "usage: standin.exe --caption TEXT [--hold FILE] [--linger MS] [--marker FILE] "
                         "[--report FILE] [--hang] [--stays] [--visible] [--broadcast] [--starts-again] | --make-window\n");
            return 2;
        }
    }
    try {
        return RunCatalog();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "standin: %s\n", error.what());
        return 7;
    }
}

}  // namespace winetest
