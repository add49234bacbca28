// The Windows layer's reading of a registry value as a string, whatever the
// value's type, size and bytes, and whatever the value does between the size
// query and the read: the result is the stored UTF-16 text up to its first
// zero, or "not text", or "unreadable"; nothing is read past what was
// delivered (the sanitizers watch the buffer).
#include "FuzzInput.h"
#include "platform/win32/RegistryValue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint32_t type = input.Byte() < 200 ? input.Byte() % 4 : input.Word();
    const std::uint8_t mode = input.Byte() % 4;  // 1 removed, 2 grown, 3 size overstated, before the read
    const std::size_t extra = input.Byte() % 9 + 1;
    std::string bytes = input.Rest();
    const std::string stored = bytes;

    int queries = 0;
    const platform::RegistryString value =
        win32::ReadStringValue([&](std::uint32_t& valueType, std::uint8_t* buffer, std::uint32_t& valueSize) {
            ++queries;
            if (buffer && mode == 1) return false;
            if (buffer && mode == 2) bytes.append(extra, 'x');
            valueType = type;
            const auto length = static_cast<std::uint32_t>(bytes.size());
            if (!buffer) {
                valueSize = length;
                return true;
            }
            const bool fits = valueSize >= length;
            std::memcpy(buffer, bytes.data(), std::min(valueSize, length));
            valueSize = mode == 3 ? length + static_cast<std::uint32_t>(extra) : length;
            return fits || mode == 3;
        });

    using Outcome = platform::RegistryString::Outcome;
    FUZZ_CHECK(queries <= 2);
    if (stored.empty()) {
        FUZZ_CHECK(value.outcome == Outcome::Text && value.text.empty() && queries == 1);
    } else if (mode == 1 || mode == 2) {
        FUZZ_CHECK(value.outcome == Outcome::Unreadable);
    } else if (type != win32::kRegSz && type != win32::kRegExpandSz) {
        FUZZ_CHECK(value.outcome == Outcome::NotText);
    } else {
        FUZZ_CHECK(value.outcome == Outcome::Text);
        std::u16string text;
        for (std::size_t i = 0; i + 1 < stored.size(); i += 2) {
            const auto unit = static_cast<char16_t>(static_cast<std::uint8_t>(stored[i]) |
                                                    static_cast<std::uint8_t>(stored[i + 1]) << 8);
            if (unit == 0) break;
            text.push_back(unit);
        }
        FUZZ_CHECK(value.text == wtf8::FromWide(text));
        FUZZ_CHECK(wtf8::ToWide<std::u16string>(value.text) == text);
    }
    return 0;
}
