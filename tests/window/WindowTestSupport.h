#pragma once

#include "InstallConfig.h"
#include "window/FrameLessWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <ostream>

// Readable failure messages for the geometry types the tests compare.
inline void PrintTo(const QPoint& p, std::ostream* os)
{
    *os << "(" << p.x() << ", " << p.y() << ")";
}

inline void PrintTo(const QSize& s, std::ostream* os)
{
    *os << s.width() << " x " << s.height();
}

inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ") " << r.width() << " x " << r.height();
}

/// The one application object the widget tests need; made on first use, offscreen unless told otherwise.
inline QApplication* test_app()
{
    static int argc = 1;
    static char name[] = "window_tests";
    static char* argv[] = { name, nullptr };
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

/// Delivers a mouse event at a point in the widget's own coordinates, which may lie outside it.
inline bool send_mouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

inline void hover(QWidget* w, QPoint pos)
{
    send_mouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
}

inline void press_left(QWidget* w, QPoint pos)
{
    send_mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}

inline void drag_left(QWidget* w, QPoint pos)
{
    send_mouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}

inline void release_left(QWidget* w, QPoint pos)
{
    send_mouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

/// Opens the window's protected state to the tests.
class ProbeWindow : public FrameLessWindow
{
public:
    using FrameLessWindow::_mpos;
    using FrameLessWindow::_pressed;
    using FrameLessWindow::_widget;
    using FrameLessWindow::Direction;
    using FrameLessWindow::main_window_height;
    using FrameLessWindow::main_window_width;
    using FrameLessWindow::main_window_x;
    using FrameLessWindow::main_window_y;
};

/// Fixes the configuration values for one test and puts the empty ones back afterwards.
class ConfigScope
{
public:
    explicit ConfigScope(const InstallConfig& values) { fix_config(values); }
    ~ConfigScope() { fix_config(InstallConfig{}); }
    ConfigScope(const ConfigScope&) = delete;
    ConfigScope& operator=(const ConfigScope&) = delete;
};
