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

TEST_P(Conversion, RoundTripsBothWays) {
    EXPECT_EQ(wtf8::ToWide<std::u16string>(GetParam().text), GetParam().wide);
    EXPECT_EQ(wtf8::FromWide(GetParam().wide), GetParam().text);
}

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

class InvalidBytes : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidBytes, BecomeReplacementCharacters) {
    EXPECT_EQ(wtf8::ToWide<std::u16string>(GetParam().bytes), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidBytes,
    ::testing::Values(InvalidCase{"stray continuation", "a\x80z", u"a\uFFFDz"},
                      InvalidCase{"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      InvalidCase{"cut short", "a\xE6\x97", u"a\uFFFD\uFFFD"},
                      InvalidCase{"beyond the last code point", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      InvalidCase{"code page byte", "Caf\xE9", u"Caf\uFFFD"}),
    LabelName());

}  // namespace
