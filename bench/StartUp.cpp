// Times how long programs take from their process's start to their window,
// in alternating rounds, for bench/run: to the window shown, and to idle
// (shown, the program waiting for input with nothing left to paint).
//
//   StartUp.exe ROUNDS EXE...   prints, for each EXE, "EXE shown: median
//                               N.N ms (rounds ...)" and "EXE idle: median
//                               N.N ms (rounds ...)"; each is ended once it
//                               is idle, before the next starts
//
// The system tells when the process makes a top-level window (an
// out-of-context event hook; Wine reports no showing), and only those are
// asked whether they show: asking the whole desktop over and over would
// take the system's time from the program being timed, the more the more
// calls that program makes. Idle is the system's own word
// (WaitForInputIdle: the program has found its queue empty, every paint
// handled), checked against what the window and its controls still have to
// paint.
#include "Host.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace winetest;

namespace {

std::vector<HWND> g_made;

void CALLBACK OnCreate(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (object == OBJID_WINDOW && child == CHILDID_SELF && window && GetAncestor(window, GA_PARENT) == GetDesktopWindow())
        g_made.push_back(window);
}

HWND Shown() {
    for (HWND window : g_made)
        if (IsWindowVisible(window)) return window;
    return nullptr;
}

bool LeftToPaint(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE)) return true;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (LeftToPaint(child)) return true;
    return false;
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Times {
    double shown = -1;  // negative: none within the bound
    double idle = -1;
};

// One start, ended once idle; what did not come within 30 s stays negative.
Times TimeOneStart(const std::string& exe) {
    Times times;
    std::wstring command = L"\"" + Wide(exe) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(Wide(exe).c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process))
        return times;
    g_made.clear();
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnCreate,
                                         process.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);
    ResumeThread(process.hThread);
    const ULONGLONG bound = GetTickCount64() + 30000;
    HWND window = nullptr;
    while (!(window = Shown()) && GetTickCount64() < bound &&
           MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 1, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    QueryPerformanceCounter(&now);
    UnhookWinEvent(hook);
    if (window) {
        times.shown = Milliseconds(start, now);
        // Idle once; a paint the display asks for later (an exposed part) is
        // waited for too, a millisecond at a time, as the system tells of it
        // by no event.
        bool idle = WaitForInputIdle(process.hProcess, 30000) == 0;
        while (idle && LeftToPaint(window) && GetTickCount64() < bound)
            idle = WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT;
        QueryPerformanceCounter(&now);
        if (idle && !LeftToPaint(window)) times.idle = Milliseconds(start, now);
    }
    // Ended at once: a visible window that closes itself takes Wine about
    // 2 s to take off a display with no window manager.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return times;
}

// Prints the line of one figure; false when a round gave no reading.
bool Report(const std::string& exe, const char* what, std::vector<double> times) {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%s %s: median %.1f ms (rounds", exe.c_str(), what, sorted.empty() ? 0.0 : sorted[sorted.size() / 2]);
    for (double time : times) std::printf(" %.1f", time);
    std::printf(")\n");
    return !sorted.empty() && sorted.front() >= 0;
}

}  // namespace

int main() {
    const std::vector<std::string> arguments = Arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: StartUp.exe ROUNDS EXE...\n");
        return 2;
    }
    const int rounds = std::atoi(arguments[1].c_str());
    const std::size_t programs = arguments.size() - 2;
    std::vector<std::vector<double>> shown(programs), idle(programs);
    // Each round starts with the next program, so that none always follows
    // the same one: the system is still tidying up after the one ended
    // before, and each gets that as often.
    for (int round = 0; round < rounds; ++round) {
        std::vector<Times> times(programs);
        for (std::size_t n = 0; n < programs; ++n) {
            const std::size_t i = (round + n) % programs;
            times[i] = TimeOneStart(arguments[i + 2]);
        }
        for (std::size_t i = 0; i < programs; ++i) {
            shown[i].push_back(times[i].shown);
            idle[i].push_back(times[i].idle);
        }
    }
    int status = 0;
    for (std::size_t i = 0; i < programs; ++i) {
        if (!Report(arguments[i + 2], "shown", shown[i])) status = 1;
        if (!Report(arguments[i + 2], "idle", idle[i])) status = 1;
    }
    return status;
}
