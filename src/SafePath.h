// The one rule on where the uninstaller may delete: under a base folder that
// names one place whatever the current drive or folder, as the user's system
// would read it.
#pragma once

#include <string>

// The base as a plain absolute path, "C:\..." or "\\server\share\...": "/"
// becomes "\", runs of separators become one, "." parts go and ".." parts
// climb, and no separator trails except at a drive's root. A base already in
// the long form ("\\?\C:\...", "\\?\UNC\...") is read literally. False when
// that cannot be done safely: not absolute, ".." above the root, a device
// path, a part that the system would silently change (a trailing blank or
// full stop) or a character no name may hold.
bool SafeBaseFolder(const std::string& path, std::string& base);
