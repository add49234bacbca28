#include "platform/win32/LookUp.h"

#include <cwchar>

namespace win32 {

namespace {

template <class Function>
void LookUp(Function& call, HMODULE module, const char* name) {
    call = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

// Where the system can be told to search its own folder only, it is; else
// the DLL is named by its full path there, and the DLLs it loads in turn
// are searched for in its folder first.
HMODULE LoadSystemDll(const wchar_t* name) {
    if (NewerCalls().setDefaultDllDirectories) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    wchar_t path[MAX_PATH];
    const std::size_t folder = GetSystemDirectoryW(path, MAX_PATH);
    if (folder == 0 || folder + 1 + std::wcslen(name) >= MAX_PATH) return nullptr;
    path[folder] = L'\\';
    std::wcscpy(path + folder + 1, name);
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

const ShellCalls& Shell() {
    static const ShellCalls calls = [] {
        ShellCalls found;
        const HMODULE shell32 = LoadSystemDll(L"shell32.dll");
        LookUp(found.getSpecialFolderLocation, shell32, "SHGetSpecialFolderLocation");
        LookUp(found.getPathFromIdList, shell32, "SHGetPathFromIDListW");
        LookUp(found.getMalloc, shell32, "SHGetMalloc");
        return found;
    }();
    return calls;
}

const NtCalls& Nt() {
    static const NtCalls calls = [] {
        NtCalls found;
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        LookUp(found.rtlUpcaseUnicodeChar, ntdll, "RtlUpcaseUnicodeChar");
        LookUp(found.ntQueryObject, ntdll, "NtQueryObject");
        LookUp(found.ntSetInformationFile, ntdll, "NtSetInformationFile");
        LookUp(found.rtlNtStatusToDosError, ntdll, "RtlNtStatusToDosError");
        LookUp(found.wineGetVersion, ntdll, "wine_get_version");
        return found;
    }();
    return calls;
}

// The exe's test build that runs as on Windows 2000 finds none of them,
// and takes every fallback; the shipped exe is built without this.
#ifdef LATE_CALLS_AS_ON_WINDOWS_2000
const NewerSystemCalls& NewerCalls() {
    static const NewerSystemCalls none;
    return none;
}

DpiForMonitorCall DpiForMonitorOfShcore() { return nullptr; }
#else
const NewerSystemCalls& NewerCalls() {
    static const NewerSystemCalls calls = [] {
        NewerSystemCalls found;
        const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        LookUp(found.setDefaultDllDirectories, kernel32, "SetDefaultDllDirectories");
        LookUp(found.setDllDirectory, kernel32, "SetDllDirectoryW");
        LookUp(found.addVectoredExceptionHandler, kernel32, "AddVectoredExceptionHandler");
        LookUp(found.removeVectoredExceptionHandler, kernel32, "RemoveVectoredExceptionHandler");
        LookUp(found.rtlGetLastNtStatus, GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus");
        LookUp(found.shutdownBlockReasonCreate, user32, "ShutdownBlockReasonCreate");
        LookUp(found.shutdownBlockReasonDestroy, user32, "ShutdownBlockReasonDestroy");
        LookUp(found.getDpiForWindow, user32, "GetDpiForWindow");
        return found;
    }();
    return calls;
}

DpiForMonitorCall DpiForMonitorOfShcore() {
    static const DpiForMonitorCall call = [] {
        DpiForMonitorCall found = nullptr;
        LookUp(found, LoadSystemDll(L"shcore.dll"), "GetDpiForMonitor");
        return found;
    }();
    return call;
}
#endif

}  // namespace win32
