// The uninstaller's window and what its two buttons do.
#pragma once

#include "FolderWalk.h"
#include "platform/Toolkit.h"

#include <cstdint>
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

    // A request made at this moment belongs to a run whose result has not
    // been dismissed yet: it was made before that result was on the screen.
    // The user's keys and clicks make their requests by the same clock, and
    // those made before the box never act on it (platform/Input.h).
    bool MadeDuringARun(std::uint32_t made) const;
    // A click the user made during a run: it runs once the run's box is on
    // the screen and drawn.
    void KeepClick();
    void RunUninstall();
    std::string Uninstall();
    void EndRun(std::uint32_t boxShownAt);

    std::optional<Run> run_;
    bool closeKept_ = false;  // a close request made during a run
    bool clickKept_ = false;  // a click on Uninstall the user made during a run
    int boxesShown_ = 0;      // result boxes not yet dismissed
    std::uint32_t newestBoxShownAt_ = 0;  // when the newest of them came on the screen
};

// The program's one user interface record.
extern MainForm* Form1;

void BuildMainWindow(MainForm*& form, toolkit::Control* parent);
