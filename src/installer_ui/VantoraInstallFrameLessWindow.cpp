#include "VantoraInstallFrameLessWindow.h"

#include "InstallExit.h"
#include "VantoraInstall.h"
#include "platform/Process.h"
#include "platform/WinPath.h"
#include "window/TitleBar.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <iostream>

VantoraInstallFrameLessWindow::VantoraInstallFrameLessWindow(QWidget* parent)
    : FrameLessWindow(parent)
{
    install_window = new VantoraInstall();
    set_windows_size();
    set_setup_window_title_bar();
    setWidget(install_window);
    connect(install_window, &VantoraInstall::windows_close, this, &QWidget::hide);
    connect(install_window, &VantoraInstall::exe_path, this, &VantoraInstallFrameLessWindow::start_client);
    connect(install_window, &VantoraInstall::install_answered, this, &VantoraInstallFrameLessWindow::end_if_ending);
}

void VantoraInstallFrameLessWindow::set_windows_size()
{
    setFixedSize(window_width, window_height);
}

void VantoraInstallFrameLessWindow::set_setup_window_title_bar()
{
    titleBar = new TitleBar(install_window->groupBox);
    auto* bar_layout = new QVBoxLayout(install_window->groupBox);
    bar_layout->setSpacing(0);
    bar_layout->setContentsMargins(5, 0, 0, 0);
    bar_layout->addWidget(titleBar);
    titleBar->pop_up_page_title(QString());
    setTitleBarHeight(30);
    connect(titleBar, &TitleBar::windowMoved, this, [this](QPoint pos) { move(pos); });
    connect(titleBar, &TitleBar::windowMinimumed, this, &QWidget::showMinimized);
    connect(titleBar, &TitleBar::windowClosed, this, &QWidget::close);
}

void VantoraInstallFrameLessWindow::start_client(const QString& exe_path)
{
    // Presses that were queued before the window closed would each start another client.
    if (m_client_started) {
        return;
    }
    try {
        const std::string program = exe_path.toStdString();
        platform::start_detached(program, winpath::folder_of(program));
        m_client_started = true;
        close();
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
    }
}

void VantoraInstallFrameLessWindow::end_with_install()
{
    m_ends_with_install = true;
}

void VantoraInstallFrameLessWindow::closeEvent(QCloseEvent* event)
{
    if (!install_window->install_running()) {
        FrameLessWindow::closeEvent(event);
        return;
    }
    // A closed window would end the event loop and with it the finishing steps; a hidden one does not. The run's
    // end may already wait in the queue: it is the run's state, not a signal still to come, that ends the program.
    event->ignore();
    hide();
    end_with_install();
}

void VantoraInstallFrameLessWindow::end_if_ending()
{
    if (!m_ends_with_install) {
        return;
    }
    if (install_window->run_state() == VantoraInstall::RunState::Whole) {
        quiet_exit_slot();
    } else {
        quiet_failure_slot(install_window->failure_text());
    }
}
