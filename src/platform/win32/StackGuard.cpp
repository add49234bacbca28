// The stack canaries' guard value and what a smashed canary does, in place
// of GCC's libssp: that one draws the guard from the system's crypto
// provider, which loads a provider DLL at every start and costs more than
// the rest of the start-up. The guard is drawn as the system compilers' own
// run-times draw theirs: from values the process has at hand at once (the
// time to 100 ns, the performance counter, the process and thread ids, the
// tick count, where the stack lies), which no other program can read
// before the program starts. It is set by a constructor, before WinMain
// runs, and while no function that checks it is on the stack.
//
// Compiled without canaries and without link-time optimisation: the
// compiler makes the references to these names only as it writes machine
// code, after link-time optimisation has decided what is used.
#include <windows.h>

#include <cstdint>

extern "C" {

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the compiler's names
std::uintptr_t __stack_chk_guard = 0;

// A function's canary was overwritten: its return address cannot be
// trusted, so nothing returns through it. The trap reaches the fault
// handler, which reports it and ends the program.
[[noreturn]] void __stack_chk_fail() { __builtin_trap(); }
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
}

namespace {

std::uintptr_t Mix(std::uintptr_t value, std::uint64_t more) {
    return (value << 13 | value >> (8 * sizeof value - 13)) ^ static_cast<std::uintptr_t>(more) ^
           static_cast<std::uintptr_t>(more >> 32);
}

__attribute__((constructor)) void DrawTheGuard() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    std::uintptr_t guard = reinterpret_cast<std::uintptr_t>(&now);
    guard = Mix(guard, (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
    guard = Mix(guard, static_cast<std::uint64_t>(counter.QuadPart));
    guard = Mix(guard, GetCurrentProcessId());
    guard = Mix(guard, GetCurrentThreadId());
    guard = Mix(guard, GetTickCount());
    // Never the value a guard that was not drawn would have.
    __stack_chk_guard = guard ? guard : 0x2B992DDFA232ull & UINTPTR_MAX;
}

}  // namespace
