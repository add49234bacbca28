// The one place where a path of the units becomes the text a W call is given.
#pragma once

#include "common/PathShape.h"
#include "platform/win32/Wtf8.h"

#include <string>

namespace win32 {

// "C:\..." becomes "\\?\C:\..." and "\\server\share\..." becomes
// "\\?\UNC\server\share\...": the long form, which the system takes
// literally (a name that ends in a full stop or a blank, or is called CON,
// stays that name) and at any depth. Any other path is given as it stands.
inline wtf8::SystemText SystemPath(const std::string& path) {
    switch (pathshape::Read(path).root) {
    case pathshape::Root::Drive: return wtf8::ToSystem("\\\\?\\" + path);
    case pathshape::Root::Share: return wtf8::ToSystem("\\\\?\\UNC" + path.substr(1));
    default: return wtf8::ToSystem(path);  // long already, a device, or relative
    }
}

}  // namespace win32
