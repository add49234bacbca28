// A registry string's bytes as the system stores them, for tests that lay
// out or script stored values.
#pragma once

#include <string>

// UTF-16, little end first.
inline std::string Utf16Bytes(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}
