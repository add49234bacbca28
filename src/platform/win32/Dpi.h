// The DPI a window is laid out for, read the newest way the system offers:
// the window's own (GetDpiForWindow, Windows 10 1607), else its monitor's
// (GetDpiForMonitor in shcore.dll, Windows 8.1), else the system's DPI,
// which older systems have for every screen alike. The first two are looked
// up at run time (LookUp.h), so that the program still starts where they
// are missing.
#pragma once

#include "platform/Layout.h"
#include "platform/win32/LookUp.h"

#include <windows.h>
#include <shellscalingapi.h>

namespace win32 {

// The two ways; null where the system lacks them. Tests give their own.
struct DpiSources {
    UINT(WINAPI* forWindow)(HWND) = nullptr;
    DpiForMonitorCall forMonitor = nullptr;
};

// shcore.dll is loaded only when the monitor is asked, which a window that
// answers for itself never needs.
inline HRESULT WINAPI SystemDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE type, UINT* dpiX, UINT* dpiY) {
    const DpiForMonitorCall call = DpiForMonitorOfShcore();
    return call ? call(monitor, type, dpiX, dpiY) : E_NOTIMPL;
}

inline DpiSources SystemDpiSources() { return DpiSources{NewerCalls().getDpiForWindow, SystemDpiForMonitor}; }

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
