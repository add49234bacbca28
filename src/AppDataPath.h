// Where the user's application-data folder is: the shell first, then the
// per-user and the machine-wide "Shell Folders" registry values.
#pragma once

#include <string>

void GetShellFolder(int folderId, std::string& result);
void GetShellFolderWithFallback(int folderId, const std::string& valueName, std::string& result);
void GetAppDataFolder(std::string& result);
