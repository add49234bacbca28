// Pictures of the screen as PNG files: ./run's walkthrough shows the
// program's windows with them, and a failing end-to-end case leaves one of
// the screen as it was at the failure. Under Xvfb with no window manager
// the screen is mostly an empty desktop, so a picture is cropped to the
// windows that show on it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace winetest {

// The smallest rectangle around the given windows (those that show), with
// a margin, on the screen; the whole screen when none of them shows.
RECT AroundWindows(const std::vector<HWND>& windows, int margin = 8);
// Every top-level window that shows on the screen now, of any program.
std::vector<HWND> ShownWindows();

// Saves that part of the screen as it shows now (a PNG of 24-bit colour) in
// `path`, making its folder; throws SetupError when it cannot.
void SaveScreenshot(const std::string& path, const RECT& area);

}  // namespace winetest
