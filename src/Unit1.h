// The uninstaller's window and what its two buttons do.
#pragma once

#include "FolderWalk.h"
#include "RunRule.h"
#include "platform/Toolkit.h"

#include <cstddef>
#include <string>

struct MainForm {
    toolkit::Control* Window = nullptr;
    toolkit::Control* UninstallButton = nullptr;
    toolkit::Control* ExitButton = nullptr;
    toolkit::Control* InfoBox = nullptr;

    // The handlers hand each event to the run's rule (RunRule.h, which tells
    // one click's way) and carry out its decision.
    void OnUninstallClick(toolkit::Control* sender);
    void OnExitClick(toolkit::Control* sender);
    // Whether the window may close now.
    bool OnCloseQuery();
    // Sets result to the value of the last "key=" line of data\catalog.ini
    // beside the executable; leaves it alone when there is none. A value
    // found has room behind it for `room` more bytes.
    void ReadCatalogSetting(const std::string& key, std::string& result, std::size_t room = 0);
    // Deletes the folder and all it holds, as far as the system allows, and
    // tells what stayed.
    RemovalReport RemoveFolderTree(const std::string& path);

private:
    void CarryOut(RunDecision decision);
    // One uninstall and its result box, which stays until it is dismissed.
    void UninstallAndReport();
    // The uninstall itself: its result box's text.
    std::string Uninstall();

    RunRule run_;
};

// The program's one user interface record. Its window owns it: the record
// is freed with the window, and Form1 then cleared.
extern MainForm* Form1;

void BuildMainWindow(MainForm*& form, toolkit::Control* parent);
