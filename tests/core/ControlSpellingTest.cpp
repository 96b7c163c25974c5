/*
 * Checks spelling::printable against a table in which each case pairs raw input bytes with the
 * text it must become. Controls, invisible or direction-changing characters, and bytes that begin
 * no valid UTF-8 character come out as escapes, while printable characters, including non-Latin
 * text and emoji, pass through unchanged.
 */
#include "installer/ControlSpelling.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct Case {
    const char* name;
    std::string text;
    std::string written;
};

// Google Test prints a failing parameter with PrintTo; printing only the case name keeps the raw
// control bytes out of the test log.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class Printable : public testing::TestWithParam<Case>
{
};

TEST_P(Printable, WritesOutWhatWouldPrintAsNothingOrActOnTheTerminal)
{
    // Whole strings are compared, so an escape in the wrong form, or one left out, fails the case
    // as surely as a raw byte would.
    EXPECT_EQ(spelling::printable(GetParam().text), GetParam().written);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ControlSpelling, Printable, testing::Values(
    Case{"LineEndsTabAndNul", std::string("a\n\r\t") + '\0' + "b", "a\\n\\r\\t\\0b"},
    Case{"OtherC0AndDel", "\x01\x1b[31m\x7f", "\\x01\\x1b[31m\\x7f"},
    Case{"C1Controls", "\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f", "\\x80\\x85\\x9b\\x9f"},
    Case{"NoBreakSpaceAndLatinStay", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
    Case{"SoftHyphenAndByteOrderMark", "\xc2\xad\xef\xbb\xbf" "D:", "\\u00ad\\ufeffD:"},
    Case{"DirectionOverrideAndZeroWidth", "a\xe2\x80\xae" "exe.txt\xe2\x80\x8b", "a\\u202eexe.txt\\u200b"},
    Case{"LineAndParagraphSeparators", "a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\u2028b\\u2029"},
    Case{"TagCharacterAboveTheBasicPlane", "\xf3\xa0\x80\x81x", "\\U000e0001x"},
    Case{"ChineseAndEmojiStay", "\xe6\xb8\xb2\xe6\x9f\x93 \xf0\x9f\x98\x80", "\xe6\xb8\xb2\xe6\x9f\x93 \xf0\x9f\x98\x80"},
    Case{"StrayC1ByteAndInvalidLead", "a\x9b" "b\xff", "a\\x9bb\\xff"},
    Case{"OverlongAndSurrogate", "\xc0\x80\xed\xa0\x80", "\\xc0\\x80\\xed\\xa0\\x80"},
    Case{"CutSequenceAtTheEnd", "x\xe6\xb8", "x\\xe6\\xb8"},
    Case{"PastTheLastCharacter", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
