// What the end-to-end tests and their hook DLL share: the query message and the
// reply that the hook sends back from inside the program's thread.
#pragma once

#include <windows.h>

#include <cstdint>

// Sent to a window of the program: wParam is the tests' reply window,
// lParam is the query kind.
#define E2E_QUERY_MESSAGE "Trovamix.E2E.Query"

enum : std::uint32_t { kQueryFontAndIcons = 1, kDpiChange = 2, kQueueState = 3 };

// kDpiChange: the hook hands the window, inside its own thread, the
// WM_DPICHANGED that the system sends when a window moves to a screen of
// another DPI (Wine never sends it: it has one DPI for every screen). The
// new DPI and the suggested rectangle are read from the reply window's
// caption, "DPI LEFT TOP RIGHT BOTTOM": under Wine 8 a hook sees WM_COPYDATA
// from another process with an lParam that does not lead to its data. The
// answer is a HookReply whose staleFonts counts the fonts that the window's
// controls had before and that still exist.

// The box hold, shared through this named memory (a BoxHoldState): armed by
// the tests, the hook holds the program's next message box, while the
// program's thread answers nothing, until the tests let it go: on the point
// of showing (at its WM_SHOWWINDOW: made and placed, not yet on the screen),
// or as it shows (at the WM_WINDOWPOSCHANGED that tells it is on the screen,
// before the program's own hooks hear of it). Then it notes what waited in
// the program's queue as the box came on the screen, before the program
// handled any of it.
#define E2E_HOLD_MAPPING L"Local\\Trovamix.E2E.BoxHold"
struct BoxHoldState {
    volatile LONG armed;    // the tests: hold the next box (a BoxHoldPoint)
    volatile LONG held;     // the hook: holding it now
    volatile LONG release;  // the tests: let it go
    volatile LONG shown;    // the hook: it is on the screen
    volatile DWORD queuedAtShow;  // HIWORD(GetQueueStatus(QS_ALLINPUT)) then
    volatile DWORD shownAt;       // GetTickCount() then
    volatile DWORD box;           // the box's window, as a number
};

enum BoxHoldPoint : LONG { kBeforeShowing = 1, kAsItShows = 2 };

// The box refusal: a WH_CBT hook (E2ECbtProc) on the program's thread cancels
// the making of every message box, as a desktop that cannot make windows
// does, and sets this event each time (the tests make it).
#define E2E_BOX_REFUSED_EVENT L"Local\\Trovamix.E2E.BoxRefused"

// kQueueState: the answer's queued is what waits in the program's queue as
// its thread takes the query, HIWORD(GetQueueStatus(QS_ALLINPUT)): the
// thread takes a sent message only where it reads its queue or waits, so
// once nothing but sent messages waits there, it has read all that was
// posted or typed before.

// Delivered to the reply window as WM_COPYDATA, dwData = query kind.
struct HookReply {
    std::uint32_t hasFont;   // WM_GETFONT gave a handle
    LOGFONTA font;
    std::uint64_t bigIcon;    // WM_GETICON ICON_BIG
    std::uint64_t smallIcon;  // WM_GETICON ICON_SMALL
    std::uint64_t classIcon;  // GetClassLongPtr GCLP_HICON
    std::uint32_t staleFonts;  // kDpiChange only
    std::uint32_t queued;      // kQueueState only
};
