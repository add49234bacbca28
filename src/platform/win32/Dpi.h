// The DPI a window is laid out for, read the newest way the system offers:
// the window's own (GetDpiForWindow, Windows 10 1607), else its monitor's
// (GetDpiForMonitor in shcore.dll, Windows 8.1), else the system's DPI,
// which older systems have for every screen alike. The first two are looked
// up at run time, so that the program still starts where they are missing.
#pragma once

#include "platform/Layout.h"
#include "platform/win32/LookUp.h"

#include <windows.h>
#include <shellscalingapi.h>

namespace win32 {

// The two lookups; null where the system lacks them. Tests give their own.
struct DpiSources {
    UINT(WINAPI* forWindow)(HWND) = nullptr;
    HRESULT(WINAPI* forMonitor)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*) = nullptr;
};

// shcore.dll only from the system folder, never a copy beside the exe on the
// CD; it stays loaded for the pointer. Only a system that has
// SetDefaultDllDirectories knows how to search the system folder alone
// (both came with Windows 8 or its update to 7); none older has shcore.dll.
inline HMODULE SystemShcore() {
    if (!LookUp<FARPROC>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")) return nullptr;
    return LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The system's lookups, found once.
inline const DpiSources& SystemDpiSources() {
    static const DpiSources sources = [] {
        DpiSources found;
        found.forWindow = LookUp<decltype(found.forWindow)>(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
        found.forMonitor = LookUp<decltype(found.forMonitor)>(SystemShcore(), "GetDpiForMonitor");
        return found;
    }();
    return sources;
}

// 0 when there is no answer.
inline UINT MonitorDpi(HWND window, const DpiSources& sources) {
    if (!sources.forMonitor) return 0;
    UINT dpiX = 0;
    UINT dpiY = 0;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    return SUCCEEDED(sources.forMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) ? dpiY : 0;
}

inline int DeviceDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// A way that fails or answers 0 gives way to the next; 96 if none answers.
inline int DpiOf(HWND window, const DpiSources& sources) {
    UINT dpi = sources.forWindow ? sources.forWindow(window) : 0;
    if (dpi == 0) dpi = MonitorDpi(window, sources);
    const int found = dpi != 0 ? static_cast<int>(dpi) : DeviceDpi();
    return found > 0 ? found : layout::kDesignDpi;
}

}  // namespace win32
