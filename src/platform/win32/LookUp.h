// A system function looked up at run time, for the ones that older systems
// lack: the program still starts there, and does without.
#pragma once

#include <windows.h>

namespace win32 {

// Null when the module is not there or lacks the function.
template <class Function>
Function LookUp(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace win32
