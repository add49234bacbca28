// Times one uninstall from the click on Uninstall to its result box on the
// screen, for bench/run, and ends the program.
//
//   Removal.exe CD [HOLD_MS]    starts CD\Uninstall.exe, clicks Uninstall
//                               once it is idle, prints "click to box N.N ms"
//                               once the box is up, keeps it up HOLD_MS more
//                               (for the program's memory to be read), then
//                               OK and Exit; exit code 0 when all went so
//
// The driver sleeps from the click to the box: the system tells it when the
// program makes a window (an out-of-context event hook), and once that is a
// message box, a message sent to the box is answered as soon as the box is
// on the screen and its loop runs (the program's thread answers nothing
// while it makes and shows the box). A driver that asked again and again
// would take the system's time from the removal it times.
#include "Host.h"
#include "Program.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace winetest;

namespace {

DWORD g_program = 0;
HWND g_box = nullptr;

void CALLBACK OnCreate(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (g_box || object != OBJID_WINDOW || child != CHILDID_SELF || !window) return;
    if (ProcessOf(window) == g_program && GetAncestor(window, GA_PARENT) == GetDesktopWindow() &&
        SameClass(ClassOf(window), "#32770"))
        g_box = window;
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The box the program makes within the bound, once it is up; null if none
// came, or the program ended.
HWND AwaitTheBox(Program& program, DWORD boundMs) {
    const ULONGLONG deadline = Now() + boundMs;
    HANDLE process = program.Handle();
    while (!g_box) {
        const ULONGLONG now = Now();
        if (now >= deadline) return nullptr;
        const DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) return nullptr;  // the program ended
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    DWORD_PTR result = 0;
    const ULONGLONG now = Now();
    if (now >= deadline ||
        !SendMessageTimeoutW(g_box, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(deadline - now), &result))
        return nullptr;
    return g_box;
}

}  // namespace

int main() {
    const std::vector<std::string> arguments = Arguments();
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fprintf(stderr, "usage: Removal.exe CD [HOLD_MS]\n");
        return 2;
    }
    const DWORD holdMs = arguments.size() == 3 ? std::strtoul(arguments[2].c_str(), nullptr, 10) : 0;
    try {
        Program program(arguments[1] + "\\Uninstall.exe");
        g_program = program.Id();
        WaitForInputIdle(program.Handle(), 10000);
        HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnCreate, g_program, 0,
                                             WINEVENT_OUTOFCONTEXT);
        if (!BringToFront(program.window)) ReportProblem("the window cannot be brought to the foreground");
        LARGE_INTEGER clicked, shown;
        QueryPerformanceCounter(&clicked);
        ClickAt(MiddleOf(program.uninstallButton));
        const HWND window = AwaitTheBox(program, 600000);
        QueryPerformanceCounter(&shown);
        UnhookWinEvent(hook);
        if (!window || !IsWindowVisible(window)) {
            std::printf("no message box appeared\n");
            program.Kill("");
            return 1;
        }
        std::printf("click to box %.1f ms\n", Milliseconds(clicked, shown));
        std::fflush(stdout);
        if (holdMs) Sleep(holdMs);
        const Box box = ReadBox(window);
        const bool dismissed = program.Dismiss(box);
        const auto code = program.Exit(15000);
        return dismissed && code && *code == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::printf("removal: %s\n", error.what());
        return 1;
    }
}
