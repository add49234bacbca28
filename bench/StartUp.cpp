// Times how long programs take from their process's start to a visible
// window, in alternating rounds, for bench/run.
//
//   StartUp.exe ROUNDS EXE...   prints, for each EXE, "EXE: median N.N ms
//                               (rounds ...)"; each is ended once its window
//                               shows, before the next starts
//
// The system tells when the process makes a top-level window (an
// out-of-context event hook; Wine reports no showing), and only those are
// asked whether they show: asking the whole desktop over and over would
// take the system's time from the program being timed, the more the more
// calls that program makes.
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

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One start: the time to the visible window, or a negative one when none
// came within 30 s.
double TimeOneStart(const std::string& exe) {
    std::wstring command = L"\"" + Wide(exe) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    LARGE_INTEGER start, shown;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(Wide(exe).c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process))
        return -1;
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
    QueryPerformanceCounter(&shown);
    UnhookWinEvent(hook);
    // Ended at once: a visible window that closes itself takes Wine about
    // 2 s to take off a display with no window manager.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return window ? Milliseconds(start, shown) : -1;
}

}  // namespace

int main() {
    const std::vector<std::string> arguments = Arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: StartUp.exe ROUNDS EXE...\n");
        return 2;
    }
    const int rounds = std::atoi(arguments[1].c_str());
    std::vector<std::vector<double>> times(arguments.size() - 2);
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < times.size(); ++i) times[i].push_back(TimeOneStart(arguments[i + 2]));
    int status = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        std::vector<double> sorted = times[i];
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty() || sorted.front() < 0) status = 1;
        std::printf("%s: median %.1f ms (rounds", arguments[i + 2].c_str(),
                    sorted.empty() ? 0.0 : sorted[sorted.size() / 2]);
        for (double time : times[i]) std::printf(" %.0f", time);
        std::printf(")\n");
    }
    return status;
}
