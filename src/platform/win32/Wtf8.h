// The units keep text as WTF-8: UTF-8 that may also hold a lone surrogate,
// so that any Windows name (any sequence of 16-bit units) survives the round
// trip. These two conversions are the only way text crosses to the system.
// Templates over the 16-bit unit type: wchar_t on Windows, char16_t in the
// native tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace wtf8 {

// Invalid bytes (which the units never make) become U+FFFD.
template <class Wide>
Wide ToWide(const std::string& text) {
    using Unit = typename Wide::value_type;
    Wide out;
    out.reserve(text.size());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<Unit>(lead));
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t point = 0;
        char32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, point = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, point = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, point = lead & 0x07, minimum = 0x10000;
        }
        bool valid = length != 0 && i + length <= size;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        if (!valid || point < minimum || point > 0x10FFFF) {
            out.push_back(static_cast<Unit>(0xFFFD));
            ++i;
            continue;
        }
        if (point >= 0x10000) {
            point -= 0x10000;
            out.push_back(static_cast<Unit>(0xD800 + (point >> 10)));
            out.push_back(static_cast<Unit>(0xDC00 + (point & 0x3FF)));
        } else {
            out.push_back(static_cast<Unit>(point));  // a lone surrogate passes as itself
        }
        i += length;
    }
    return out;
}

template <class Unit>
std::string FromWide(const Unit* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t point = static_cast<char16_t>(text[i]);
        if (point >= 0xD800 && point <= 0xDBFF && i + 1 < length) {
            const char32_t trail = static_cast<char16_t>(text[i + 1]);
            if (trail >= 0xDC00 && trail <= 0xDFFF) {
                point = 0x10000 + ((point - 0xD800) << 10) + (trail - 0xDC00);
                ++i;
            }
        }
        if (point < 0x80) {
            out.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (point >> 6)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (point >> 12)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (point >> 18)));
            out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return out;
}

template <class Wide>
std::string FromWide(const Wide& text) {
    return FromWide(text.data(), text.size());
}

// A text for a W call, zero-terminated. A vector rather than std::wstring:
// the library's prebuilt wide-string code would be a quarter of the exe.
using SystemText = std::vector<wchar_t>;

inline SystemText ToSystem(const std::string& text) {
    SystemText wide = ToWide<SystemText>(text);
    wide.push_back(L'\0');
    return wide;
}

}  // namespace wtf8
