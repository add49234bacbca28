// What the end-to-end tests and their hook DLL share: the query message and the
// reply that the hook sends back from inside the program's thread.
#pragma once

#include <windows.h>

#include <cstdint>

// Sent to a window of the program: wParam is the tests' reply window,
// lParam is the query kind.
#define E2E_QUERY_MESSAGE "Trovamix.E2E.Query"

enum : std::uint32_t { kQueryFontAndIcons = 1 };

// Delivered to the reply window as WM_COPYDATA, dwData = query kind.
struct HookReply {
    std::uint32_t hasFont;   // WM_GETFONT gave a handle
    LOGFONTA font;
    std::uint64_t bigIcon;    // WM_GETICON ICON_BIG
    std::uint64_t smallIcon;  // WM_GETICON ICON_SMALL
    std::uint64_t classIcon;  // GetClassLongPtr GCLP_HICON
};
