// The one place where a path of the units becomes the text a W call is given.
#pragma once

#include "platform/win32/Wtf8.h"

#include <string>

namespace win32 {

// "C:\..." becomes "\\?\C:\..." and "\\server\share\..." becomes
// "\\?\UNC\server\share\...": the long form, which the system takes
// literally (a name that ends in a full stop or a blank, or is called CON,
// stays that name) and at any depth. Any other path is given as it stands.
wtf8::SystemText SystemPath(const std::string& path);

}  // namespace win32
