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
    // Whether the window may close now; a close request made before an
    // uninstall's result showed is kept until its box has been dismissed.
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
    struct Uninstalling {
        explicit Uninstalling(toolkit::Control* window);
        toolkit::WaitCursor busy;
        toolkit::SessionEndBlock sessionEnd;
    };

    // A request made at this moment was made before the result of an
    // uninstall was on the screen, one whose box has not been dismissed
    // yet (or whose box is still to come). The user's keys and clicks make
    // their requests by the same clock, and those made before the box never
    // act on it (platform/Input.h).
    bool MadeBeforeTheResultShowed(std::uint32_t made) const;
    // A click the user made during an uninstall: it runs once that
    // uninstall's box is on the screen and drawn.
    void KeepClick();
    void UninstallAndReport();
    std::string Uninstall();
    void ResultShown(std::uint32_t boxShownAt);

    std::optional<Uninstalling> uninstalling_;
    bool closeKept_ = false;  // a close request made before a result showed
    bool clickKept_ = false;  // a click on Uninstall the user made during an uninstall
    int boxesShown_ = 0;      // result boxes not yet dismissed
    std::uint32_t newestBoxShownAt_ = 0;  // when the newest of them came on the screen
};

// The program's one user interface record. Its window owns it: the record
// is freed with the window, and Form1 then cleared.
extern MainForm* Form1;

void BuildMainWindow(MainForm*& form, toolkit::Control* parent);
