// The units keep text as WTF-8: UTF-8 that may also hold a lone surrogate,
// so that any Windows name (any sequence of 16-bit units) survives the round
// trip. These conversions are the only way text crosses to the system: every
// text the Windows layer, the toolkit and the run-time hand to Windows goes
// through them to a W call. (The one text that does not is another
// program's: the catalog's caption, platform::CodePageText, found in the
// catalog's own code page.) Templates over the 16-bit unit type: wchar_t on
// Windows, char16_t in the native tests.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace wtf8 {

namespace detail {

// Each character of the WTF-8 text as its code point (a lone surrogate as
// itself), handed to put until it answers false. Invalid bytes, which the
// units never make, each become U+FFFD.
template <class Put>
void ForEachPoint(const char* text, std::size_t size, Put put) {
    for (std::size_t i = 0; i < size;) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if (!put(char32_t{lead})) return;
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
            if (!put(char32_t{0xFFFD})) return;
            ++i;
            continue;
        }
        if (!put(point)) return;
        i += length;
    }
}

// Each character of the UTF-16 text as its code point, a surrogate pair
// joined, a lone surrogate as itself, handed to put until it answers false.
template <class Unit, class Put>
void ForEachPoint(const Unit* text, std::size_t length, Put put) {
    for (std::size_t i = 0; i < length; ++i) {
        char32_t point = static_cast<char16_t>(text[i]);
        if (point >= 0xD800 && point <= 0xDBFF && i + 1 < length) {
            const char32_t trail = static_cast<char16_t>(text[i + 1]);
            if (trail >= 0xDC00 && trail <= 0xDFFF) {
                point = 0x10000 + ((point - 0xD800) << 10) + (trail - 0xDC00);
                ++i;
            }
        }
        if (!put(point)) return;
    }
}

// A code point's UTF-16 units; their count.
inline std::size_t UnitsOf(char32_t point, char16_t (&units)[2]) {
    if (point < 0x10000) {
        units[0] = static_cast<char16_t>(point);  // a lone surrogate passes as itself
        return 1;
    }
    point -= 0x10000;
    units[0] = static_cast<char16_t>(0xD800 + (point >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    return 2;
}

// A code point's WTF-8 bytes; their count.
inline std::size_t BytesOf(char32_t point, char (&bytes)[4]) {
    if (point < 0x80) {
        bytes[0] = static_cast<char>(point);
        return 1;
    }
    if (point < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (point >> 6));
        bytes[1] = static_cast<char>(0x80 | (point & 0x3F));
        return 2;
    }
    if (point < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (point >> 12));
        bytes[1] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (point & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<char>(0xF0 | (point >> 18));
    bytes[1] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (point & 0x3F));
    return 4;
}

// Appends each piece to out while the whole piece fits, leaving room for
// the final zero; false once one does not.
template <class Out, class In>
bool AppendWhole(Out* out, std::size_t size, std::size_t& used, const In* piece, std::size_t count) {
    if (used + count >= size) return false;
    for (std::size_t i = 0; i < count; ++i) out[used++] = static_cast<Out>(piece[i]);
    return true;
}

}  // namespace detail

template <class Wide>
Wide ToWide(const std::string& text) {
    Wide out;
    out.reserve(text.size());
    detail::ForEachPoint(text.data(), text.size(), [&out](char32_t point) {
        char16_t units[2];
        const std::size_t count = detail::UnitsOf(point, units);
        for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<typename Wide::value_type>(units[i]));
        return true;
    });
    return out;
}

template <class Unit>
std::string FromWide(const Unit* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    detail::ForEachPoint(text, length, [&out](char32_t point) {
        char bytes[4];
        out.append(bytes, detail::BytesOf(point, bytes));
        return true;
    });
    return out;
}

template <class Wide>
std::string FromWide(const Wide& text) {
    return FromWide(text.data(), text.size());
}

// The same into a caller's buffer of `size` units or bytes, for the error
// report, which is made without the heap: the zero-terminated text is cut
// before the first character that does not fit whole, and always ended
// with a zero.
template <class Unit>
void ToWideInto(const char* text, Unit* out, std::size_t size) {
    if (size == 0) return;
    std::size_t used = 0;
    detail::ForEachPoint(text, std::strlen(text), [&](char32_t point) {
        char16_t units[2];
        return detail::AppendWhole(out, size, used, units, detail::UnitsOf(point, units));
    });
    out[used] = 0;
}

template <class Unit>
void FromWideInto(const Unit* text, std::size_t length, char* out, std::size_t size) {
    if (size == 0) return;
    std::size_t used = 0;
    detail::ForEachPoint(text, length, [&](char32_t point) {
        char bytes[4];
        return detail::AppendWhole(out, size, used, bytes, detail::BytesOf(point, bytes));
    });
    out[used] = '\0';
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
