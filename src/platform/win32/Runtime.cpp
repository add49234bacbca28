// The start routine, the application object and the last-resort error
// handler.
#include "platform/win32/Runtime.h"

#include "common/Exceptions.h"
#include "platform/Toolkit.h"

#include <windows.h>

#include <new>
#include <string>

TApplication* Application = nullptr;

namespace {

const char kApplicationClass[] = "TApplication";

PVOID g_faultHandler = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;

// Owns the hidden application window that carries the program's icon.
class Win32Application : public TApplication {
public:
    explicit Win32Application(HWND handle) : TApplication(handle) {}
    ~Win32Application() override { DestroyWindow(static_cast<HWND>(Handle())); }
};

TApplication* StartApplication(HINSTANCE instance) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kApplicationClass;
    RegisterClassA(&windowClass);
    HWND handle = CreateWindowExA(0, kApplicationClass, "Uninstall", WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS |
                                  WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    HICON icon = LoadIconA(instance, "MAINICON");
    SendMessageA(handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    return new Win32Application(handle);
}

std::string BaseName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    return name;
}

// The module that holds an address and the address's offset in it; an
// address in no module is shown against the executable, less 4096.
void LocateAddress(const void* address, std::string& module, unsigned long long& offset) {
    char path[MAX_PATH + 1] = "";
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(address, &info, sizeof info) == sizeof info && info.State == MEM_COMMIT &&
        info.AllocationBase &&
        GetModuleFileNameA(static_cast<HMODULE>(info.AllocationBase), path, MAX_PATH) != 0) {
        module = BaseName(path);
        offset = reinterpret_cast<ULONG_PTR>(address) - reinterpret_cast<ULONG_PTR>(info.AllocationBase);
        return;
    }
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    module = BaseName(path);
    offset = reinterpret_cast<ULONG_PTR>(address) - 4096;
}

[[noreturn]] void ShowReportAndEnd(const std::string& className, const std::string& message, const void* address) {
    std::string module;
    unsigned long long offset = 0;
    LocateAddress(address, module, offset);
    const std::string text = FormatErrorReport(className, module, offset, message);
    MessageBoxA(nullptr, text.c_str(), "Application Error", MB_ICONERROR | MB_TASKMODAL);
    runtime::EndProgram(1);
}

bool InThisModule(const void* address) {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(address, &info, sizeof info) == sizeof info &&
           info.AllocationBase == static_cast<void*>(GetModuleHandleA(nullptr));
}

// Hardware faults become error objects like the program's own errors.
bool DescribeFault(const EXCEPTION_RECORD& record, std::string& className, std::string& message) {
    const auto where = reinterpret_cast<ULONG_PTR>(record.ExceptionAddress);
    switch (record.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION: {
        const bool write = record.NumberParameters > 0 && record.ExceptionInformation[0] == 1;
        className = "EAccessViolation";
        message = "Access violation at address " + FormatAddress(where) + ". " + (write ? "Write" : "Read") +
                  " of address " +
                  FormatAddress(record.NumberParameters > 1 ? record.ExceptionInformation[1] : 0);
        return true;
    }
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
        message = "External exception " + FormatAddress(record.ExceptionCode);
        return false;
    }
}

// Faults in our own code are reported before the system can swallow them
// inside a window procedure.
LONG CALLBACK OnFault(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    std::string className, message;
    if (record.ExceptionCode == EXCEPTION_STACK_OVERFLOW || !InThisModule(record.ExceptionAddress) ||
        !DescribeFault(record, className, message))
        return EXCEPTION_CONTINUE_SEARCH;
    ShowReportAndEnd(className, message, record.ExceptionAddress);
}

LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    std::string className, message;
    DescribeFault(record, className, message);
    ShowReportAndEnd(className, message, record.ExceptionAddress);
}

// A DLL planted beside the exe on the CD, or in the current folder, must
// never load in place of the system's own. Windows older than 8 (without
// the update that added it) has no SetDefaultDllDirectories.
void LoadDllsFromSystemOnly() {
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefaultDllDirectories) setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
}

}  // namespace

namespace runtime {

void ReportAndEnd(const std::exception_ptr& error) {
    std::string className = "Exception";
    std::string message;
    const void* address = __builtin_extract_return_addr(__builtin_return_address(0));
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        className = e.ClassName();
        message = e.Message();
        address = e.Address();
    } catch (const std::bad_alloc&) {
        const EOutOfMemory outOfMemory;
        className = outOfMemory.ClassName();
        message = outOfMemory.Message();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    ShowReportAndEnd(className, message, address);
}

void EndProgram(int code) {
    delete Application;
    Application = nullptr;
    if (g_faultHandler) RemoveVectoredExceptionHandler(g_faultHandler);
    SetUnhandledExceptionFilter(g_previousFilter);
    ExitProcess(static_cast<UINT>(code));
}

}  // namespace runtime

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Before anything below can make a window, which loads DLLs by name.
    LoadDllsFromSystemOnly();
    g_previousFilter = SetUnhandledExceptionFilter(OnUnhandled);
    g_faultHandler = AddVectoredExceptionHandler(1, OnFault);
    int code = 0;
    try {
        Application = StartApplication(instance);
        code = ProgramMain();
    } catch (...) {
        runtime::ReportAndEnd(std::current_exception());
    }
    runtime::EndProgram(code);
}
