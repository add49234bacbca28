// The conversion between the units' WTF-8 and the system's UTF-16, both ways.
#include "platform/win32/Wtf8.h"

#include "FakeTest.h"

namespace {

struct ConversionCase {
    const char* label;
    std::string text;
    std::u16string wide;
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

// Checking each direction against a written-out value catches a pair of errors that would cancel
// out in a mere round trip.
TEST_P(Conversion, RoundTripsBothWays) {
    EXPECT_EQ(wtf8::ToWide<std::u16string>(GetParam().text), GetParam().wide);
    EXPECT_EQ(wtf8::FromWide(GetParam().wide), GetParam().text);
}

// WTF-8 is UTF-8 that also admits lone surrogates, which Windows file names may hold: D800 alone
// becomes ED A0 80 and comes back unchanged. A proper pair must become one four-byte sequence
// instead. The last case gives its length, as a plain literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, Conversion,
    ::testing::Values(ConversionCase{"empty", "", u""}, ConversionCase{"ascii", "C:\\a.txt", u"C:\\a.txt"},
                      ConversionCase{"latin", "Caf\xC3\xA9", u"Caf\u00E9"},
                      ConversionCase{"cyrillic", "Дмитрий", u"Дмитрий"},
                      ConversionCase{"japanese", "日本", u"日本"},
                      ConversionCase{"emoji as a surrogate pair", "\xF0\x9F\x8E\xAC", u"\U0001F3AC"},
                      ConversionCase{"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                      ConversionCase{"lone lead surrogate", "a\xED\xA0\x80z", std::u16string{u'a', 0xD800, u'z'}},
                      ConversionCase{"lone trail surrogate", "\xED\xBF\xBF", std::u16string{0xDFFF}},
                      ConversionCase{"trail before lead", "\xED\xB0\x80\xED\xA0\x80",
                                     std::u16string{0xDC00, 0xD800}},
                      ConversionCase{"lead at the end", "x\xED\xAF\xBF", std::u16string{u'x', 0xDBFF}},
                      ConversionCase{"zero inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    LabelName());

struct InvalidCase {
    const char* label;
    std::string bytes;
    std::u16string wide;
};

// Checked one way only: a replacement character no longer tells which byte it came from, so there
// is no way back.
class InvalidBytes : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidBytes, BecomeReplacementCharacters) {
    EXPECT_EQ(wtf8::ToWide<std::u16string>(GetParam().bytes), GetParam().wide);
}

// Each bad byte gives its own U+FFFD: the two bytes of a cut-short character give two, the four of
// a value past U+10FFFF give four. Reading goes on after them, as the "z" shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidBytes,
    ::testing::Values(InvalidCase{"stray continuation", "a\x80z", u"a\uFFFDz"},
                      InvalidCase{"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      InvalidCase{"cut short", "a\xE6\x97", u"a\uFFFD\uFFFD"},
                      InvalidCase{"beyond the last code point", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      InvalidCase{"code page byte", "Caf\xE9", u"Caf\uFFFD"}),
    LabelName());

}  // namespace

// The error report's conversions, into fixed buffers: the text as far as
// whole characters fit, always ended with a zero.
struct BufferCase {
    const char* label;
    std::string text;
    // Counted in UTF-16 units: a size of 4 holds three letters and the zero.
    std::size_t size;  // of the buffer, the final zero's place included
    std::u16string wide;
};

class IntoABuffer : public ::testing::TestWithParam<BufferCase> {};

TEST_P(IntoABuffer, KeepsWholeCharactersAndEndsWithAZero) {
    const BufferCase& c = GetParam();
    // One place more than the call is told of; its mark must survive.
    std::u16string buffer(c.size + 1, u'#');
    wtf8::ToWideInto(c.text.c_str(), &buffer[0], c.size);
    EXPECT_EQ(std::u16string(buffer.c_str()), c.wide);
    EXPECT_EQ(buffer[c.size], u'#') << "nothing written past the buffer";

    // A UTF-16 unit needs at most three bytes, so four for each leave room for the zero. The mark
    // fill would show up if the zero were missing.
    std::string back(4 * c.size + 1, '#');
    wtf8::FromWideInto(c.wide.data(), c.wide.size(), &back[0], back.size() - 1);
    EXPECT_EQ(std::string(back.c_str()), wtf8::FromWide(c.wide)) << "and back, where it fits";
}

// A pair takes two units. "ab", the pair and the zero need 5, so with 4 the whole pair is dropped
// and one place stays unused.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntoABuffer,
    ::testing::Values(BufferCase{"the system's words in French", "Acc\xC3\xA8s refus\xC3\xA9.", 64, u"Acc\u00E8s refus\u00E9."},
                      BufferCase{"in Russian", "Отказано в доступе.", 64, u"Отказано в доступе."},
                      BufferCase{"cut at the buffer's end", "Дмитрий", 4, u"Дми"},
                      BufferCase{"a pair that does not fit whole is left out", "ab\xF0\x9F\x8E\xAC", 4, u"ab"},
                      BufferCase{"a pair that fits", "ab\xF0\x9F\x8E\xAC", 5, u"ab\U0001F3AC"},
                      BufferCase{"room for the zero only", "abc", 1, u""}),
    LabelName());

// Runs beside the parameterised suite of this name, which is registered under the prefix "Cases/".
TEST(IntoABuffer, ABytesBufferKeepsWholeCharacters) {
    const std::u16string wide = u"a\u00E9\u65E5";  // 1, 2 and 3 bytes
    // Four bytes before the zero: the first two characters take three, and the third would need
    // three more.
    char out[5];
    wtf8::FromWideInto(wide.data(), wide.size(), out, sizeof out);
    EXPECT_EQ(std::string(out), "a\xC3\xA9") << "the 3-byte character does not fit before the zero";
}
