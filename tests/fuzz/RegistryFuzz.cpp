// Reading a registry value as a string, whatever its type, size and bytes,
// and whatever the value does between the size query and the read: the
// result is the stored UTF-16 text up to its first zero, or one of the two
// registry errors; nothing is read past what was delivered; the key is
// always closed.
#include "FakePlatform.h"
#include "FuzzInput.h"
#include "common/Exceptions.h"
#include "common/Registry.h"
#include "platform/win32/Wtf8.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint32_t type = input.Byte() < 200 ? input.Byte() % 4 : input.Word();
    const std::uint8_t mode = input.Byte() % 4;
    const std::size_t extra = input.Byte() % 9 + 1;
    const std::string bytes = input.Rest();

    fake::Reset();
    const auto root = platform::RootKey::CurrentUser;
    fake::SetRegistryValue(root, kKey, "AppData", type, bytes);
    if (mode == 1) fake::RemoveValueBeforeRead(root, kKey, "AppData");
    if (mode == 2) fake::GrowValueBeforeRead(root, kKey, "AppData", extra);
    if (mode == 3) fake::OverstateReadSize(extra);

    std::string result;
    std::string error;
    {
        TRegistry registry(platform::kKeyRead);
        registry.SetRootKey(root);
        FUZZ_CHECK(registry.OpenKey(kKey));
        try {
            result = registry.ReadString("AppData");
        } catch (const ERegistryException& e) {
            error = e.Message();
        }
    }
    FUZZ_CHECK(fake::OpenRegistryKeys() == 0);

    if (bytes.empty()) {
        FUZZ_CHECK(error.empty() && result.empty());
    } else if (mode == 1 || mode == 2) {
        FUZZ_CHECK(error == "Failed to get data for 'AppData'");
    } else if (type != platform::kRegSz && type != platform::kRegExpandSz) {
        FUZZ_CHECK(error == "Invalid data type for 'AppData'");
    } else {
        FUZZ_CHECK(error.empty());
        std::u16string text;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto unit = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                    static_cast<std::uint8_t>(bytes[i + 1]) << 8);
            if (unit == 0) break;
            text.push_back(unit);
        }
        FUZZ_CHECK(result == wtf8::FromWide(text));
        FUZZ_CHECK(wtf8::ToWide<std::u16string>(result) == text);
    }
    return 0;
}
