// The uninstaller's window and what its two buttons do.
#pragma once

#include "FolderWalk.h"
#include "platform/Toolkit.h"

#include <cstdint>
#include <string>

struct MainForm {
    toolkit::Control* Window = nullptr;
    toolkit::Control* UninstallButton = nullptr;
    toolkit::Control* ExitButton = nullptr;
    toolkit::Control* InfoBox = nullptr;

    void OnUninstallClick(toolkit::Control* sender);
    void OnExitClick(toolkit::Control* sender);
    // Whether the window may close now; a close request that came during an
    // uninstall is kept until its result box has been dismissed.
    bool OnCloseQuery();
    // Sets result to the value of the last "key=" line of data\catalog.ini
    // beside the executable; leaves it alone when there is none.
    void ReadCatalogSetting(const std::string& key, std::string& result);
    // Deletes the folder and all it holds, as far as the system allows, and
    // tells what stayed.
    RemovalReport RemoveFolderTree(const std::string& path);

private:
    // Where an uninstall stands. Its waits answer what other programs send,
    // so any message may reach the window while it runs.
    struct RunState {
        bool running = false;        // from the click until its box shows
        bool closeKept = false;      // a close request that came before the box
        int boxesShown = 0;          // result boxes open now
        std::uint32_t lastBoxAt = 0;  // when the latest one showed
    };

    std::string Uninstall();
    void ShowResult(const std::string& text);
    bool CloseMustWait() const;

    RunState run_;
};

// The program's one user interface record.
extern MainForm* Form1;

void BuildMainWindow(MainForm*& form, toolkit::Control* parent);
