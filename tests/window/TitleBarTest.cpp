/*
 * Checks the title bar widget through its public fields, its signals and its mouse handling, all
 * under the one application that test_app makes. The construction and pop-up tests read back the
 * layout, sizes and style sheets the bar sets up. The button suites click or press each child
 * found by object name and count signals with QSignalSpy. The drag suite puts the bar at a known
 * global spot inside a frameless host and drives press, move and release by hand. The icon test
 * fixes configuration values with ConfigScope and shows that pictures load only when the
 * configured files exist.
 */
#include "WindowTestSupport.h"

#include "TestSupport.h"
#include "platform/WinPath.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// Expected style sheet of the minimise button, compared as exact text, so any change in spacing or
// order inside the bar's sheet fails the test.
const char* const kMinSheet = "QPushButton{border: none; border-radius:0px;}QPushButton{background-color:none;}"
                              "QPushButton:hover{background-color:#3F3F3F;}"
                              "QPushButton:pressed{background-color:#3F3F3F;}";
// Same as kMinSheet except for the hover and pressed colour, which is what tells the two buttons'
// sheets apart.
const char* const kCloseSheet = "QPushButton{border: none; border-radius:0px;}QPushButton{background-color:none;}"
                                "QPushButton:hover{background-color:#9D4646;}"
                                "QPushButton:pressed{background-color:#9D4646;}";

// Base fixture for every title bar suite here, including the parameterised and drag fixtures that
// derive from it.
class TitleBarTest : public ::testing::Test
{
protected:
    // Before any member widget of a derived fixture comes into being.
    TitleBarTest() { test_app(); }
};

TEST_F(TitleBarTest, ConstructionBuildsNormalLook)
{
    QWidget container;
    // Parenting to a plain container shows the bar builds its normal look without a host window or
    // layout around it.
    TitleBar bar(&container);

    EXPECT_TRUE(bar.testAttribute(Qt::WA_StyledBackground));
    EXPECT_TRUE(bar.autoFillBackground());
    EXPECT_EQ(bar.palette().color(QPalette::Window), QColor(240, 240, 240));
    EXPECT_TRUE(bar.window_min);
    EXPECT_FALSE(bar.mPos.has_value());
    EXPECT_EQ(bar.iconSize, 40);
    EXPECT_EQ(bar.minimumHeight(), 30);
    EXPECT_EQ(bar.maximumHeight(), 30);

    // The bar's public field named layout must be the very layout Qt installed on the widget, or
    // the item checks below would test a detached object.
    ASSERT_EQ(static_cast<QWidget&>(bar).layout(), bar.layout);
    EXPECT_EQ(bar.layout->spacing(), 0);
    EXPECT_EQ(bar.layout->contentsMargins(), QMargins(6, 0, 0, 0));
    // Left to right: icon button, title, stretch, minimise, close.
    ASSERT_EQ(bar.layout->count(), 5);
    EXPECT_EQ(bar.layout->itemAt(0)->widget(), bar.icon);
    EXPECT_EQ(bar.layout->itemAt(1)->widget(), bar.titleLabel);
    EXPECT_EQ(bar.layout->itemAt(2)->spacerItem(), bar.title_spacer);
    EXPECT_EQ(bar.layout->itemAt(3)->widget(), bar.min_button);
    EXPECT_EQ(bar.layout->itemAt(4)->widget(), bar.close_button);
    EXPECT_EQ(bar.title_spacer->sizeHint(), QSize(20, 20));
    EXPECT_EQ(bar.title_spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(bar.title_spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);

    EXPECT_EQ(bar.icon->objectName(), "tail");
    EXPECT_TRUE(bar.icon->text().isEmpty());
    EXPECT_EQ(bar.icon->styleSheet(), "background-color:transparent;");

    EXPECT_EQ(bar.titleLabel->text(), "VANTORA");
    EXPECT_EQ(bar.titleLabel->margin(), 5);
    EXPECT_EQ(bar.titleLabel->minimumSize(), QSize(85, 30));
    EXPECT_EQ(bar.titleLabel->maximumSize(), QSize(85, 30));
    EXPECT_EQ(bar.titleLabel->styleSheet(),
              QString::fromUtf8(
                  "QLabel{background-color: transparent; color:rgba(255,255,255,0.50); font:14px '微软雅黑';}"));

    EXPECT_EQ(bar.min_button->objectName(), "buttonMin");
    EXPECT_EQ(bar.min_button->minimumSize(), QSize(30, 30));
    EXPECT_EQ(bar.min_button->maximumSize(), QSize(30, 30));
    EXPECT_EQ(bar.min_button->iconSize(), QSize(12, 1));
    EXPECT_EQ(bar.min_button->styleSheet(), kMinSheet);

    EXPECT_EQ(bar.close_button->objectName(), "buttonClose");
    EXPECT_EQ(bar.close_button->minimumSize(), QSize(30, 30));
    EXPECT_EQ(bar.close_button->maximumSize(), QSize(30, 30));
    EXPECT_EQ(bar.close_button->iconSize(), QSize(10, 10));
    EXPECT_EQ(bar.close_button->styleSheet(), kCloseSheet);
}

// The bar sits in a real layout with margins and a sized container, so the height set after the
// pop-up look is what the layout actually gives it once shown.
TEST_F(TitleBarTest, PopUpLookThenHeight30)
{
    QWidget container;
    auto* box = new QVBoxLayout(&container);
    box->setContentsMargins(5, 0, 0, 0);
    auto* bar = new TitleBar(&container);
    box->addWidget(bar);
    container.resize(600, 60);

    // The argument is expected to leave no trace: the label ends up hidden and empty.
    bar->pop_up_page_title("ignored");
    // The pop-up look raises the height cap to 39, so the later setHeight(30) must override it for
    // the shown height to be 30.
    EXPECT_EQ(bar->maximumHeight(), 39);
    bar->setHeight(30);
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));

    EXPECT_EQ(bar->height(), 30);
    EXPECT_TRUE(bar->titleLabel->isHidden());
    EXPECT_TRUE(bar->titleLabel->text().isEmpty());
    EXPECT_EQ(bar->titleLabel->maximumHeight(), 23);
    EXPECT_EQ(bar->titleLabel->styleSheet(),
              QString::fromUtf8("QLabel{background-color: transparent; color:#CACACA; font:12px '微软雅黑';}"));
    EXPECT_EQ(bar->styleSheet(), "QWidget{background-color:transparent;}");
    EXPECT_EQ(bar->layout->contentsMargins(), QMargins(0, 0, 0, 0));

    EXPECT_EQ(bar->icon->minimumSize(), QSize(105, 31));
    EXPECT_EQ(bar->icon->maximumSize(), QSize(105, 31));
    EXPECT_EQ(bar->icon->iconSize(), QSize(100, 25));
    EXPECT_TRUE(bar->icon->text().isEmpty());
    EXPECT_EQ(bar->icon->styleSheet(),
              QString::fromUtf8("QPushButton{color: #207860;/*边框*/border-width: 0px;border-style: solid;"
                                "border-color: #207860;border-radius: 0px;background-color:transparent;"
                                "font:75 10px '微软雅黑';}"));
    EXPECT_EQ(bar->close_button->size(), QSize(30, 30));
    EXPECT_EQ(bar->min_button->styleSheet(), kMinSheet);
    EXPECT_TRUE(bar->min_button->isVisible());
}

// showMaximized works as a toggle on window_min: the first call clears it and emits
// windowMaximumed once, the second sets it again and emits windowNormaled once.
TEST_F(TitleBarTest, ShowMaximizedTogglesAndReports)
{
    TitleBar bar;
    QSignalSpy maximised(&bar, &TitleBar::windowMaximumed);
    QSignalSpy normaled(&bar, &TitleBar::windowNormaled);
    bar.showMaximized();
    EXPECT_FALSE(bar.window_min);
    EXPECT_EQ(maximised.count(), 1);
    EXPECT_EQ(normaled.count(), 0);
    bar.showMaximized();
    EXPECT_TRUE(bar.window_min);
    EXPECT_EQ(maximised.count(), 1);
    EXPECT_EQ(normaled.count(), 1);
    // The bar was never shown, so the toggle only reports through signals and never shows or
    // resizes the bar itself.
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(TitleBarTest, SettersChangeOnlyTheirTarget)
{
    TitleBar bar;
    bar.setTitle("Setup");
    EXPECT_EQ(bar.titleLabel->text(), "Setup");
    bar.setIconSize(16);
    EXPECT_EQ(bar.iconSize, 16);
    // The stored iconSize only records the value; 16 here does not reach the button.
    EXPECT_EQ(bar.icon->iconSize(), QSize(16, 16)); // the button's own default, untouched
}

// --- the two buttons --------------------------------------------------------------------------------

struct ButtonCase {
    // Row label, used by PrintTo and by the instantiation's name generator for the test name.
    const char* name;
    const char* object_name;
    // Signal that one click on this button must emit exactly once.
    void (TitleBar::*signal)();
    // The other button's signal, which must stay silent, so a click wired to both signals fails.
    void (TitleBar::*other)();
};

// Lets gtest print a row by its name instead of dumping the member pointers' bytes.
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.name;
}

class TitleBarButtonTest : public TitleBarTest, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(TitleBarButtonTest, OneClickOneSignal)
{
    const ButtonCase& c = GetParam();
    TitleBar bar;
    // The bar has to be shown and exposed for QTest::mouseClick to be delivered as a real click.
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    auto* button = bar.findChild<QPushButton*>(c.object_name);
    ASSERT_NE(button, nullptr);
    QSignalSpy spy(&bar, c.signal);
    QSignalSpy other(&bar, c.other);
    QSignalSpy moved(&bar, &TitleBar::windowMoved);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    // The signal is checked to carry no arguments.
    EXPECT_TRUE(spy.value(0).isEmpty());
    EXPECT_EQ(other.count(), 0);
    // A click on a button must not start a drag of the bar.
    EXPECT_EQ(moved.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, TitleBarButtonTest,
    ::testing::Values(ButtonCase{ "minimise", "buttonMin", &TitleBar::windowMinimumed, &TitleBar::windowClosed },
                      ButtonCase{ "close", "buttonClose", &TitleBar::windowClosed, &TitleBar::windowMinimumed }),
    [](const auto& row) { return std::string(row.param.name); });

// --- dragging -----------------------------------------------------------------------------------------

/// A title bar at a known place in a shown host window, so that global positions are predictable. As in
/// the installer's windows, the bar sits in a container inside the window's ring, neither of them at its
/// parent's origin: a drag formula that leaves out either offset reports the wrong corner.
class TitleBarDragTest : public TitleBarTest
{
protected:
    void SetUp() override
    {
        // Frameless so the window's global position is exactly its set geometry, with no system
        // frame added to the offsets checked below.
        host.setWindowFlags(Qt::FramelessWindowHint);
        host.setGeometry(100, 80, 600, 200);
        auto* container = new QWidget(&host);
        container->setGeometry(5, 6, 590, 188);
        bar = new TitleBar(container);
        bar->setGeometry(7, 3, 500, 30);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Global origin of the bar is the sum of the three offsets: 100+5+7 = 112 and 80+6+3 = 89.
        ASSERT_EQ(bar->mapToGlobal(QPoint(0, 0)), QPoint(112, 89));
    }

    /// A move of the pointer to a global position with the given buttons held.
    void move_to_global(QPoint global, Qt::MouseButtons buttons)
    {
        // The event carries both local and global positions, so the local one is derived from the
        // global one to keep them consistent.
        const QPoint local = bar->mapFromGlobal(global);
        // Button is NoButton because a move changes no button; the held set is passed separately
        // in buttons.
        QMouseEvent event(QEvent::MouseMove, local, local, global, Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }

    ProbeWindow host;
    TitleBar* bar = nullptr;
};

TEST_F(TitleBarDragTest, LeftDragReportsNewTopLeft)
{
    QSignalSpy moved(bar, &TitleBar::windowMoved);
    // The press stores its local point, which the drag subtracts from each later global position.
    press_left(bar, QPoint(10, 8));
    ASSERT_EQ(bar->mPos, QPoint(10, 8));
    move_to_global(QPoint(500, 300), Qt::LeftButton);
    ASSERT_EQ(moved.count(), 1);
    // Reported point is the global pointer minus the press point: 500−10 = 490 and 300−8 = 292.
    EXPECT_EQ(moved.at(0).at(0).toPoint(), QPoint(490, 292));

    // A release at a point outside the bar still ends the drag.
    release_left(bar, QPoint(400, 220));
    EXPECT_FALSE(bar->mPos.has_value());
    move_to_global(QPoint(520, 310), Qt::LeftButton);
    EXPECT_EQ(moved.count(), 1);
}

TEST_F(TitleBarDragTest, OnlyTheLeftButtonAloneDrags)
{
    QSignalSpy moved(bar, &TitleBar::windowMoved);
    // A right-button press must not arm a drag, so a following left-held move reports nothing.
    send_mouse(bar, QEvent::MouseButtonPress, QPoint(10, 8), Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(bar->mPos.has_value());
    move_to_global(QPoint(500, 300), Qt::LeftButton);
    EXPECT_EQ(moved.count(), 0);

    press_left(bar, QPoint(10, 8));
    // A second button pressed during a left drag leaves mPos as it was but stops moves from being
    // reported while both are held.
    send_mouse(bar, QEvent::MouseButtonPress, QPoint(40, 20), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(bar->mPos, QPoint(10, 8));
    move_to_global(QPoint(500, 300), Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(moved.count(), 0);

    // Releasing either button ends the drag.
    send_mouse(bar, QEvent::MouseButtonRelease, QPoint(40, 20), Qt::RightButton, Qt::LeftButton);
    EXPECT_FALSE(bar->mPos.has_value());
    move_to_global(QPoint(500, 300), Qt::LeftButton);
    EXPECT_EQ(moved.count(), 0);
}

TEST_F(TitleBarDragTest, DragEventsStayWithTheBar)
{
    // The host is a frameless window: a press that travelled on would arm its resize handling.
    EXPECT_TRUE(send_mouse(bar, QEvent::MouseButtonPress, QPoint(200, 8), Qt::LeftButton, Qt::LeftButton));
    // send_mouse returns whether the bar accepted the event; accepted events and the host's
    // still-clear _pressed and Direction show nothing was passed on to the window.
    EXPECT_FALSE(host._pressed);
    EXPECT_TRUE(send_mouse(bar, QEvent::MouseMove, QPoint(3, 8), Qt::NoButton, Qt::LeftButton));
    EXPECT_FALSE(host.Direction.has_value());
    EXPECT_TRUE(send_mouse(bar, QEvent::MouseButtonRelease, QPoint(3, 8), Qt::LeftButton, Qt::NoButton));
}

TEST_F(TitleBarDragTest, EnteringTheBarRestoresArrow)
{
    // The host's resize handling may leave a sizing cursor on the bar; entering the bar must reset
    // it.
    bar->setCursor(Qt::SizeHorCursor);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(105, 85));
    QApplication::sendEvent(bar, &enter);
    EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
}

class TitleBarButtonPressTest : public TitleBarDragTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(TitleBarButtonPressTest, PressOnButtonStartsNoDrag)
{
    // The pop-up look gives the icon button a fixed 105 by 31 size, so the press at (5,5) and the
    // move to (15,10) fall inside each button tried.
    bar->pop_up_page_title();
    QApplication::processEvents();
    auto* button = bar->findChild<QPushButton*>(GetParam());
    ASSERT_NE(button, nullptr);
    QSignalSpy moved(bar, &TitleBar::windowMoved);

    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A press taken by a child button never reaches the bar's handler, so no drag point is stored.
    EXPECT_FALSE(bar->mPos.has_value());
    QTest::mouseMove(button, QPoint(15, 10));
    move_to_global(QPoint(500, 300), Qt::LeftButton);
    EXPECT_EQ(moved.count(), 0);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(15, 10));
}

INSTANTIATE_TEST_SUITE_P(Buttons, TitleBarButtonPressTest, ::testing::Values("tail", "buttonMin", "buttonClose"),
                         [](const auto& row) { return std::string(row.param); });

// --- pictures from the interface-file folder ------------------------------------------------------------

TEST(TitleBarIcons, ComeFromConfiguredFilesAndMissingOnesAreSilent)
{
    // Needs no fixture, so it makes the application itself before any widget exists.
    test_app();
    TempDir dir;
    ConfigInputs inputs;
    inputs.appdata = dir.path();
    // Every path counts as a folder and full_path returns its input, so the configured picture
    // paths come out as plain paths under the temporary folder.
    inputs.is_folder = [](const std::string&) { return true; };
    inputs.login_name = [] { return std::string("tester"); };
    inputs.full_path = [](const std::string& p) { return p; };
    inputs.executable_folder = dir.path();
    const InstallConfig values = make_config(inputs);

    {
        // The scope puts empty configuration values back at its end, before the second half fixes
        // them again.
        ConfigScope scope(values);
        TitleBar bar;
        ProbeWindow window;
        // No picture files exist yet: each icon stays null and construction goes on without error.
        EXPECT_TRUE(bar.min_button->icon().isNull());
        EXPECT_TRUE(bar.close_button->icon().isNull());
        EXPECT_TRUE(window.windowIcon().isNull());
    }

    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    for (const std::string& file : { values.login_min_icon, values.login_close_icon, values.logo_icon }) {
        // Strips the folder and its separator to get the path relative to dir, writing an empty
        // file there before the picture overwrites it.
        dir.write(file.substr(dir.path().size() + 1), "");
        ASSERT_TRUE(picture.save(QString::fromStdString(file), "PNG"));
    }
    ConfigScope scope(values);
    TitleBar bar;
    ProbeWindow window;
    EXPECT_FALSE(bar.min_button->icon().isNull());
    EXPECT_FALSE(bar.close_button->icon().isNull());
    EXPECT_FALSE(window.windowIcon().isNull());

    // Path text reaches the bar in Windows form, as everywhere else in the installer.
    bar.setIcon(QString::fromStdString(winpath::to_backslashes(values.logo_icon)), 20, 10);
    EXPECT_FALSE(bar.icon->icon().pixmap(QSize(20, 10)).isNull());
    EXPECT_EQ(bar.icon->iconSize(), QSize(20, 10));
}

} // namespace
