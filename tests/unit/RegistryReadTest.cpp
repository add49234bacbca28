// How the Windows layer reads a registry value as a string, driven by
// scripted answers of the registry: among them the ones no real registry
// gives on demand (a value that goes or grows between the size query and the
// read, a registry that claims more bytes than it delivered). What a real
// registry stores and answers is pinned by the platform contract under Wine.
#include "platform/win32/RegistryValue.h"

#include "LabelName.h"
#include "Utf16Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

using Outcome = platform::RegistryString::Outcome;

// What befalls the value after its size was told and before its bytes are read. Overstated changes
// nothing in the value; there the read itself reports too large a size.
enum class Between { Nothing, Removed, Grown, Overstated };

// A value as stored, and what happens to it between the two queries.
struct Script {
    std::uint32_t type = win32::kRegSz;
    std::string bytes;
    Between between = Between::Nothing;
    int queries = 0;
    std::uint32_t bufferGiven = 0;

    // Plays the registry's query function: with null data it tells only type and size, with a
    // buffer it delivers the bytes. True stands for success.
    bool operator()(std::uint32_t& type, std::uint8_t* data, std::uint32_t& size) {
        ++queries;
        if (data) {
            // Removal and growth sit inside this branch, so the size query before it still sees
            // the value as it was.
            bufferGiven = size;
            if (between == Between::Removed) return false;
            // Five more bytes than the buffer was sized for: "C:\U" with its zero takes 10, the
            // value now holds 15, and the read below fails.
            if (between == Between::Grown) bytes += "grown";
        }
        // The parameter hides the member of the same name, hence this->. The type is told even
        // when the bytes don't fit.
        type = this->type;
        const auto stored = static_cast<std::uint32_t>(bytes.size());
        if (!data) {
            size = stored;
            return true;
        }
        if (between == Between::Overstated) {
            // Copies no more than the buffer holds, then claims 64 bytes more than are stored. For
            // the 18 bytes of "C:\NoZero" it claims 82, and a reader believing that would run past
            // its buffer.
            std::memcpy(data, bytes.data(), std::min(size, stored));
            size = stored + 64;
            return true;
        }
        const bool fits = size >= stored;
        if (fits) std::memcpy(data, bytes.data(), stored);
        size = stored;  // on ERROR_MORE_DATA, the size needed
        return fits;
    }
};

// One UTF-16 terminator, two zero bytes. It is built by count because a string made from a literal
// would end at the first zero.
const std::string kZero(2, '\0');

struct ReadCase {
    const char* label;
    std::uint32_t type;
    std::string bytes;
    Between between;
    Outcome outcome;
    std::string text;
};

class RegistryRead : public ::testing::TestWithParam<ReadCase> {};

// The script goes in by reference, so the reader works on this one object through both queries.
// The expandable mark needs both the type and some text: an empty expandable value has nothing to
// expand.
TEST_P(RegistryRead, GivesTheOutcomeAndText) {
    Script script;
    script.type = GetParam().type;
    script.bytes = GetParam().bytes;
    script.between = GetParam().between;
    const platform::RegistryString value = win32::ReadStringValue(std::ref(script));
    EXPECT_EQ(value.outcome, GetParam().outcome);
    EXPECT_EQ(value.text, GetParam().text);
    EXPECT_EQ(value.expandable, GetParam().type == win32::kRegExpandSz && !value.text.empty());
}

const std::uint32_t kSz = win32::kRegSz;
const std::uint32_t kExpandSz = win32::kRegExpandSz;
const Between kStill = Between::Nothing;

// Text ends at the first zero and needs none at its end. An unpaired surrogate comes out as three
// bytes, \xED\xA0\x80, and isn't replaced. A value of no bytes is empty text whatever its type, so
// size is judged before type. A number removed before the read is Unreadable, not NotText, so the
// read's failure also comes before the type.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryRead,
    ::testing::Values(
        ReadCase{"string", kSz, Utf16Bytes(u"C:\\A") + kZero, kStill, Outcome::Text, "C:\\A"},
        ReadCase{"expandable string unexpanded", kExpandSz, Utf16Bytes(u"%APPDATA%\\x") + kZero, kStill, Outcome::Text,
                 "%APPDATA%\\x"},
        ReadCase{"zero inside", kSz, Utf16Bytes(u"C:\\A") + kZero + Utf16Bytes(u"junk") + kZero, kStill,
                 Outcome::Text, "C:\\A"},
        ReadCase{"starts with a zero", kSz, kZero + Utf16Bytes(u"C:\\Hidden"), kStill, Outcome::Text, ""},
        ReadCase{"no terminating zero", kSz, Utf16Bytes(u"C:\\NoZero"), kStill, Outcome::Text, "C:\\NoZero"},
        ReadCase{"odd last byte dropped", kSz, Utf16Bytes(u"C:\\Odd") + "x", kStill, Outcome::Text, "C:\\Odd"},
        ReadCase{"outside the ANSI code page", kSz,
                 Utf16Bytes(u"\u0414\u043C \U0001F600 " + std::u16string(1, char16_t(0xD800))), kStill, Outcome::Text,
                 "\xD0\x94\xD0\xBC \xF0\x9F\x98\x80 \xED\xA0\x80"},
        ReadCase{"no bytes", kSz, "", kStill, Outcome::Text, ""},
        ReadCase{"no bytes of another type", 4, "", kStill, Outcome::Text, ""},
        ReadCase{"number", 4, std::string("\x01\x02\x03\x04", 4), kStill, Outcome::NotText, ""},
        ReadCase{"binary", 3, "C:\\X", kStill, Outcome::NotText, ""},
        ReadCase{"several strings", 7, Utf16Bytes(u"C:\\X") + kZero + kZero, kStill, Outcome::NotText, ""},
        ReadCase{"no type", 0, "C:\\X", kStill, Outcome::NotText, ""},
        ReadCase{"removed before the read", kSz, Utf16Bytes(u"C:\\U") + kZero, Between::Removed,
                 Outcome::Unreadable, ""},
        ReadCase{"grown before the read", kSz, Utf16Bytes(u"C:\\U") + kZero, Between::Grown, Outcome::Unreadable, ""},
        ReadCase{"removed before the read of a number", 4, "1234", Between::Removed, Outcome::Unreadable, ""},
        ReadCase{"size overstated by the read", kSz, Utf16Bytes(u"C:\\NoZero"), Between::Overstated, Outcome::Text,
                 "C:\\NoZero"}),
    LabelName());

TEST(RegistryReadProtocol, AsksTheSizeThenReadsIntoABufferOfThatSize) {
    Script script{win32::kRegSz, Utf16Bytes(u"C:\\A") + kZero};
    win32::ReadStringValue(std::ref(script));
    EXPECT_EQ(script.queries, 2);
    // Four characters and the zero are five units of two bytes, so the buffer offered must be
    // exactly 10 bytes.
    EXPECT_EQ(script.bufferGiven, 10u);
}

// Size 0 or a failed first query settles the answer, so a second query would be one too many. A
// missing value counts as empty text, unlike one that vanishes between the queries, which is
// Unreadable.
TEST(RegistryReadProtocol, AValueOfNoBytesOrNoneIsNotReadAtAll) {
    Script empty{win32::kRegSz, ""};
    win32::ReadStringValue(std::ref(empty));
    EXPECT_EQ(empty.queries, 1);
    int queries = 0;
    // The comma counts the call and then returns false, the answer of a registry without this
    // value.
    const platform::RegistryString missing =
        win32::ReadStringValue([&queries](std::uint32_t&, std::uint8_t*, std::uint32_t&) { return ++queries, false; });
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(missing.outcome, Outcome::Text);
    EXPECT_EQ(missing.text, "");
}

}  // namespace
