// The uninstaller's window and what its two buttons do.
#pragma once

#include "FolderWalk.h"
#include "platform/Toolkit.h"

#include <string>

struct MainForm {
    toolkit::Control* Window = nullptr;
    toolkit::Control* UninstallButton = nullptr;
    toolkit::Control* ExitButton = nullptr;
    toolkit::Control* InfoBox = nullptr;

    void OnUninstallClick(toolkit::Control* sender);
    void OnExitClick(toolkit::Control* sender);
    // Sets result to the value of the last "key=" line of data\catalog.ini
    // beside the executable; leaves it alone when there is none.
    void ReadCatalogSetting(const std::string& key, std::string& result);
    // Deletes the folder and all it holds, as far as the system allows, and
    // tells what stayed.
    RemovalReport RemoveFolderTree(const std::string& path);
};

// The program's one user interface record.
extern MainForm* Form1;

void BuildMainWindow(MainForm*& form, toolkit::Control* parent);
