// The run-time as the program sees it: the start routine calls the
// program's body once the platform is up, and the application object it made
// then carries the hidden window that the shell takes as its owner.
#pragma once

#include "platform/Platform.h"

// The program's body; the start routine ends the process with its result.
int ProgramMain();

// The application object, created at start-up. Its hidden window (never
// shown, of no size) is made when its handle is first asked for: only the
// shell takes it, as the owner of what it may show during an uninstall, and
// a window made at start-up would hold the program's own window back.
class TApplication {
public:
    TApplication() = default;
    // One whose window is there already.
    explicit TApplication(platform::WindowHandle handle) : handle_(handle) {}
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    // The run-time's own kind, which destroys the window, is deleted as this.
    virtual ~TApplication() = default;

    // The hidden window, made at the first call; null while the system can
    // make none (each call then tries again).
    platform::WindowHandle Handle() {
        if (!handle_) handle_ = MakeWindow();
        return handle_;
    }

protected:
    // The window the run-time's own kind makes; none here.
    virtual platform::WindowHandle MakeWindow() { return nullptr; }
    // The window made so far, without making one.
    platform::WindowHandle MadeWindow() const { return handle_; }

private:
    platform::WindowHandle handle_ = nullptr;
};

extern TApplication* Application;
