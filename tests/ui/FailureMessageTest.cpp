// The failure line of the progress page: every character of the message can be read, however long it is and
// whatever it holds.
#include "UiTestEnvironment.h"

#include "FailureMessageLabelTestApi.h"
#include "installer/ControlSpelling.h"
#include "installer_ui/FailureMessageLabel.h"
#include "installer_ui/VantoraInstall.h"
#include "installer_ui/VantoraInstallFrameLessWindow.h"
#include "window/TitleBar.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace
{

const QString kLead = QString::fromUtf8("安装失败：");

/// A folder path of about `length` characters.
QString long_path(int length)
{
    QString path = QStringLiteral("D:\\payload");
    for (int i = 0; path.size() < length; ++i) {
        path += QStringLiteral("\\unpacked-folder-%1").arg(i);
    }
    return path;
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
    EXPECT_EQ(drawn(label).displayed_lines().join(QString()), kLead + GetParam().shown);
    // The console writes the same.
    EXPECT_EQ(GetParam().shown.toStdString(), spelling::printable(GetParam().message.toStdString()));
    EXPECT_TRUE(drawn(label).hover_text().isEmpty());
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
    // As the file holds it: CR LF, not the LF that text-mode reading would make of it.
    EXPECT_TRUE(label->text().contains(folder + "\\r\\n\"")) << label->text().toStdString();

    // Both ends stay in view, the middle gives way, and no line falls outside the label.
    const QStringList lines = drawn(*label).displayed_lines();
    const QString shown = lines.join(QString());
    EXPECT_TRUE(shown.startsWith(kLead)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(label->text().right(12))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(lines.size() * label->fontMetrics().height(), label->contentsRect().height() + 2) << lines.size();

    // The whole text is on hover, with the line end marked and the path's own backslash-n not.
    EXPECT_EQ(drawn(*label).hover_text(), label->text());
    EXPECT_EQ(drawn(*label).spelt_parts(), (QStringList{ "\\r", "\\n" }));

    // Given room, the whole text shows and the hover text goes.
    label->resize(4000, label->height());
    EXPECT_EQ(drawn(*label).displayed_lines().join(QString()), label->text());
    EXPECT_TRUE(drawn(*label).hover_text().isEmpty());
}

TEST_F(FailureDisplayTest, MessageFarLongerThanAnyPathStillShowsBothEnds)
{
    FailureMessageLabel label;
    label.resize(400, 60);
    label.show();
    const QString message = QStringLiteral("start") + QString(1000000, QLatin1Char('x')) + QStringLiteral("end\n");
    label.set_message(kLead, message);

    const QString shown = drawn(label).displayed_lines().join(QString());
    EXPECT_TRUE(shown.startsWith(kLead + "start")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("end\\n")) << shown.toStdString();
    EXPECT_LT(label.text().size(), 50000);
    EXPECT_TRUE(label.text().endsWith("end\\n"));
    EXPECT_TRUE(drawn(label).hover_text().startsWith(kLead + "start"));
}

struct ShorteningCase {
    const char* name;
    QString message;
    /// What the shortened line must begin with after the lead, and end with.
    QString start;
    QString end;
};

void PrintTo(const ShorteningCase& row, std::ostream* os)
{
    *os << row.name;
}

class FailureShorteningTest : public UiTest, public ::testing::WithParamInterface<ShorteningCase>
{
};

TEST_P(FailureShorteningTest, ALongPathGivesWayAndTheWordsAroundItStay)
{
    auto install = make_install();
    install->show();
    // No pointer file: the install fails at once, and the page's own failure line shows.
    QTest::mouseClick(install->login_login_pushButton, Qt::LeftButton);
    FailureMessageLabel* label = shown_failure_line(install.get());
    ASSERT_NE(label, nullptr);
    label->set_message(kLead, GetParam().message);

    const QString shown = drawn(*label).displayed_lines().join(QString());
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(kLead + GetParam().start)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(GetParam().end)) << shown.toStdString();
}

const QString kBusy
    = QStringLiteral("what it is cannot be told: The process cannot access the file because it is being "
                     "used by another process.");

INSTANTIATE_TEST_SUITE_P(
    Messages, FailureShorteningTest,
    ::testing::Values(
        ShorteningCase{ "CauseAfterAPath", "cannot read the payload folder \"" + long_path(5000) + "\": " + kBusy,
                        "cannot read the payload folder \"D:\\payload", "\": " + kBusy },
        ShorteningCase{ "CauseAfterAShorterPath", "cannot read the payload folder \"" + long_path(300) + "\": " + kBusy,
                        "cannot read the payload folder \"D:\\payload", "\": " + kBusy },
        ShorteningCase{ "PathAtTheEnd", "the payload folder does not exist: \"" + long_path(2000) + "\\data\"",
                        "the payload folder does not exist: \"D:\\payload\\unpacked-folder-0", "\\data\"" },
        ShorteningCase{ "TheLongerOfTwoPaths",
                        "refusing to replace the target folder \"C:\\Users\\u\\AppData\\Roaming\\Vantora\\VtClient\": "
                        "it holds the payload folder \""
                            + long_path(3000) + "\"",
                        "refusing to replace the target folder \"C:\\Users\\u\\AppData\\Roaming\\Vantora\\VtClient\": "
                        "it holds the payload folder \"D:\\payload",
                        "\"" },
        // The path that gives way is the longer one, wherever it stands; the shorter keeps its place whole.
        ShorteningCase{ "TheLongerOfTwoPathsFirst",
                        "the payload folder \"" + long_path(3000)
                            + "\" is reached through the target folder "
                              "\"C:\\Users\\u\\AppData\\Roaming\\Vantora\\VtClient\", which is removed before the copy",
                        "the payload folder \"D:\\payload",
                        "\" is reached through the target folder "
                        "\"C:\\Users\\u\\AppData\\Roaming\\Vantora\\VtClient\", which is removed before the copy" }),
    [](const auto& info) { return std::string(info.param.name); });

struct HoverCase {
    const char* name;
    int message_length;
    /// Where the window's top edge is: 0 centred, -1 at the screen's top, 1 at its bottom.
    int window_place;
};

void PrintTo(const HoverCase& row, std::ostream* os)
{
    *os << row.name;
}

class FailureHoverTest : public UiTest, public ::testing::WithParamInterface<HoverCase>
{
};

TEST_P(FailureHoverTest, WholeTextIsReadableOnTheScreenAndLeavesTheTitleBarFree)
{
    VantoraInstallFrameLessWindow window;
    VantoraInstall* page = window.install_window;
    confine(*page);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int top = GetParam().window_place < 0 ? screen.top()
        : GetParam().window_place > 0           ? screen.bottom() + 1 - window.height()
                                                : screen.center().y() - window.height() / 2;
    window.move(screen.center().x() - window.width() / 2, top);
    window.show();
    QTest::mouseClick(page->login_login_pushButton, Qt::LeftButton);
    FailureMessageLabel* label = shown_failure_line(page);
    ASSERT_NE(label, nullptr);
    const QString cause = QStringLiteral("Permission denied");
    const QString message = "cannot read the payload folder \"" + long_path(GetParam().message_length) + "\": " + cause;
    label->set_message(kLead, message);
    ASSERT_FALSE(drawn(*label).hover_text().isEmpty()) << "the line shows the whole message";

    const QPoint at = label->rect().center();
    QHelpEvent rest(QEvent::ToolTip, at, label->mapToGlobal(at));
    QApplication::sendEvent(label, &rest);
    QWidget* hover = drawn(*label).hover_window();
    ASSERT_NE(hover, nullptr);
    ASSERT_TRUE(hover->isVisible());

    // On the screen, off the line it explains and off the title bar, whose close button takes the next click.
    const QRect place = hover->geometry();
    const auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    EXPECT_TRUE(screen.contains(place)) << place.x() << "," << place.y() << " " << place.width() << "x"
                                        << place.height();
    EXPECT_FALSE(place.intersects(global(page->groupBox)));
    EXPECT_FALSE(place.intersects(global(window.titleBar->close_button)));
    EXPECT_FALSE(place.intersects(global(label)));

    // The whole text where the screen has room for it; else both ends around an ellipsis, the cause kept.
    const QString shown = drawn(*label).hover_lines().join(QString());
    if (GetParam().message_length < 1000) {
        EXPECT_EQ(shown, drawn(*label).hover_text());
    } else {
        EXPECT_TRUE(shown.startsWith(kLead + "cannot read the payload folder \"D:\\payload")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026)));
        EXPECT_TRUE(shown.endsWith("\": " + cause)) << shown.toStdString();
    }

    // Drawn opaque, text on a ground of another brightness, not one colour.
    const QImage look = hover->grab().toImage();
    ASSERT_FALSE(look.isNull());
    QMap<QRgb, int> colours;
    bool opaque = true;
    for (int y = 0; y < look.height(); ++y) {
        for (int x = 0; x < look.width(); ++x) {
            const QColor pixel = look.pixelColor(x, y);
            opaque = opaque && pixel.alpha() == 255;
            ++colours[pixel.rgb()];
        }
    }
    EXPECT_TRUE(opaque);
    const QRgb ground
        = std::max_element(colours.constKeyValueBegin(), colours.constKeyValueEnd(), [](const auto& a, const auto& b) {
              return a.second < b.second;
          })->first;
    int contrasting = 0;
    for (auto it = colours.constKeyValueBegin(); it != colours.constKeyValueEnd(); ++it) {
        if (std::abs(qGray((*it).first) - qGray(ground)) > 128) {
            contrasting += (*it).second;
        }
    }
    EXPECT_GT(contrasting, look.width() * look.height() / 100) << "too little text on the ground";

    // The pointer leaving the line takes the text away.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    EXPECT_FALSE(hover->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Messages, FailureHoverTest,
                         ::testing::Values(HoverCase{ "ShortMessage", 300, 0 },
                                           HoverCase{ "FiveThousandCharacters", 5000, 0 },
                                           HoverCase{ "FiveThousandCharactersWindowAtTheTop", 5000, -1 },
                                           HoverCase{ "FiveThousandCharactersWindowAtTheBottom", 5000, 1 }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
