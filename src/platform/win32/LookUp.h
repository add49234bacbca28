// The system functions the program looks up at run time, all in one list:
// older systems lack them, and the program still starts there and does
// without (README: each one, the Windows it came with, and what the
// program does where it is missing). Each is null where the system lacks it.
#pragma once

#include <windows.h>
#include <shellscalingapi.h>

namespace win32 {

struct LateCalls {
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
const LateCalls& Late();

// shcore, Windows 8.1: a monitor's DPI. shcore.dll is loaded at the first
// call, and only from the system folder, which only a system with
// SetDefaultDllDirectories can be asked for (none older has shcore.dll).
using DpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
DpiForMonitorCall LateDpiForMonitor();

}  // namespace win32
