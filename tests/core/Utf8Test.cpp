/*
 * Tests the platform UTF-8 helpers. read_utf8 takes one character at an offset and reports
 * validity, code point, byte length and whether the text ended inside the sequence;
 * first_invalid_utf8 and is_utf8 scan a whole buffer; append_utf8 encodes one code point;
 * utf16_to_utf8 converts UTF-16 and either keeps or replaces a lone surrogate. The cases fix
 * strict rules: overlong forms, encoded surrogates and values above U+10FFFF are invalid, while a
 * byte order mark and noncharacters are ordinary characters.
 */
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct ReadCase {
    const char* name;
    std::string text;
    bool valid;
    std::uint32_t code_point; ///< when valid
    std::size_t length; ///< the character's bytes, or the start of a sequence that was cut or broken
    // True only when the text ends before the sequence is complete; a wrong byte inside the text
    // gives false.
    bool cut_short;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadUtf8 : public testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadUtf8, TakesOneCharacterStrictly)
{
    // The table shows that every invalid lead (overlong, surrogate, above the last character,
    // never a lead) reports length 1, so a scanner moves on one byte at a time; a sequence broken
    // by a non-continuation byte reports the bytes read so far, such as 2 for a three-byte lead,
    // one continuation byte and then 'x'.
    const platform::Utf8Char c = platform::read_utf8(GetParam().text, 0);
    EXPECT_EQ(c.valid, GetParam().valid);
    EXPECT_EQ(c.length, GetParam().length);
    EXPECT_EQ(c.cut_short, GetParam().cut_short);
    // The expected code point of an invalid case is not compared, so read_utf8 may leave any value
    // there.
    if (GetParam().valid) {
        EXPECT_EQ(c.code_point, GetParam().code_point);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Utf8, ReadUtf8, testing::Values(
    ReadCase{"Ascii", "a\xe6", true, 'a', 1, false},
    ReadCase{"Nul", std::string(1, '\0'), true, 0, 1, false},
    ReadCase{"TwoBytes", "\xc3\xa9", true, 0xE9, 2, false},
    ReadCase{"Chinese", "\xe6\xb8\xb2", true, 0x6E32, 3, false},
    ReadCase{"ByteOrderMarkIsACharacter", "\xef\xbb\xbf", true, 0xFEFF, 3, false},
    ReadCase{"NoncharacterIsACharacter", "\xef\xbf\xbf", true, 0xFFFF, 3, false},
    ReadCase{"LastCharacter", "\xf4\x8f\xbf\xbf", true, 0x10FFFF, 4, false},
    ReadCase{"StrayContinuationByte", "\x80", false, 0, 1, false},
    ReadCase{"OverlongTwoBytes", "\xc0\xaf", false, 0, 1, false},
    ReadCase{"OverlongThreeBytes", "\xe0\x9f\xbf", false, 0, 1, false},
    ReadCase{"OverlongFourBytes", "\xf0\x8f\xbf\xbf", false, 0, 1, false},
    ReadCase{"EncodedSurrogate", "\xed\xa0\x80", false, 0, 1, false},
    ReadCase{"PastTheLastCharacter", "\xf4\x90\x80\x80", false, 0, 1, false},
    ReadCase{"NeverALead", "\xff", false, 0, 1, false},
    ReadCase{"BrokenAfterTwoBytes", "\xe6\xb8x", false, 0, 2, false},
    ReadCase{"BrokenAfterThreeBytes", "\xf0\x9f\x98x", false, 0, 3, false},
    ReadCase{"CutShortByTheEnd", "\xe6\xb8", false, 0, 2, true},
    ReadCase{"CutShortAfterItsLead", "\xf0", false, 0, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Utf8, FirstInvalidByteIsFound)
{
    const auto first_invalid
        = [](const std::string& text) { return platform::first_invalid_utf8(text.data(), text.size()); };
    // An empty buffer has no invalid byte and gives npos, not 0.
    EXPECT_EQ(first_invalid(""), std::string::npos);
    EXPECT_EQ(first_invalid("C:\\\xe6\xb8\xb2\xe6\x9f\x93\\\xf0\x9f\x98\x80"), std::string::npos);
    // Offset 4 is where the encoded surrogate starts: two ASCII bytes, then a two-byte character,
    // before it.
    EXPECT_EQ(first_invalid("ab\xc3\xa9\xed\xa0\x80"), 4u);
    // A sequence cut off by the end of the buffer counts as invalid at its lead byte, offset 2.
    EXPECT_EQ(first_invalid("ab\xe6\xb8"), 2u);
    EXPECT_TRUE(platform::is_utf8("\xef\xbb\xbfx"));
    EXPECT_FALSE(platform::is_utf8("x\xc0\x80"));
}

TEST(Utf8, EveryCharacterRoundTrips)
{
    // About 1.1 million iterations, skipping D800 to DFFF, which are surrogates and no characters
    // of their own.
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp < 0xE000) {
            continue;
        }
        std::string text;
        platform::append_utf8(text, cp);
        const platform::Utf8Char c = platform::read_utf8(text, 0);
        // ASSERT stops at the first mismatch, so a broken encoder reports one code point, printed
        // in hex, instead of thousands.
        ASSERT_TRUE(c.valid && c.code_point == cp && c.length == text.size()) << std::hex << cp;
    }
}

TEST(Utf8, LoneSurrogateIsWrittenInItsOwnFormWhichNoCheckAccepts)
{
    std::string text;
    // append_utf8 does not reject a surrogate; it writes the three-byte pattern, which is_utf8
    // then refuses, so callers must keep surrogates out themselves.
    platform::append_utf8(text, 0xD800);
    EXPECT_EQ(text, "\xed\xa0\x80");
    EXPECT_FALSE(platform::is_utf8(text));
}

struct Utf16Case {
    const char* name;
    std::u16string units;
    // The output of LoneSurrogate::Keep; replaced is that of LoneSurrogate::Replace.
    std::string kept;
    std::string replaced;
};

void PrintTo(const Utf16Case& c, std::ostream* os)
{
    *os << c.name;
}

class Utf16ToUtf8 : public testing::TestWithParam<Utf16Case>
{
};

TEST_P(Utf16ToUtf8, PairsSurrogatesAndKeepsOrReplacesALoneOne)
{
    // A paired high and low surrogate becomes one four-byte character in both modes. Each unpaired
    // unit, including a low surrogate before a high one, is written in its three-byte form under
    // Keep and becomes one replacement sequence under Replace.
    EXPECT_EQ(platform::utf16_to_utf8(GetParam().units, platform::LoneSurrogate::Keep), GetParam().kept);
    EXPECT_EQ(platform::utf16_to_utf8(GetParam().units, platform::LoneSurrogate::Replace), GetParam().replaced);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Utf8, Utf16ToUtf8, testing::Values(
    Utf16Case{"Chinese", u"C:\\\u6e32", "C:\\\xe6\xb8\xb2", "C:\\\xe6\xb8\xb2"},
    Utf16Case{"Pair", u"\U0001F600", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    Utf16Case{"LoneHigh", std::u16string{0xD83D, u'x'}, "\xed\xa0\xbdx", "\xef\xbf\xbdx"},
    Utf16Case{"LoneLow", std::u16string{u'x', 0xDE00}, "x\xed\xb8\x80", "x\xef\xbf\xbd"},
    Utf16Case{"HighAtTheEnd", std::u16string{0xD83D}, "\xed\xa0\xbd", "\xef\xbf\xbd"},
    Utf16Case{"ReversedPair", std::u16string{0xDE00, 0xD83D}, "\xed\xb8\x80\xed\xa0\xbd",
              "\xef\xbf\xbd\xef\xbf\xbd"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
