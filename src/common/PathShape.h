// A Windows path's shape, read in one place for every floor: the kind of
// root it begins with, where its parts begin and where its last part does.
// The rule on which base is safe to delete under, the walk, the result box,
// the reader of catalog.ini (the exe's folder) and the Windows layer all ask
// here, so no path is read two ways. Portable, like everything in common/.
#pragma once

#include <cstddef>
#include <string>

namespace pathshape {

enum class Root {
    None,       // a place only against a current drive or folder: "x", "\x", "C:x", "C:"
    Drive,      // "C:\..."
    Share,      // "\\server\share\...": the server and the share are its first two parts
    LongDrive,  // "\\?\C:\...", which the system takes literally
    LongShare,  // "\\?\UNC\server\share\..."
    Device,     // "\\.\...", or "\\?\" before anything else
};

struct Shape {
    Root root = Root::None;
    std::size_t partsAt = 0;  // where the first part after the root begins
};

// With slashes, '/' separates as '\' does, as the system reads a path a
// person typed or stored; the paths the program builds use '\' alone, and
// the long form is read with '\' alone either way.
Shape Read(const std::string& path, bool slashes = false);

bool IsSeparator(char c, bool slashes);

// Where the path's last part begins: past its last separator, or past the
// colon of a drive path with none after it ("C:x"); 0 when it has neither.
// What comes before is the folder the part is in, with its separator.
std::size_t LastPartAt(const std::string& path);
// Where a file name begins as the run-time has always read an executable's
// path: past its last separator or colon, whichever comes later ("D:\Cat\Un:x"
// is x in "D:\Cat\Un:").
std::size_t FileNameAt(const std::string& path);

// folder + "\" + name, without doubling a separator the folder ends with.
std::string Join(const std::string& folder, const std::string& name);

// The path without the separators at its end, but for the root's own ("C:\").
std::string WithoutTrailingSeparators(std::string path);

}  // namespace pathshape
