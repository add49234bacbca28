// The system functions the program looks up at run time, all in one place:
// those older systems lack, so that the program still starts there and does
// without (README: each one, the Windows it came with, and what the program
// does where it is missing), and those of DLLs loaded only when first
// needed, so that the start does not wait for them. Each is null where the
// system lacks it.
#pragma once

#include <windows.h>
#include <shellscalingapi.h>
#include <shlobj.h>

namespace win32 {

// The calls systems newer than Windows 2000 added.
struct NewerSystemCalls {
    // kernel32: the DLL search of Windows 8 (and 7 with its update), and
    // of XP SP1.
    BOOL(WINAPI* setDefaultDllDirectories)(DWORD) = nullptr;
    BOOL(WINAPI* setDllDirectory)(LPCWSTR) = nullptr;
    // kernel32, XP: fault handlers that run before any frame's.
    PVOID(WINAPI* addVectoredExceptionHandler)(ULONG, PVECTORED_EXCEPTION_HANDLER) = nullptr;
    ULONG(WINAPI* removeVectoredExceptionHandler)(PVOID) = nullptr;
    // ntdll, XP: the status beneath the last error.
    LONG(WINAPI* rtlGetLastNtStatus)() = nullptr;
    // user32, Vista: the reason shown while the session's end waits.
    BOOL(WINAPI* shutdownBlockReasonCreate)(HWND, LPCWSTR) = nullptr;
    BOOL(WINAPI* shutdownBlockReasonDestroy)(HWND) = nullptr;
    // user32, Windows 10 1607: a window's own DPI.
    UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
};

// Looked up once, at the first call.
const NewerSystemCalls& NewerCalls();

// ntdll's, on every NT: a character in capitals as the system compares names
// without regard to case; the name of the object a handle has open, and a
// file's deletion through a handle, with the error number of a status; and
// wine_get_version, which only Wine has.
struct NtCalls {
    WCHAR(WINAPI* rtlUpcaseUnicodeChar)(WCHAR) = nullptr;
    LONG(WINAPI* ntQueryObject)(HANDLE, int, PVOID, ULONG, PULONG) = nullptr;
    LONG(WINAPI* ntSetInformationFile)(HANDLE, PVOID, PVOID, ULONG, int) = nullptr;
    ULONG(WINAPI* rtlNtStatusToDosError)(LONG) = nullptr;
    const char*(CDECL* wineGetVersion)() = nullptr;
};
const NtCalls& Nt();

// A DLL from the system folder, never a copy beside the exe or in the
// current folder; it stays loaded. Null when the system has none.
HMODULE LoadSystemDll(const wchar_t* name);

// shcore, Windows 8.1: a monitor's DPI, loaded at the first call.
using DpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
DpiForMonitorCall DpiForMonitorOfShcore();

// shell32, loaded at the first call: only an uninstall asks the shell, and
// shell32 and what it loads would take a good part of the start-up.
struct ShellCalls {
    HRESULT(WINAPI* getSpecialFolderLocation)(HWND, int, LPITEMIDLIST*) = nullptr;
    BOOL(WINAPI* getPathFromIdList)(LPCITEMIDLIST, LPWSTR) = nullptr;
    HRESULT(WINAPI* getMalloc)(IMalloc**) = nullptr;
};
const ShellCalls& Shell();

}  // namespace win32
