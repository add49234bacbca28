// The start routine, the application object and the last-resort error
// handler.
#include "platform/win32/Runtime.h"

#include "common/Exceptions.h"
#include "platform/Application.h"
#include "platform/win32/LookUp.h"
#include "platform/win32/Wtf8.h"

#include <windows.h>

#include <cwchar>

TApplication* Application = nullptr;

namespace {

const wchar_t kApplicationClass[] = L"TApplication";

PVOID g_faultHandler = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;

// Makes the hidden application window when it is first asked for, and
// destroys it with the run-time. Nothing ever shows that window, so it
// carries no icon: the shell shows the exe's own, and the main window none.
class Win32Application : public TApplication {
public:
    explicit Win32Application(HINSTANCE instance) : instance_(instance) {}
    ~Win32Application() override {
        if (HWND handle = static_cast<HWND>(MadeWindow())) DestroyWindow(handle);
    }

protected:
    platform::WindowHandle MakeWindow() override {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = instance_;
        windowClass.lpszClassName = kApplicationClass;
        // A second attempt finds the class there already.
        RegisterClassW(&windowClass);
        return CreateWindowExW(0, kApplicationClass, L"Uninstall",
                               WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                               nullptr, nullptr, instance_, nullptr);
    }

private:
    HINSTANCE instance_;
};

// Addresses are shown with the width of a pointer: 8 hex digits on the
// 32-bit exe, 16 on the 64-bit one.
constexpr int kAddressDigits = 2 * sizeof(void*);

// The report is written without the heap (it may be what ran out) and into
// static storage rather than onto a stack a fault may have nearly spent; the
// program ends after it, so one of each is enough. It is made in the units'
// text and shown through the one conversion every text takes to Windows,
// so that a module's name, or the system's words in any language, show as
// they are.
char g_faultMessage[256];
wchar_t g_modulePath[MAX_PATH + 1];
char g_moduleName[4 * MAX_PATH + 1];
char g_report[8192];
wchar_t g_shownReport[8192];

const wchar_t* BaseName(const wchar_t* path) noexcept {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
    return name;
}

// The file name of the module that holds an address and the address's
// offset in it; an address in no module is shown against the executable,
// less 4096.
const char* LocateAddress(const void* address, unsigned long long& offset) noexcept {
    MEMORY_BASIC_INFORMATION info{};
    const bool inModule = VirtualQuery(address, &info, sizeof info) == sizeof info && info.State == MEM_COMMIT &&
                          info.AllocationBase &&
                          GetModuleFileNameW(static_cast<HMODULE>(info.AllocationBase), g_modulePath, MAX_PATH) != 0;
    if (inModule) {
        offset = reinterpret_cast<ULONG_PTR>(address) - reinterpret_cast<ULONG_PTR>(info.AllocationBase);
    } else {
        GetModuleFileNameW(nullptr, g_modulePath, MAX_PATH);
        offset = reinterpret_cast<ULONG_PTR>(address) - 4096;
    }
    g_modulePath[MAX_PATH] = L'\0';
    const wchar_t* name = BaseName(g_modulePath);
    wtf8::FromWideInto(name, std::wcslen(name), g_moduleName, sizeof g_moduleName);
    return g_moduleName;
}

[[noreturn]] void ShowReportAndEnd(const char* className, const char* message, const void* address) noexcept {
    unsigned long long offset = 0;
    const char* module = LocateAddress(address, offset);
    FormatErrorReport(g_report, sizeof g_report, className, module, offset, kAddressDigits, message);
    wtf8::ToWideInto(g_report, g_shownReport, sizeof g_shownReport / sizeof g_shownReport[0]);
    // Where even the box cannot be made (a desktop without a display, the
    // window limit reached), MessageBoxW answers 0 (Wine: -1), and the report
    // goes to a debugger's output, which shows nothing where none listens;
    // the program ends all the same.
    if (MessageBoxW(nullptr, g_shownReport, L"Application Error", MB_ICONERROR | MB_TASKMODAL) <= 0)
        OutputDebugStringW(g_shownReport);
    runtime::EndProgram(1);
}

bool InThisModule(const void* address) noexcept {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(address, &info, sizeof info) == sizeof info &&
           info.AllocationBase == static_cast<void*>(GetModuleHandleW(nullptr));
}

// Hardware faults become error objects like the program's own errors.
bool DescribeFault(const EXCEPTION_RECORD& record, const char*& className, const char*& message) noexcept {
    switch (record.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
        className = "EAccessViolation";
        FormatAccessViolation(g_faultMessage, sizeof g_faultMessage,
                              reinterpret_cast<ULONG_PTR>(record.ExceptionAddress),
                              record.NumberParameters > 0 && record.ExceptionInformation[0] == 1,
                              record.NumberParameters > 1 ? record.ExceptionInformation[1] : 0, kAddressDigits);
        message = g_faultMessage;
        return true;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        className = "EDivByZero";
        message = "Division by zero";
        return true;
    case EXCEPTION_STACK_OVERFLOW:
        className = "EStackOverflow";
        message = "Stack overflow";
        return true;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        className = "EPrivilege";
        message = "Privileged instruction";
        return true;
    default:
        className = "EExternalException";
        FormatExternalException(g_faultMessage, sizeof g_faultMessage, record.ExceptionCode);
        message = g_faultMessage;
        return false;
    }
}

// Faults in our own code are reported before the system can swallow them
// inside a window procedure, as 64-bit Windows does, for 32-bit programs
// too. Windows 2000 has no vectored handlers and needs none: there is no
// 64-bit Windows 2000, and its faults go on up to OnUnhandled.
LONG CALLBACK OnFault(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    const char* className = nullptr;
    const char* message = nullptr;
    if (record.ExceptionCode == EXCEPTION_STACK_OVERFLOW || !InThisModule(record.ExceptionAddress) ||
        !DescribeFault(record, className, message))
        return EXCEPTION_CONTINUE_SEARCH;
    ShowReportAndEnd(className, message, record.ExceptionAddress);
}

LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    const char* className = nullptr;
    const char* message = nullptr;
    DescribeFault(record, className, message);
    ShowReportAndEnd(className, message, record.ExceptionAddress);
}

// A DLL planted beside the exe on the CD, or in the current folder, must
// never load in place of the system's own. Windows 8 (and 7 with its
// update) can be told to load DLLs from the system folder only. Older ones
// search the exe's folder first for any DLL that is not a known DLL (what
// the exe imports are known DLLs, always taken from the system folder; XP
// SP1 and later take the current folder out with SetDllDirectoryW); there
// the DLLs the system loads by name into a program like this one after it
// has started are loaded first by their full path in the system folder, so
// that a later load by name finds them loaded; their own DLLs come from
// their folder too, and those they load by name are loaded before them.
// Those a system lacks are skipped.
const wchar_t* const kLoadedLaterByName[] = {
    L"profapi.dll", L"cryptbase.dll", L"sspicli.dll", L"dwmapi.dll",  L"version.dll",
    L"imm32.dll",   L"uxtheme.dll",   L"propsys.dll", L"userenv.dll",
};

void LoadDllsFromSystemOnly() {
    const win32::NewerSystemCalls& newer = win32::NewerCalls();
    if (newer.setDllDirectory) newer.setDllDirectory(L"");
    if (newer.setDefaultDllDirectories) {
        newer.setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
        return;
    }
    for (const wchar_t* name : kLoadedLaterByName) win32::LoadSystemDll(name);
}

}  // namespace

namespace runtime {

void ReportAndEnd(const std::exception_ptr& error) noexcept {
    const ErrorFacts facts = DescribeError(error, __builtin_extract_return_addr(__builtin_return_address(0)));
    ShowReportAndEnd(facts.className, facts.message, facts.address);
}

void EndProgram(int code) noexcept {
    delete Application;
    Application = nullptr;
    if (g_faultHandler) win32::NewerCalls().removeVectoredExceptionHandler(g_faultHandler);
    SetUnhandledExceptionFilter(g_previousFilter);
    ExitProcess(static_cast<UINT>(code));
}

}  // namespace runtime

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Before anything below can make a window, which loads DLLs by name.
    LoadDllsFromSystemOnly();
    g_previousFilter = SetUnhandledExceptionFilter(OnUnhandled);
    // Vectored handlers came with XP, and with them a remover.
    const win32::NewerSystemCalls& newer = win32::NewerCalls();
    if (newer.addVectoredExceptionHandler && newer.removeVectoredExceptionHandler)
        g_faultHandler = newer.addVectoredExceptionHandler(1, OnFault);
    int code = 0;
    try {
        Application = new Win32Application(instance);
        code = ProgramMain();
    } catch (...) {
        runtime::ReportAndEnd(std::current_exception());
    }
    runtime::EndProgram(code);
}
