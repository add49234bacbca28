#include "platform/win32/LookUp.h"

namespace win32 {

namespace {

template <class Function>
void LookUp(Function& call, HMODULE module, const char* name) {
    call = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

// The exe's test build that runs as on Windows 2000 finds none of them,
// and takes every fallback; the shipped exe is built without this.
#ifdef LATE_CALLS_AS_ON_WINDOWS_2000
const LateCalls& Late() {
    static const LateCalls none;
    return none;
}

DpiForMonitorCall LateDpiForMonitor() { return nullptr; }
#else
const LateCalls& Late() {
    static const LateCalls calls = [] {
        LateCalls found;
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

DpiForMonitorCall LateDpiForMonitor() {
    static const DpiForMonitorCall call = [] {
        DpiForMonitorCall found = nullptr;
        if (Late().setDefaultDllDirectories)
            LookUp(found, LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), "GetDpiForMonitor");
        return found;
    }();
    return call;
}
#endif

}  // namespace win32
