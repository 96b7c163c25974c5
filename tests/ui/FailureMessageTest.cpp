// The failure line of the progress page: every character of the message can be read, however long it is and
// whatever it holds.
#include "UiTestEnvironment.h"

#include "installer/ControlSpelling.h"
#include "installer_ui/FailureMessageLabel.h"
#include "installer_ui/VantoraInstall.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

namespace
{

const QString kLead = QString::fromUtf8("安装失败：");

QString plain(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText().remove(QLatin1Char('\n'));
}

struct SpellingCase {
    const char* name;
    QString message;
    QString shown;
};

void PrintTo(const SpellingCase& row, std::ostream* os)
{
    *os << row.name;
}

class FailureSpellingTest : public UiTest, public ::testing::WithParamInterface<SpellingCase>
{
};

TEST_P(FailureSpellingTest, ControlAndInvisibleCharactersAreSpeltOut)
{
    FailureMessageLabel label;
    label.resize(2000, 60);
    label.set_message(kLead, GetParam().message);
    EXPECT_EQ(label.text(), kLead + GetParam().shown);
    EXPECT_EQ(label.displayed_lines().join(QString()), kLead + GetParam().shown);
    // The console writes the same.
    EXPECT_EQ(GetParam().shown.toStdString(), spelling::printable(GetParam().message.toStdString()));
    EXPECT_TRUE(label.toolTip().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FailureSpellingTest,
    ::testing::Values(
        SpellingCase{ "TrailingLineEnd", "D:\\payload\n", "D:\\payload\\n" },
        SpellingCase{ "CrLfAndTab", "a\r\n\tb", "a\\r\\n\\tb" },
        SpellingCase{ "Nul", QString("a") + QChar(0) + "b", "a\\0b" },
        SpellingCase{ "OtherC0AndDelAndC1", QString("\x1b[") + QChar(0x7F) + QChar(0x85) + QChar(0x9B),
                      "\\x1b[\\x7f\\x85\\x9b" },
        SpellingCase{ "ByteOrderMark", QString(QChar(0xFEFF)) + "D:\\p", "\\ufeffD:\\p" },
        SpellingCase{ "DirectionOverride", QString("a") + QChar(0x202E) + "txt.exe", "a\\u202etxt.exe" },
        SpellingCase{ "TagCharacterAboveTheBasicPlane", QString::fromUcs4(U"a\U000E0001b"), "a\\U000e0001b" },
        SpellingCase{ "LineSeparator", QString("a") + QChar(0x2028) + "b", "a\\u2028b" },
        SpellingCase{ "MarkupStaysText", "<b>x</b> &amp; <img src=\"a.png\">", "<b>x</b> &amp; <img src=\"a.png\">" },
        SpellingCase{ "ChineseAndBlanks", QString::fromUtf8("D:\\渲染 农场"), QString::fromUtf8("D:\\渲染 农场") }),
    [](const auto& info) { return std::string(info.param.name); });

class FailureDisplayTest : public UiTest
{
};

TEST_F(FailureDisplayTest, PointerFileWithALineEndShowsItAndALongMessageKeepsBothEnds)
{
    // A deep payload folder that is not there, named by a pointer file written with a line end; the path holds a
    // backslash followed by "n" of its own, which must not look like the line end.
    QString folder = QStringLiteral("D:\\new");
    for (int i = 0; i < 30; ++i) {
        folder += QStringLiteral("\\folder-%1").arg(i);
    }
    folder += QStringLiteral("\\data");
    write_pointer(folder.toStdString() + "\r\n");
    auto install = make_install();
    install->show();
    install->seams.is_admin = [] { return true; };
    install->seams.run_and_wait = [](const std::string&) { return 0; };
    QTest::mouseClick(child<QPushButton>(install.get(), "login_login_pushButton"), Qt::LeftButton);
    FailureMessageLabel* label = shown_failure_line(install.get());
    ASSERT_NE(label, nullptr);

    EXPECT_TRUE(label->text().startsWith(kLead)) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(folder + "\\n")) << label->text().toStdString();

    // Both ends stay in view, the middle gives way, and no line falls outside the label.
    const QStringList lines = label->displayed_lines();
    const QString shown = lines.join(QString());
    EXPECT_TRUE(shown.startsWith(kLead)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(label->text().right(12))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(lines.size() * label->fontMetrics().height(), label->contentsRect().height() + 2) << lines.size();

    // The whole text is on hover, with the line end marked and the path's own backslash-n not.
    EXPECT_EQ(plain(label->toolTip()), label->text());
    EXPECT_EQ(label->toolTip().count(QStringLiteral("<span")), 1) << label->toolTip().toStdString();
    EXPECT_TRUE(label->toolTip().contains(QStringLiteral(">\\n</span>"))) << label->toolTip().toStdString();

    // Given room, the whole text shows and the hover text goes.
    label->resize(4000, label->height());
    EXPECT_EQ(label->displayed_lines().join(QString()), label->text());
    EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST_F(FailureDisplayTest, MessageFarLongerThanAnyPathStillShowsBothEnds)
{
    FailureMessageLabel label;
    label.resize(400, 60);
    label.show();
    const QString message = QStringLiteral("start") + QString(1000000, QLatin1Char('x')) + QStringLiteral("end\n");
    label.set_message(kLead, message);

    const QString shown = label.displayed_lines().join(QString());
    EXPECT_TRUE(shown.startsWith(kLead + "start")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("end\\n")) << shown.toStdString();
    EXPECT_LT(label.text().size(), 50000);
    EXPECT_TRUE(label.text().endsWith("end\\n"));
    EXPECT_TRUE(plain(label.toolTip()).startsWith(kLead + "start"));
}

} // namespace
