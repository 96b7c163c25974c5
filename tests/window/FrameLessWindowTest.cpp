/*
 * Checks the frameless window base through ProbeWindow, reading its members directly: the
 * construction defaults, the single content widget, the painted ring, title-bar settings, maximise
 * and restore, and mouse handling. Moves without the left drag classify the pointer into a resize
 * zone (Direction) and set the matching cursor. A left press in a zone records _pressed and the
 * anchor _mpos; later left moves shift or resize the window by the offset, and a release clears
 * both. While maximised or full screen, no zone is set and nothing resizes. test_app() runs in the
 * fixture constructor before any window is built.
 */
#include "WindowTestSupport.h"

#include "TestSupport.h"

#include <QEnterEvent>
#include <QImage>
#include <QLayout>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{

// Expected geometries below are this origin plus each case's shift.
const QPoint kOrigin(200, 150);

QMargins margins_of(QWidget& w)
{
    return w.layout()->contentsMargins();
}

/// Counts the enter events that reach it.
class EnterCounter : public QWidget
{
public:
    int enters = 0;

protected:
    // The base handler still runs, so counting does not change how the event is handled.
    void enterEvent(QEvent* event) override
    {
        ++enters;
        QWidget::enterEvent(event);
    }
};

void send_enter(QWidget* w)
{
    // Local and window positions are (10,10); the screen position is mapped from the widget.
    QEnterEvent event(QPointF(10, 10), QPointF(10, 10), QPointF(w->mapToGlobal(QPoint(10, 10))));
    QApplication::sendEvent(w, &event);
}

class FrameLessWindowTest : public ::testing::Test
{
protected:
    // Before any member widget of a derived fixture comes into being.
    FrameLessWindowTest() { test_app(); }

    /// Shows a window of fixed size at a known place, as both installer windows are.
    void show_fixed(ProbeWindow& w, QSize size)
    {
        w.setFixedSize(size);
        w.move(kOrigin);
        w.show();
        // Waits until the window is really on screen, so geometry reflects what the window system
        // applied.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_EQ(w.geometry(), QRect(kOrigin, size));
    }
};

TEST_F(FrameLessWindowTest, ConstructionMakesTranslucentFramelessShell)
{
    ProbeWindow w;
    EXPECT_TRUE(w.isWindow());
    // Masking out the window-type bits leaves only the hint flags, which must be exactly
    // FramelessWindowHint.
    EXPECT_EQ(w.windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint);
    EXPECT_TRUE(w.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(w.hasMouseTracking());
    auto* box = qobject_cast<QVBoxLayout*>(w.layout());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->spacing(), 0);
    EXPECT_EQ(box->contentsMargins(), QMargins(5, 5, 5, 5));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Vantora渲染农场"));
    EXPECT_EQ(w.styleSheet(), "background-color:transparent;");
    EXPECT_FALSE(w._pressed);
    EXPECT_FALSE(w.Direction.has_value());
    EXPECT_EQ(w._widget, nullptr);
    EXPECT_EQ(w.titleBar, nullptr);
}

TEST_F(FrameLessWindowTest, OnlyTheFirstWidgetBecomesContent)
{
    ProbeWindow w;
    auto* first = new EnterCounter;
    EnterCounter second;
    const QColor default_window_colour = second.palette().color(QPalette::Window);
    // Null is ignored, the first widget is taken, and the second is refused because content
    // already exists.
    w.setWidget(nullptr);
    w.setWidget(first);
    w.setWidget(&second);

    EXPECT_EQ(w._widget, first);
    EXPECT_EQ(w.layout()->count(), 1);
    EXPECT_EQ(w.layout()->indexOf(first), 0);
    EXPECT_EQ(w.layout()->indexOf(&second), -1);
    EXPECT_EQ(first->parentWidget(), &w);
    EXPECT_EQ(second.parentWidget(), nullptr);

    // Content paints its own opaque (240,240,240) background over the transparent shell; the
    // refused widget keeps its default.
    EXPECT_TRUE(first->autoFillBackground());
    EXPECT_EQ(first->palette().color(QPalette::Window), QColor(240, 240, 240));
    EXPECT_FALSE(second.autoFillBackground());
    EXPECT_EQ(second.palette().color(QPalette::Window), default_window_colour);

    // Only the first is watched: entering the second leaves the resize cursor alone.
    w.setCursor(Qt::SizeHorCursor);
    send_enter(&second);
    EXPECT_EQ(w.cursor().shape(), Qt::SizeHorCursor);
    send_enter(first);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FrameLessWindowTest, EnteringContentRestoresArrowAndStillReachesContent)
{
    ProbeWindow w;
    auto* content = new EnterCounter;
    w.setWidget(content);
    show_fixed(w, QSize(416, 195));

    // x = 2 lies in the 5-pixel left band, so the Left zone and a horizontal resize cursor are
    // set.
    hover(&w, QPoint(2, 100));
    ASSERT_EQ(w.cursor().shape(), Qt::SizeHorCursor);
    // Moving inward past the ring changes nothing by itself; only the content's enter does.
    hover(&w, QPoint(8, 100));
    EXPECT_EQ(w.cursor().shape(), Qt::SizeHorCursor);
    send_enter(content);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(content->enters, 1);
}

TEST_F(FrameLessWindowTest, PaintsAlmostInvisibleRingOnly)
{
    ProbeWindow w;
    w.setFixedSize(610, 338);
    QImage image(610, 338, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image);

    int wrong = 0;
    std::optional<QPoint> first_wrong;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The ring is 5 pixels wide: 610 - 5 = 605 and 338 - 5 = 333 are its first right
            // column and bottom row.
            const bool ring = x < 5 || y < 5 || x >= 605 || y >= 333;
            // Ring pixels must have alpha exactly 1 of 255, and everything inside 0, since there
            // is no content.
            if (qAlpha(image.pixel(x, y)) != (ring ? 1 : 0)) {
                ++wrong;
                if (!first_wrong) {
                    first_wrong = QPoint(x, y);
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first_wrong.value_or(QPoint()).x() << ","
                        << first_wrong.value_or(QPoint()).y();
}

TEST_F(FrameLessWindowTest, TitleBarSettingsNeedATitleBar)
{
    ProbeWindow w;
    // With no title bar these calls must change nothing and not fail.
    w.setTitleBarHeight(30);
    w.setIconSize(16);

    QWidget container;
    w.titleBar = new TitleBar(&container);
    w.setTitleBarHeight(44);
    w.setIconSize(16);
    EXPECT_EQ(w.titleBar->minimumHeight(), 44);
    EXPECT_EQ(w.titleBar->maximumHeight(), 44);
    EXPECT_EQ(w.titleBar->iconSize, 16);
    // With no argument the height returns to 30.
    w.setTitleBarHeight();
    EXPECT_EQ(w.titleBar->maximumHeight(), 30);
}

TEST_F(FrameLessWindowTest, MaximisingDropsRingAndRestoringBringsItBack)
{
    ProbeWindow w;
    w.setGeometry(QRect(kOrigin, QSize(300, 200)));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The frame rectangle before maximising is what the window saves as main_window_x, y, width
    // and height.
    const QRect before = w.frameGeometry();

    w.showMaximized();
    EXPECT_EQ(margins_of(w), QMargins(0, 0, 0, 0));
    EXPECT_EQ(QRect(w.main_window_x, w.main_window_y, w.main_window_width, w.main_window_height), before);
    // Maximised means the screen's available area, not its full area.
    EXPECT_EQ(w.geometry(), QGuiApplication::primaryScreen()->availableGeometry());

    // show_window_normal puts back the saved rectangle and the 5-pixel margins.
    w.show_window_normal();
    EXPECT_EQ(w.geometry(), before);
    EXPECT_EQ(margins_of(w), QMargins(5, 5, 5, 5));

    // Qt's own showNormal must restore the margins too.
    w.showMaximized();
    w.showNormal();
    EXPECT_FALSE(w.isMaximized());
    EXPECT_EQ(margins_of(w), QMargins(5, 5, 5, 5));
}

TEST_F(FrameLessWindowTest, RestoringWithNothingSavedKeepsGeometry)
{
    ProbeWindow w;
    w.setGeometry(QRect(kOrigin, QSize(300, 200)));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // With nothing saved, geometry is kept as it was.
    w.show_window_normal();
    EXPECT_EQ(w.geometry(), QRect(kOrigin, QSize(300, 200)));
    EXPECT_EQ(margins_of(w), QMargins(5, 5, 5, 5));
}

// --- hover zones of a 416 x 195 window: wm = 411, hm = 190 ------------------------------------------

struct ZoneCase {
    const char* name;
    QPoint pos;
    // A value gives the zone expected at pos.
    std::optional<int> direction; ///< none: the previous zone and cursor stay
};

void PrintTo(const ZoneCase& c, std::ostream* os)
{
    *os << c.name;
}

// Top, Bottom and any other value fall to the vertical cursor.
Qt::CursorShape cursor_of(int direction)
{
    switch (direction) {
    case LeftTop:
    case RightBottom:
        return Qt::SizeFDiagCursor;
    case RightTop:
    case LeftBottom:
        return Qt::SizeBDiagCursor;
    case Left:
    case Right:
        return Qt::SizeHorCursor;
    default:
        return Qt::SizeVerCursor;
    }
}

class HoverZoneTest : public FrameLessWindowTest, public ::testing::WithParamInterface<ZoneCase>
{
};

TEST_P(HoverZoneTest, ClassifiesPointer)
{
    const ZoneCase& c = GetParam();
    ProbeWindow w;
    show_fixed(w, QSize(416, 195));

    // Start from a zone other than the expected one, so that "nothing changes" is visible.
    const bool expect_left_top = c.direction == LeftTop;
    // Starts from LeftTop at (5,5), or from Bottom at (100,190) when LeftTop itself is expected.
    hover(&w, expect_left_top ? QPoint(100, 190) : QPoint(5, 5));
    const int before = expect_left_top ? Bottom : LeftTop;
    ASSERT_EQ(w.Direction, before);

    hover(&w, c.pos);
    // With no expected zone, the starting zone and its cursor must survive the move.
    const int expected = c.direction.value_or(before);
    EXPECT_EQ(w.Direction, expected);
    EXPECT_EQ(w.cursor().shape(), cursor_of(expected));
    EXPECT_FALSE(w._pressed);
}

// Bands include 0 to 5 and 411 to 416 across, 0 to 5 and 190 to 195 down; (6,100) and (410,100)
// are inside. Outside the window, (-3,-3), (500,3) and (3,500) still classify, while straight-out
// points and (500,500) change nothing.
INSTANTIATE_TEST_SUITE_P(
    Window416x195, HoverZoneTest,
    ::testing::Values(
        ZoneCase{ "corner_left_top", { 5, 5 }, LeftTop }, ZoneCase{ "corner_right_top", { 411, 5 }, RightTop },
        ZoneCase{ "corner_left_bottom", { 5, 190 }, LeftBottom },
        ZoneCase{ "corner_right_bottom", { 411, 190 }, RightBottom },
        ZoneCase{ "corner_right_bottom_at_size", { 416, 195 }, RightBottom },
        ZoneCase{ "left_first_column", { 0, 100 }, Left }, ZoneCase{ "left_sixth_column", { 5, 100 }, Left },
        ZoneCase{ "inside_past_left_band", { 6, 100 }, std::nullopt },
        ZoneCase{ "inside_before_right_band", { 410, 100 }, std::nullopt },
        ZoneCase{ "right_band", { 411, 100 }, Right }, ZoneCase{ "right_one_past_last_column", { 416, 100 }, Right },
        ZoneCase{ "top_first_row", { 100, 0 }, Top }, ZoneCase{ "bottom_band", { 100, 190 }, Bottom },
        ZoneCase{ "bottom_one_past_last_row", { 100, 195 }, Bottom },
        ZoneCase{ "outside_left_top", { -3, -3 }, LeftTop }, ZoneCase{ "outside_right_top", { 500, 3 }, RightTop },
        ZoneCase{ "outside_left_bottom", { 3, 500 }, LeftBottom },
        ZoneCase{ "outside_left", { -3, 100 }, std::nullopt }, ZoneCase{ "outside_above", { 100, -3 }, std::nullopt },
        ZoneCase{ "outside_right", { 500, 100 }, std::nullopt },
        ZoneCase{ "outside_below", { 100, 500 }, std::nullopt },
        ZoneCase{ "outside_right_below", { 500, 500 }, std::nullopt }),
    [](const auto& row) { return std::string(row.param.name); });

// --- left-button drags from a zone ----------------------------------------------------------------

struct ResizeCase {
    const char* name;
    QSize size;
    std::optional<QSize> minimum; ///< none: the size is fixed, as in both installer windows
    QPoint start; ///< hovered, then pressed
    QPoint drag;
    // Added to kOrigin to give the expected origin after the drag.
    QPoint moved; ///< expected shift of the window's origin
    QSize final_size;
    // The _mpos value expected after the drag.
    QPoint anchor; ///< expected resize anchor afterwards
};

void PrintTo(const ResizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResizeDragTest : public FrameLessWindowTest, public ::testing::WithParamInterface<ResizeCase>
{
};

TEST_P(ResizeDragTest, MovesSidesByWholeOffsetOrNotAtAll)
{
    const ResizeCase& c = GetParam();
    ProbeWindow w;
    if (c.minimum) {
        w.setMinimumSize(*c.minimum);
        w.setGeometry(QRect(kOrigin, c.size));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_EQ(w.geometry(), QRect(kOrigin, c.size));
    } else {
        show_fixed(w, c.size);
    }

    hover(&w, c.start);
    ASSERT_TRUE(w.Direction.has_value());
    // The press has to follow a hover, so a zone is already set.
    press_left(&w, c.start);
    drag_left(&w, c.drag);

    EXPECT_EQ(w.geometry(), QRect(kOrigin + c.moved, c.final_size));
    EXPECT_EQ(w._mpos, c.anchor);
    EXPECT_TRUE(w._pressed);

    release_left(&w, c.drag);
    EXPECT_FALSE(w._pressed);
    // Release clears the zone too, so the next drag needs a new hover.
    EXPECT_FALSE(w.Direction.has_value());
}

const QSize kFixed(416, 195);

// Offsets are drag minus start: left from x 2 to -18 is -20, so the fixed window moves 20 left;
// +20 inward does nothing. Right from 413 to 433 moves nothing, but the anchor becomes 433.
INSTANTIATE_TEST_SUITE_P(
    FixedSize, ResizeDragTest,
    ::testing::Values(
        // Left or top dragged outward: the fixed size holds, so the whole window follows the pointer.
        ResizeCase{ "left_outward_moves_window", kFixed, {}, { 2, 100 }, { -18, 100 }, { -20, 0 }, kFixed, { 2, 100 } },
        ResizeCase{ "left_inward_does_nothing", kFixed, {}, { 2, 100 }, { 22, 100 }, { 0, 0 }, kFixed, { 2, 100 } },
        ResizeCase{ "top_outward_moves_window", kFixed, {}, { 100, 2 }, { 100, -18 }, { 0, -20 }, kFixed, { 100, 2 } },
        ResizeCase{ "top_inward_does_nothing", kFixed, {}, { 100, 2 }, { 100, 22 }, { 0, 0 }, kFixed, { 100, 2 } },
        // Right or bottom dragged outward: nothing visible, but the anchor follows the pointer.
        ResizeCase{
            "right_outward_anchor_follows", kFixed, {}, { 413, 100 }, { 433, 100 }, { 0, 0 }, kFixed, { 433, 100 } },
        ResizeCase{
            "right_inward_does_nothing", kFixed, {}, { 413, 100 }, { 393, 100 }, { 0, 0 }, kFixed, { 413, 100 } },
        ResizeCase{
            "bottom_outward_anchor_follows", kFixed, {}, { 100, 192 }, { 100, 212 }, { 0, 0 }, kFixed, { 100, 212 } },
        ResizeCase{
            "bottom_inward_does_nothing", kFixed, {}, { 100, 192 }, { 100, 172 }, { 0, 0 }, kFixed, { 100, 192 } },
        ResizeCase{
            "left_top_up_left_moves_both_ways", kFixed, {}, { 2, 2 }, { -8, -13 }, { -10, -15 }, kFixed, { 2, 2 } },
        ResizeCase{
            "left_top_up_right_moves_up_only", kFixed, {}, { 2, 2 }, { 12, -13 }, { 0, -15 }, kFixed, { 2, 2 } },
        ResizeCase{
            "left_top_right_down_keeps_geometry", kFixed, {}, { 2, 2 }, { 12, 17 }, { 0, 0 }, kFixed, { 2, 2 } },
        ResizeCase{ "right_bottom_outward_rebases_anchor",
                    kFixed,
                    {},
                    { 413, 192 },
                    { 423, 202 },
                    { 0, 0 },
                    kFixed,
                    { 423, 202 } },
        // Only one of the corner's two tests passes: the whole anchor follows the pointer all the same.
        ResizeCase{ "right_bottom_down_only_rebases_whole_anchor",
                    kFixed,
                    {},
                    { 413, 192 },
                    { 403, 202 },
                    { 0, 0 },
                    kFixed,
                    { 403, 202 } },
        ResizeCase{ "right_bottom_right_only_rebases_whole_anchor",
                    kFixed,
                    {},
                    { 413, 192 },
                    { 423, 182 },
                    { 0, 0 },
                    kFixed,
                    { 423, 182 } },
        ResizeCase{ "right_top_rebases_x_only", kFixed, {}, { 413, 2 }, { 423, -8 }, { 0, -10 }, kFixed, { 423, 2 } },
        ResizeCase{
            "left_bottom_rebases_y_only", kFixed, {}, { 2, 192 }, { -8, 202 }, { -10, 0 }, kFixed, { 2, 202 } }),
    [](const auto& row) { return std::string(row.param.name); });

// The left band from 2 to 52 would give width 150 - 50 = 100, the minimum, so it is refused; to 51
// gives 101 and moves 49. Right from 148 to 168 grows to 170; the top-left corner by (-10,-5)
// gives 160 x 85.
INSTANTIATE_TEST_SUITE_P(
    Resizable, ResizeDragTest,
    ::testing::Values(
        // Shrinking stops one pixel above the minimum: reaching the minimum itself is refused.
        ResizeCase{ "left_to_minimum_refused",
                    { 150, 80 },
                    QSize(100, 50),
                    { 2, 40 },
                    { 52, 40 },
                    { 0, 0 },
                    { 150, 80 },
                    { 2, 40 } },
        ResizeCase{ "left_to_one_above_minimum",
                    { 150, 80 },
                    QSize(100, 50),
                    { 2, 40 },
                    { 51, 40 },
                    { 49, 0 },
                    { 101, 80 },
                    { 2, 40 } },
        ResizeCase{
            "right_grows", { 150, 80 }, QSize(100, 50), { 148, 40 }, { 168, 40 }, { 0, 0 }, { 170, 80 }, { 168, 40 } },
        ResizeCase{
            "bottom_shrinks", { 150, 80 }, QSize(100, 50), { 40, 78 }, { 40, 68 }, { 0, 0 }, { 150, 70 }, { 40, 68 } },
        ResizeCase{ "top_left_corner_grows_up_left",
                    { 150, 80 },
                    QSize(100, 50),
                    { 1, 1 },
                    { -9, -4 },
                    { -10, -5 },
                    { 160, 85 },
                    { 1, 1 } }),
    [](const auto& row) { return std::string(row.param.name); });

// --- button combinations ----------------------------------------------------------------------------

TEST_F(FrameLessWindowTest, BothButtonsHeldClassifyInsteadOfResizing)
{
    ProbeWindow w;
    show_fixed(w, kFixed);
    hover(&w, QPoint(2, 100));
    press_left(&w, QPoint(2, 100));

    // With both buttons held, moves classify instead of resizing: (-18,100) leaves the window
    // alone and (100,2) becomes Top.
    send_mouse(&w, QEvent::MouseMove, QPoint(-18, 100), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(w.geometry(), QRect(kOrigin, kFixed));
    send_mouse(&w, QEvent::MouseMove, QPoint(100, 2), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(w.Direction, Top);
    EXPECT_EQ(w.cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(w.geometry(), QRect(kOrigin, kFixed));
}

TEST_F(FrameLessWindowTest, ReleasingRightButtonEndsLeftDrag)
{
    ProbeWindow w;
    show_fixed(w, kFixed);
    hover(&w, QPoint(2, 100));
    press_left(&w, QPoint(2, 100));

    // Releasing the right button while the left is held still ends the drag.
    send_mouse(&w, QEvent::MouseButtonRelease, QPoint(2, 100), Qt::RightButton, Qt::LeftButton);
    EXPECT_FALSE(w._pressed);
    EXPECT_FALSE(w.Direction.has_value());

    // The left button is down but no drag is recorded, so this move only classifies: (-18,100)
    // sets no zone, and later moves resize nothing.
    drag_left(&w, QPoint(-18, 100));
    EXPECT_EQ(w.geometry(), QRect(kOrigin, kFixed));
    // With the drag over, moves classify again even though the left button is still down.
    drag_left(&w, QPoint(100, 2));
    EXPECT_EQ(w.Direction, Top);
    drag_left(&w, QPoint(100, -18));
    EXPECT_EQ(w.geometry(), QRect(kOrigin, kFixed));
}

TEST_F(FrameLessWindowTest, RightPressRecordsNothing)
{
    ProbeWindow w;
    show_fixed(w, kFixed);
    // A right press in the band records nothing.
    send_mouse(&w, QEvent::MouseButtonPress, QPoint(3, 50), Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(w._pressed);
    send_mouse(&w, QEvent::MouseButtonRelease, QPoint(3, 50), Qt::RightButton, Qt::NoButton);

    press_left(&w, QPoint(2, 50));
    // A right press during a left drag keeps the anchor from the left press.
    send_mouse(&w, QEvent::MouseButtonPress, QPoint(7, 7), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_TRUE(w._pressed);
    EXPECT_EQ(w._mpos, QPoint(2, 50));
}

TEST_F(FrameLessWindowTest, DragWithoutHoveredZoneChangesNothing)
{
    ProbeWindow w;
    show_fixed(w, kFixed);
    // No hover came first, so there is no zone, and no move of the drag sets one or moves the
    // window.
    press_left(&w, QPoint(100, 100));
    for (const QPoint p : { QPoint(50, 50), QPoint(-30, 100), QPoint(100, -30), QPoint(500, 500) }) {
        drag_left(&w, p);
        EXPECT_EQ(w.geometry(), QRect(kOrigin, kFixed)) << p.x() << "," << p.y();
        EXPECT_FALSE(w.Direction.has_value());
    }
}

// --- no resizing while the window fills the screen ----------------------------------------------------

class FillingScreenTest : public FrameLessWindowTest, public ::testing::WithParamInterface<Qt::WindowState>
{
};

TEST_P(FillingScreenTest, MovesResetZoneAndNeverResize)
{
    ProbeWindow w;
    w.setGeometry(QRect(kOrigin, QSize(300, 200)));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    hover(&w, QPoint(2, 100));
    ASSERT_EQ(w.Direction, Left);

    // Applied after Left was already set, to show that filling the screen clears it.
    w.setWindowState(GetParam());
    ASSERT_TRUE(w.isMaximized() || w.isFullScreen());
    const QRect filled = w.geometry();

    // The same band point now yields no zone and an arrow cursor.
    hover(&w, QPoint(2, 100));
    EXPECT_FALSE(w.Direction.has_value());
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);

    press_left(&w, QPoint(2, 100));
    // A 42-pixel outward drag leaves the filled geometry unchanged.
    drag_left(&w, QPoint(-40, 100));
    EXPECT_EQ(w.geometry(), filled);
    EXPECT_FALSE(w.Direction.has_value());
}

INSTANTIATE_TEST_SUITE_P(States, FillingScreenTest, ::testing::Values(Qt::WindowMaximized, Qt::WindowFullScreen),
                         [](const auto& row) {
                             return std::string(row.param == Qt::WindowMaximized ? "maximised" : "full_screen");
                         });

} // namespace
