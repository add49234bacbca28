// Where the user's application-data folder is: the shell first, then the
// per-user and the machine-wide "Shell Folders" registry values. The owner
// window is the one the shell may show a prompt over.
#pragma once

#include "platform/Platform.h"

#include <string>

// The shell's id of the user's application-data folder, the one folder the
// uninstaller asks the shell for.
constexpr int kCsidlAppData = 26;

// Other ids give empty text: the shell is asked for no other folder.
void GetShellFolder(platform::WindowHandle owner, int folderId, std::string& result);
void GetShellFolderWithFallback(platform::WindowHandle owner, int folderId, const std::string& valueName,
                                std::string& result);
void GetAppDataFolder(platform::WindowHandle owner, std::string& result);
