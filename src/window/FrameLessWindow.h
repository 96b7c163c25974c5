#pragma once

#include "window/TitleBar.h"

#include <QPoint>
#include <QWidget>

#include <optional>

class QEvent;
class QMouseEvent;
class QPaintEvent;

/// Edge or corner of a frameless window that a drag resizes.
constexpr int Left = 0;
constexpr int Top = 1;
constexpr int Right = 2;
constexpr int Bottom = 3;
constexpr int LeftTop = 4;
constexpr int RightTop = 5;
constexpr int LeftBottom = 6;
constexpr int RightBottom = 7;

/// Base of the installer's top-level windows: translucent and borderless, resized from an almost
/// invisible ring of Margins pixels, hosting one content widget and its subclass's title bar.
class FrameLessWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Margins = 5;

    explicit FrameLessWindow(QWidget* parent = nullptr, Qt::WindowFlags f = {});

    /// Puts the content inside the ring; only the first call has an effect.
    void setWidget(QWidget* widget);
    void setTitleBarHeight(int height = 30);
    void setIconSize(int size);
    void show_window();
    /// Saves the frame geometry, maximises onto the available desktop area and drops the ring.
    void showMaximized();
    void show_window_max();
    /// Restores the geometry saved by the last showMaximized and the ring.
    void show_window_normal();
    void showNormal();

    /// Set by the subclass; the window only refers to it, the bar's parent owns it.
    TitleBar* titleBar = nullptr;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    /// Moves the side or sides of the hovered zone by the pointer's offset from the anchor.
    void _resizeWidget(const QPoint& pos);

    /// A left press reached the window and no button has been released since.
    bool _pressed = false;
    /// Zone of the last hover classification; none when no drag may resize.
    std::optional<int> Direction;
    /// Resize anchor in window coordinates; meaningful only while _pressed.
    QPoint _mpos;
    QWidget* _widget = nullptr;
    int main_window_x = 0;
    int main_window_y = 0;
    int main_window_width = 0;
    int main_window_height = 0;

private:
    void set_margins(int margins);

    bool has_saved_geometry = false;
};
