// Paths the uninstaller may delete under, in the form the system takes
// literally.
#pragma once

#include <string>

// The long form of an absolute path: "\\?\C:\..." or "\\?\UNC\server\share\...",
// with no trailing separator except at a drive's root. The system takes that
// form literally, so the path is normalised first: "/" becomes "\", runs of
// separators become one, "." parts go and ".." parts climb. False when it
// cannot be done safely: not absolute, ".." above the root, a device path, a
// part that the usual form would silently change (a trailing blank or full
// stop) or a character no name may hold.
bool ToLongPath(const std::string& path, std::string& longPath);

// The usual form of a long path made by ToLongPath, as a user reads it:
// "C:\..." or "\\server\...".
std::string UsualForm(const std::string& longPath);

// folder + "\" + name, without doubling a separator the folder ends with.
std::string JoinPath(const std::string& folder, const std::string& name);
