// keepdesktop.exe: holds a Wine environment's desktop for the environment's
// whole life (tools/wine-env.sh setup --keep-desktop starts it). Wine ends a
// desktop's process (explorer /desktop) about a second after the last other
// program that used it, and the next program starts one anew; a start that
// fails (the display refusing for a moment) leaves a desktop without a
// display driver, where that program and those after it can make no window.
// While this program runs, the one desktop stays. It makes a hidden window
// there first, which only a desktop with a display can give, says so, and
// waits until the environment's wineserver ends it.
#include <windows.h>

#include <cstdio>

int main() {
    HWND window = CreateWindowExW(0, L"STATIC", L"the environment's desktop", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        std::fprintf(stderr, "keepdesktop: no window can be made in this desktop (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("keepdesktop: a window was made in this desktop, which stays until the environment ends\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
