#include "FrameLessWindow.h"

#include "HostFile.h"
#include "InstallConfig.h"

#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

FrameLessWindow::FrameLessWindow(QWidget* parent, Qt::WindowFlags f)
    : QWidget(parent, f)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    setWindowFlags(Qt::FramelessWindowHint);
    // Hover moves classify the resize zones, so they must arrive with no button held.
    setMouseTracking(true);

    auto* box = new QVBoxLayout(this);
    box->setSpacing(0);
    box->setContentsMargins(Margins, Margins, Margins, Margins);

    setWindowTitle(QString::fromUtf8("Vantora渲染农场"));
    setStyleSheet("background-color:transparent;");
    // A missing icon file yields an empty icon: the window simply has none.
    setWindowIcon(QIcon(QPixmap(host_file(config().logo_icon))));
}

void FrameLessWindow::setWidget(QWidget* widget)
{
    // A null widget is no content: it must not use up the one call that counts.
    if (_widget != nullptr || widget == nullptr) {
        return;
    }
    _widget = widget;
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    widget->setPalette(palette);
    // The filter goes in before the layout makes the widget visible, so no enter event is missed.
    widget->installEventFilter(this);
    layout()->addWidget(widget);
}

void FrameLessWindow::setTitleBarHeight(int height)
{
    if (titleBar != nullptr) {
        titleBar->setHeight(height);
    }
}

void FrameLessWindow::setIconSize(int size)
{
    if (titleBar != nullptr) {
        titleBar->setIconSize(size);
    }
}

void FrameLessWindow::show_window()
{
    raise();
    show();
    activateWindow();
}

void FrameLessWindow::showMaximized()
{
    const QRect frame = frameGeometry();
    main_window_x = frame.x();
    main_window_y = frame.y();
    main_window_width = frame.width();
    main_window_height = frame.height();
    has_saved_geometry = true;
    QWidget::showMaximized();
    show_window_max();
    // A maximised window cannot be resized, and a transparent gap at the screen edges would look broken.
    set_margins(0);
}

void FrameLessWindow::show_window_max()
{
    // The primary screen less what the system reserves, such as the task bar.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->availableGeometry());
    }
}

void FrameLessWindow::show_window_normal()
{
    // Without a saved geometry there is nothing to go back to; an all-zero rectangle would shrink the window.
    if (has_saved_geometry) {
        setGeometry(main_window_x, main_window_y, main_window_width, main_window_height);
    }
    set_margins(Margins);
}

void FrameLessWindow::showNormal()
{
    QWidget::showNormal();
    set_margins(Margins);
}

void FrameLessWindow::set_margins(int margins)
{
    layout()->setContentsMargins(margins, margins, margins, margins);
}

bool FrameLessWindow::eventFilter(QObject* obj, QEvent* event)
{
    // The ring shows resize cursors; entering the content brings the arrow back.
    if (event->type() == QEvent::Enter) {
        setCursor(Qt::ArrowCursor);
    }
    return QWidget::eventFilter(obj, event);
}

void FrameLessWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    // Alpha 1 rather than 0: a fully transparent pixel lets clicks fall through to whatever lies below on
    // some window systems, and the ring must stay grabbable.
    painter.setPen(QPen(QColor(255, 255, 255, 1), 2 * Margins));
    painter.drawRect(rect());
}

void FrameLessWindow::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        _mpos = event->pos();
        _pressed = true;
    }
}

void FrameLessWindow::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    _pressed = false;
    Direction.reset();
}

void FrameLessWindow::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    const int xPos = event->pos().x();
    const int yPos = event->pos().y();
    const int W = width();
    const int H = height();
    const int M = Margins;
    const int wm = W - M;
    const int hm = H - M;

    if (isMaximized() || isFullScreen()) {
        Direction.reset();
        setCursor(Qt::ArrowCursor);
        return;
    }
    // Exactly the left button: with another one held as well the drag is not a resize.
    if (event->buttons() == Qt::LeftButton && _pressed) {
        _resizeWidget(event->pos());
        return;
    }

    // Corners come first so that a point on a corner and an edge belongs to the corner. The bounds are
    // deliberately uneven: some rows are open on one side, which lets a drag outside the window still
    // pick a corner.
    struct Zone {
        bool hit;
        int direction;
        Qt::CursorShape cursor;
    };
    const Zone zones[] = {
        { xPos <= M && yPos <= M, LeftTop, Qt::SizeFDiagCursor },
        { wm <= xPos && xPos <= W && hm <= yPos && yPos <= H, RightBottom, Qt::SizeFDiagCursor },
        { wm <= xPos && yPos <= M, RightTop, Qt::SizeBDiagCursor },
        { xPos <= M && hm <= yPos, LeftBottom, Qt::SizeBDiagCursor },
        { 0 <= xPos && xPos <= M && M <= yPos && yPos <= hm, Left, Qt::SizeHorCursor },
        { wm <= xPos && xPos <= W && M <= yPos && yPos <= hm, Right, Qt::SizeHorCursor },
        { M <= xPos && xPos <= wm && 0 <= yPos && yPos <= M, Top, Qt::SizeVerCursor },
        { M <= xPos && xPos <= wm && hm <= yPos && yPos <= H, Bottom, Qt::SizeVerCursor },
    };
    for (const Zone& zone : zones) {
        if (zone.hit) {
            Direction = zone.direction;
            setCursor(zone.cursor);
            return;
        }
    }
}

void FrameLessWindow::_resizeWidget(const QPoint& pos)
{
    if (!Direction) {
        return;
    }
    const QPoint mpos = pos - _mpos;
    const int dx = mpos.x();
    const int dy = mpos.y();
    const QRect g = geometry();
    int x = g.x();
    int y = g.y();
    int w = g.width();
    int h = g.height();

    // Each side moves by the whole offset or not at all, and never down to the minimum. When the left or top
    // side moves the origin moves with the pointer, so the anchor stays; when the right or bottom side moves
    // the origin stays, so the anchor follows the pointer.
    switch (*Direction) {
    case LeftTop:
        if (w - dx > minimumWidth()) {
            x += dx;
            w -= dx;
        }
        if (h - dy > minimumHeight()) {
            y += dy;
            h -= dy;
        }
        break;
    case RightBottom:
        if (w + dx > minimumWidth()) {
            w += dx;
            _mpos = pos;
        }
        if (h + dy > minimumHeight()) {
            h += dy;
            _mpos = pos;
        }
        break;
    case RightTop:
        if (h - dy > minimumHeight()) {
            y += dy;
            h -= dy;
        }
        if (w + dx > minimumWidth()) {
            w += dx;
            _mpos.setX(pos.x());
        }
        break;
    case LeftBottom:
        if (w - dx > minimumWidth()) {
            x += dx;
            w -= dx;
        }
        if (h + dy > minimumHeight()) {
            h += dy;
            _mpos.setY(pos.y());
        }
        break;
    case Left:
        if (w - dx <= minimumWidth()) {
            return;
        }
        x += dx;
        w -= dx;
        break;
    case Right:
        if (w + dx <= minimumWidth()) {
            return;
        }
        w += dx;
        _mpos = pos;
        break;
    case Top:
        if (h - dy <= minimumHeight()) {
            return;
        }
        y += dy;
        h -= dy;
        break;
    case Bottom:
        if (h + dy <= minimumHeight()) {
            return;
        }
        h += dy;
        _mpos = pos;
        break;
    default:
        return;
    }
    setGeometry(x, y, w, h);
}
