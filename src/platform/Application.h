// The run-time as the program sees it: the start routine calls the
// program's body once the platform is up, and the application object it made
// then carries the hidden window that the shell takes as its owner.
#pragma once

#include "platform/Platform.h"

// The program's body; the start routine ends the process with its result.
int ProgramMain();

// The application object, created at start-up with its hidden window.
class TApplication {
public:
    explicit TApplication(platform::WindowHandle handle) : handle_(handle) {}
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    // The run-time's own kind, which destroys the window, is deleted as this.
    virtual ~TApplication() = default;
    platform::WindowHandle Handle() const { return handle_; }

private:
    platform::WindowHandle handle_;
};

extern TApplication* Application;
