/*
 * Checks QssTools. format_qss swaps eleven $-placeholders for the colours of the active theme.
 * set_qss_to_obj reads a file, drops any bytes that are not valid UTF-8, formats the text and sets
 * it as a widget's stylesheet. Theme cases swap the global QssTools::Theme pointer through
 * ActiveTheme, whose destructor puts the previous theme back even when an expectation fails. The
 * widget cases share a fixture that starts with a known stylesheet, so a call that leaves the
 * sheet alone can be told apart from one that replaces it.
 */
#include "backend/plugins/ui/style/QssTools.h"

#include "ResourcesTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QRegularExpression>
#include <QWidget>

#include <memory>
#include <string>

namespace
{

// Every case restores the active theme, so a failure cannot leak ThemeBlue into other cases.
class ActiveTheme
{
public:
    // Saves the theme in force before switching, so nested guards unwind in reverse order and each
    // restores what it found.
    explicit ActiveTheme(const Theme& theme)
        : m_saved(QssTools::Theme)
    {
        QssTools::Theme = &theme;
    }
    ~ActiveTheme() { QssTools::Theme = m_saved; }

private:
    // The theme that was in force when the guard was made; the guard only points at it and does
    // not own it.
    const Theme* m_saved;
};

// One row of the format table: the name becomes the test's name, blue picks ThemeBlue over
// ThemeGreen, and input must format to expected.
struct FormatCase {
    const char* name;
    bool blue;
    const char* input;
    const char* expected;
};

// Prints only the row's name, so a failure names the case instead of dumping the struct.
void PrintTo(const FormatCase& row, std::ostream* os)
{
    *os << row.name;
}

class FormatQss : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatQss, ReplacesExactlyTheElevenPlaceholders)
{
    const FormatCase c = GetParam();
    ActiveTheme theme(c.blue ? ThemeStyle::ThemeBlue : ThemeStyle::ThemeGreen);
    EXPECT_EQ(QssTools::format_qss(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
}

// The rows pin down the matching rules. Names are case-sensitive, and $background_6 is not a key.
// Each occurrence is replaced, and a $ that starts no placeholder stays. A longer name is matched
// by its prefix: $color_10 becomes #1EB78C0, keeping the trailing 0. The lambda turns each row's
// name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatQss,
    ::testing::Values(FormatCase{ "GreenAccent", false, "background:$color_1", "background:#1EB78C" },
                      FormatCase{ "GreenInstallButton", false, "$install_bgc $install_hover_bgc $background_3",
                                  "#1EB78C #26735D #2A9177" },
                      FormatCase{ "GreenConfirmButton", false, "$color_2 $background_1 $background_2",
                                  "#1EB78C #293934 #3E574F" },
                      FormatCase{ "GreenUnusedKeys", false, "$background_4 $background_5 $background_7 $background_8",
                                  "#266F5C #2B4540 #1E302D #3A5E4D" },
                      FormatCase{ "NoSixthBackground", false, "a:$background_6;", "a:$background_6;" },
                      FormatCase{ "CapitalLetter", false, "$Color_1 $COLOR_1", "$Color_1 $COLOR_1" },
                      FormatCase{ "RunOnName", false, "$color_10", "#1EB78C0" },
                      FormatCase{ "EveryOccurrence", false, "$color_1$color_1 x $color_1", "#1EB78C#1EB78C x #1EB78C" },
                      FormatCase{ "DollarBeforePlaceholder", false, "$$color_2", "$#1EB78C" },
                      FormatCase{ "LoneDollar", false, "price: $ 5", "price: $ 5" },
                      FormatCase{ "Empty", false, "", "" },
                      FormatCase{ "NoDollar", false, "QLabel { color: #FFFFFF; font: 12px '微软雅黑'; }",
                                  "QLabel { color: #FFFFFF; font: 12px '微软雅黑'; }" },
                      FormatCase{ "BlueInstallColoursFollowItsBackgrounds", true, "$install_bgc/$install_hover_bgc",
                                  "#00479E/#0187D4" },
                      FormatCase{ "BlueTextColour", true, "$color_2 $color_1", "#E3E3E3 #0187D4" }),
    [](const auto& row) { return std::string(row.param.name); });

// Checks each of the eleven colours of both themes against # followed by six upper-case hex
// digits.
TEST(Themes, EveryColourIsHashAndSixUpperCaseDigits)
{
    const QRegularExpression colour("^#[0-9A-F]{6}$");
    for (const Theme* t : { &ThemeStyle::ThemeGreen, &ThemeStyle::ThemeBlue }) {
        for (const QString* v :
             { &t->background_1, &t->background_2, &t->background_3, &t->background_4, &t->background_5,
               &t->background_7, &t->background_8, &t->install_bgc, &t->install_hover_bgc, &t->color_1, &t->color_2 })
            EXPECT_TRUE(colour.match(*v).hasMatch()) << v->toStdString();
    }
    // Holds only if every earlier case put the theme back, which the guards ensure.
    EXPECT_EQ(QssTools::Theme, &ThemeStyle::ThemeGreen) << "green is in force from the start";
}

// The result depends on the theme at the moment of the call: a string formatted under green stays
// green, blue applies only while its guard lives, and green returns once the guard is gone.
TEST(Themes, ThemeIsReadAtEveryCall)
{
    const QString green = QssTools::format_qss("$color_1");
    {
        ActiveTheme blue(ThemeStyle::ThemeBlue);
        EXPECT_EQ(QssTools::format_qss("$color_1"), "#0187D4");
    }
    EXPECT_EQ(green, "#1EB78C");
    EXPECT_EQ(QssTools::format_qss("$color_1"), "#1EB78C");
}

class SetQssToObj : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensure_app();
        m_owner = std::make_unique<QWidget>();
        // The known starting sheet that the cases compare against to see whether set_qss_to_obj
        // replaced it.
        m_owner->setStyleSheet("QWidget { color: #123456; }");
    }
    // Writes the bytes unchanged to a scratch file, points set_qss_to_obj at it and returns
    // whatever sheet the widget then has.
    QString apply(const std::string& bytes)
    {
        QssTools::set_qss_to_obj(QString::fromStdString(m_dir.write("sheet.qss", bytes)), m_owner.get());
        return m_owner->styleSheet();
    }
    TempDir m_dir;
    std::unique_ptr<QWidget> m_owner;
};

TEST_F(SetQssToObj, PathThatDoesNotOpenLeavesTheSheet)
{
    // Each path stays unopened for a different reason: no such resource, a name that differs from
    // install.qss only in case, a file that does not exist, and a folder.
    for (const QString& path : { QString(":/qss/no_such_sheet.qss"), QString(":/qss/Install.qss"),
                                 QString::fromStdString(m_dir / "absent.qss"), QString::fromStdString(m_dir.path()) }) {
        QssTools::set_qss_to_obj(path, m_owner.get());
        EXPECT_EQ(m_owner->styleSheet(), "QWidget { color: #123456; }") << path.toStdString();
    }
}

TEST_F(SetQssToObj, ThemesTheFileAndReplacesTheSheet)
{
    // CRLF and the non-ASCII font name pass through byte for byte; only the placeholder is
    // replaced.
    EXPECT_EQ(apply("QLabel { color: $color_1; font: 12px '\xe5\xbe\xae\xe8\xbd\xaf\xe9\x9b\x85\xe9\xbb\x91'; }\r\n"),
              QString::fromUtf8("QLabel { color: #1EB78C; font: 12px '微软雅黑'; }\r\n"));
}

TEST_F(SetQssToObj, EmptySheetClearsTheWidgetsSheet)
{
    // An empty file still opens, so it replaces the sheet with nothing, unlike the paths that do
    // not open.
    EXPECT_EQ(apply(""), "");
}

struct BadBytesCase {
    const char* name;
    std::string bytes;
    const char* expected;
};

void PrintTo(const BadBytesCase& row, std::ostream* os)
{
    *os << row.name;
}

// Reuses the widget fixture, driven by a table of raw byte strings.
class SetQssToObjBadBytes : public SetQssToObj, public ::testing::WithParamInterface<BadBytesCase>
{
};

TEST_P(SetQssToObjBadBytes, DropsOnlyTheBytesThatAreNotUtf8)
{
    EXPECT_EQ(apply(GetParam().bytes), QString::fromUtf8(GetParam().expected));
}

// Invalid sequences vanish without a replacement character, and what follows them still decodes
// and is formatted. In TruncatedSequenceBeforeAscii the two-byte fragment goes and $color_1 still
// becomes #1EB78C. An encoded replacement character written in the file and a valid four-byte
// sequence are both kept.
INSTANTIATE_TEST_SUITE_P(
    Table, SetQssToObjBadBytes,
    ::testing::Values(BadBytesCase{ "StrayBytes", "a\xff{\xfe}b", "a{}b" },
                      BadBytesCase{ "LoneContinuation", "x\x80y", "xy" },
                      BadBytesCase{ "TruncatedSequenceBeforeAscii", "\xe5\xbe;color:$color_1", ";color:#1EB78C" },
                      BadBytesCase{ "TruncatedAtTheEnd", "a{}\xe5\xbe", "a{}" },
                      BadBytesCase{ "Overlong", "<\xc0\xaf>", "<>" },
                      BadBytesCase{ "EncodedSurrogate", "<\xed\xa0\x80>", "<>" },
                      BadBytesCase{ "BeyondUnicode", "<\xf4\x90\x80\x80>", "<>" },
                      BadBytesCase{ "BrokenSequenceThenValidOne", "\xe5\xe5\xbe\xae", "微" },
                      BadBytesCase{ "ReplacementCharacterIsKept", "\xef\xbf\xbd", "\xef\xbf\xbd" },
                      BadBytesCase{ "FourByteCharacterIsKept", "\xf0\x9f\x8e\xa8", "\xf0\x9f\x8e\xa8" }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
