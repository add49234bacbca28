// What the end-to-end tests and their hook DLL share: the query message and the
// reply that the hook sends back from inside the program's thread.
#pragma once

#include <windows.h>

#include <cstdint>

// Sent to a window of the program: wParam is the tests' reply window,
// lParam is the query kind.
#define E2E_QUERY_MESSAGE "Trovamix.E2E.Query"

enum : std::uint32_t { kQueryFontAndIcons = 1, kDpiChange = 2 };

// kDpiChange: the hook hands the window, inside its own thread, the
// WM_DPICHANGED that the system sends when a window moves to a screen of
// another DPI (Wine never sends it: it has one DPI for every screen). The
// new DPI and the suggested rectangle are read from the reply window's
// caption, "DPI LEFT TOP RIGHT BOTTOM": under Wine 8 a hook sees WM_COPYDATA
// from another process with an lParam that does not lead to its data. The
// answer is a HookReply whose staleFonts counts the fonts that the window's
// controls had before and that still exist.

// Delivered to the reply window as WM_COPYDATA, dwData = query kind.
struct HookReply {
    std::uint32_t hasFont;   // WM_GETFONT gave a handle
    LOGFONTA font;
    std::uint64_t bigIcon;    // WM_GETICON ICON_BIG
    std::uint64_t smallIcon;  // WM_GETICON ICON_SMALL
    std::uint64_t classIcon;  // GetClassLongPtr GCLP_HICON
    std::uint32_t staleFonts;  // kDpiChange only
};
