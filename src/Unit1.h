// The uninstaller's window and what its two buttons do.
#pragma once

#include "FolderWalk.h"
#include "platform/Toolkit.h"

#include <optional>
#include <string>

struct MainForm {
    toolkit::Control* Window = nullptr;
    toolkit::Control* UninstallButton = nullptr;
    toolkit::Control* ExitButton = nullptr;
    toolkit::Control* InfoBox = nullptr;

    void OnUninstallClick(toolkit::Control* sender);
    void OnExitClick(toolkit::Control* sender);
    // Whether the window may close now; a close request made during an
    // uninstall is kept until its result box has been dismissed.
    bool OnCloseQuery();
    // Sets result to the value of the last "key=" line of data\catalog.ini
    // beside the executable; leaves it alone when there is none.
    void ReadCatalogSetting(const std::string& key, std::string& result);
    // Deletes the folder and all it holds, as far as the system allows, and
    // tells what stayed.
    RemovalReport RemoveFolderTree(const std::string& path);

private:
    // What an uninstall holds from its click until its result box is on
    // the screen. Its waits answer what other programs send, and the box
    // handles what waited in the queue before it shows, so any message may
    // reach the window meanwhile.
    struct Run {
        explicit Run(toolkit::Control* window);
        toolkit::WaitCursor busy;
        toolkit::SessionEndBlock sessionEnd;
    };

    std::string Uninstall();
    void EndRun();

    std::optional<Run> run_;
    bool closeKept_ = false;  // a close request made during a run
    bool clickKept_ = false;  // a click on Uninstall the user made during a run
    int boxesShown_ = 0;      // result boxes not yet dismissed
};

// The program's one user interface record.
extern MainForm* Form1;

void BuildMainWindow(MainForm*& form, toolkit::Control* parent);
