// The stand-in for the Trovamix catalog: a "TFORM1" window in a process of
// its own (standin.exe, beside the test program), as the real catalog is;
// the uninstaller waits for that process to end after closing its window.
// What it saw is left in a report file that the test reads.
#pragma once

#include "Program.h"

#include <windows.h>

#include <optional>
#include <string>

namespace winetest {

struct CatalogOptions {
    std::string caption;
    // Held open without FILE_SHARE_DELETE until the close request, or until
    // `lingerMs` after it when that is set.
    std::string heldFile;
    DWORD lingerMs = 0;
    // Whose presence is recorded at the close request, and again when the
    // process ends.
    std::string marker;
    // Pumps no message after making its window: a hung catalog.
    bool hang = false;
    // Handles the close request and stays open, as a catalog that asks
    // "Save changes?" does until the user answers.
    bool stays = false;
    // Shown (the demo's); hidden otherwise: hiding a shown window takes Wine
    // about 2 s under Xvfb with no window manager.
    bool visible = false;
    // Once its window has gone, tells every top-level window that its
    // settings changed, as programs that save settings on exit do, and
    // waits for them (SendMessageTimeout to HWND_BROADCAST, 5 s for each);
    // only then lets go of the held file and ends.
    bool broadcast = false;
    // Answers the close request by starting a new copy of itself with the
    // same caption (as a catalog that restarts to take new settings does),
    // and ends once that copy's window is there.
    bool startsAgain = false;
};

class StandInCatalog {
public:
    // Starts the process and waits for its window (and the held file); throws.
    explicit StandInCatalog(const CatalogOptions& options);
    // Just a window with that caption.
    explicit StandInCatalog(const std::string& caption) : StandInCatalog(Captioned(caption)) {}
    ~StandInCatalog();
    StandInCatalog(const StandInCatalog&) = delete;
    StandInCatalog& operator=(const StandInCatalog&) = delete;

    const std::string& Caption() const { return options_.caption; }
    HWND Window() const { return window_; }
    Process& process() { return process_; }
    // Whether it has had a close request, and what it saw then.
    bool Closed() const;
    bool MarkerAtClose() const;
    bool MarkerAtEnd() const;
    ULONGLONG CloseTime() const;
    // How long its broadcast took to be answered, once it is over.
    std::optional<ULONGLONG> BroadcastTime() const;
    // The window of the copy it started again, if it did and the copy runs;
    // that copy is ended with this one.
    HWND AgainWindow() const;

private:
    static CatalogOptions Captioned(const std::string& caption) {
        CatalogOptions options;
        options.caption = caption;
        return options;
    }
    std::string Report() const;
    DWORD AgainProcess() const;
    CatalogOptions options_;
    std::string report_;
    Process process_;
    HWND window_ = nullptr;
};

// standin.exe's entry: --caption TEXT [--hold FILE] [--linger MS]
// [--marker FILE] [--report FILE] [--hang] [--stays] [--visible]
// [--broadcast] [--starts-again]; or
// --make-window,
// which makes and destroys one window without limiting where DLLs are
// loaded from. Ends by itself within a few minutes at the latest.
int StandInMain();

}  // namespace winetest
