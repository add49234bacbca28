// The run-time's start and end, shared by the toolkit, and the barrier
// every window, hook and timer procedure of ours runs behind.
#pragma once

#include <windows.h>

#include <exception>

namespace runtime {

// Shows the error report for an error that reached the top and ends the
// process with exit code 1. It needs no heap and throws nothing, so that an
// error while reporting (memory gone) cannot escape into the system's frames.
[[noreturn]] void ReportAndEnd(const std::exception_ptr& error) noexcept;

// Stops the run-time (the application window goes) and ends the process.
[[noreturn]] void EndProgram(int code) noexcept;

template <auto Body>
struct Barrier;

template <typename Result, typename... Arguments, Result (*Body)(Arguments...)>
struct Barrier<Body> {
    static Result CALLBACK Call(Arguments... arguments) noexcept {
        try {
            return Body(arguments...);
        } catch (...) {
            ReportAndEnd(std::current_exception());
        }
    }
};

}  // namespace runtime

// What the system is given for a window, hook or timer procedure of ours:
// the body with the system's calling convention, behind the one barrier, so
// that no error unwinds into the system's frames (it ends the program with
// the error report instead).
template <auto Body>
constexpr auto Guarded = &runtime::Barrier<Body>::Call;
