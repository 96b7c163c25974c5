// A frameless window with its title bar, built the way the installer builds its own, for checking the
// shell under a real X server. It prints where the window is when shown and when it has been closed.
//
// usage: window_demo [FOLDER]   FOLDER holds backend/plugins/ui/image (default: the program's folder)

#include "InstallConfig.h"
#include "window/FrameLessWindow.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>

namespace
{

class DemoWindow : public FrameLessWindow
{
public:
    DemoWindow()
    {
        // The window's own transparent stylesheet reaches its children, so the content, like the installer's
        // forms, brings its colours in a stylesheet of its own.
        auto* content = new QWidget;
        content->setObjectName("content");
        content->setStyleSheet("QWidget#content{background-color:#F0F0F0;}"
                               "QWidget#groupBox{background-color:#1E5E4C;}");
        auto* box = new QVBoxLayout(content);
        box->setSpacing(0);
        box->setContentsMargins(0, 0, 0, 0);
        auto* container = new QWidget(content);
        container->setObjectName("groupBox");
        container->setAttribute(Qt::WA_StyledBackground, true);
        box->addWidget(container);
        auto* label = new QLabel(QString::fromUtf8("Vantora渲染农场 — window shell"), content);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet("color:#207860; font:16px;");
        box->addWidget(label, 1);

        setFixedSize(610, 338);
        titleBar = new TitleBar(container);
        auto* bar_box = new QVBoxLayout(container);
        bar_box->setSpacing(0);
        bar_box->setContentsMargins(5, 0, 0, 0);
        bar_box->addWidget(titleBar);
        titleBar->pop_up_page_title("");
        setTitleBarHeight(30);
        connect(titleBar, &TitleBar::windowMoved, this, qOverload<const QPoint&>(&QWidget::move));
        connect(titleBar, &TitleBar::windowMinimumed, this, &QWidget::showMinimized);
        connect(titleBar, &TitleBar::windowClosed, this, &QWidget::close);
        setWidget(content);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ConfigInputs inputs = ConfigInputs::from_platform();
    if (argc > 1) {
        inputs.executable_folder = argv[1];
    }
    fix_config(make_config(inputs));

    DemoWindow window;
    window.move(100, 100);
    window.show();
    QTimer::singleShot(0, &window,
                       [&window] { std::cout << "shown " << window.x() << " " << window.y() << std::endl; });
    const int code = app.exec();
    std::cout << "closed " << window.x() << " " << window.y() << std::endl;
    return code;
}
