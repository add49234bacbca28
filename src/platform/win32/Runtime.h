// The run-time's start and end, shared by the toolkit.
#pragma once

#include <exception>

namespace runtime {

// Shows the error report for an error that reached the top and ends the
// process with exit code 1. It needs no heap and throws nothing, so that an
// error while reporting (memory gone) cannot escape into the system's frames.
[[noreturn]] void ReportAndEnd(const std::exception_ptr& error) noexcept;

// Stops the run-time (the application window goes) and ends the process.
[[noreturn]] void EndProgram(int code) noexcept;

}  // namespace runtime

// Every window procedure of ours runs its body through this, so that no
// error unwinds into the system's frames.
#define RUNTIME_GUARD_BEGIN try {
#define RUNTIME_GUARD_END                                   \
    }                                                       \
    catch (...) {                                           \
        runtime::ReportAndEnd(std::current_exception());    \
    }
