// How the Windows layer reads a registry value as a string: its size and type
// first, then its bytes into a buffer of that size. Between the two queries
// another program may remove the value or let it grow, and a misbehaving
// registry may claim more bytes than it delivered; each case answers as
// platform::RegistryString says. Free of <windows.h>, so the tests can drive
// it with scripted answers that no real registry gives on demand.
#pragma once

#include "platform/Platform.h"
#include "platform/win32/Wtf8.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace win32 {

constexpr std::uint32_t kRegSz = 1;        // REG_SZ
constexpr std::uint32_t kRegExpandSz = 2;  // REG_EXPAND_SZ

// query(type, data, size): one RegQueryValueEx of the value; with data null
// only its type and size in bytes are asked for. size holds the buffer's
// size on the way in and the value's on the way out. True on success.
template <class Query>
platform::RegistryString ReadStringValue(Query query) {
    using Outcome = platform::RegistryString::Outcome;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (!query(type, nullptr, size) || size == 0) return {};
    std::vector<std::uint8_t> data(size);
    std::uint32_t got = size;
    if (!query(type, data.data(), got)) return {Outcome::Unreadable, {}};
    if (type != kRegSz && type != kRegExpandSz) return {Outcome::NotText, {}};
    if (got > size) got = size;
    // UTF-16 units, low byte first; an odd last byte is no unit.
    std::vector<char16_t> text;
    for (std::size_t at = 0; at + 1 < got; at += 2) {
        const auto unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return {Outcome::Text, wtf8::FromWide(text.data(), text.size()), type == kRegExpandSz};
}

}  // namespace win32
