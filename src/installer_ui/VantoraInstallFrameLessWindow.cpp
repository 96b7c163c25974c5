#include "VantoraInstallFrameLessWindow.h"

#include "InstallExit.h"
#include "VantoraInstall.h"
#include "installer/InstallJob.h"
#include "platform/Error.h"
#include "platform/Process.h"
#include "platform/WinPath.h"
#include "window/TitleBar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

VantoraInstallFrameLessWindow::VantoraInstallFrameLessWindow(QWidget* parent)
    : FrameLessWindow(parent)
{
    install_window = new VantoraInstall();
    set_windows_size();
    set_setup_window_title_bar();
    setWidget(install_window);
    connect(install_window, &VantoraInstall::windows_close, this, &QWidget::hide);
    connect(install_window, &VantoraInstall::exe_path, this, &VantoraInstallFrameLessWindow::start_client);
    connect(install_window, &VantoraInstall::install_answered, this, &VantoraInstallFrameLessWindow::answer_run);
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
        InstallJob::print_line(platform::text_of(e));
    }
}

void VantoraInstallFrameLessWindow::end_with_install()
{
    m_ends_with_install = true;
}

void VantoraInstallFrameLessWindow::closeEvent(QCloseEvent* event)
{
    switch (install_window->run_state()) {
    case VantoraInstall::RunState::None:
    case VantoraInstall::RunState::Whole:
        FrameLessWindow::closeEvent(event);
        return;
    case VantoraInstall::RunState::Failed:
        // The event loop ends with 0 when its last window closes, and whoever started the installer would read
        // that as an installed client. The failure was said when it was shown.
        event->ignore();
        hide();
        QCoreApplication::exit(1);
        return;
    case VantoraInstall::RunState::Running:
        // A closed window would end the event loop and with it the finishing steps; a hidden one does not. The
        // run's end may already wait in the queue: it is the run's state, not a signal still to come, that ends
        // the program.
        event->ignore();
        hide();
        end_with_install();
        return;
    }
}

void VantoraInstallFrameLessWindow::answer_run()
{
    const bool whole = install_window->run_state() == VantoraInstall::RunState::Whole;
    if (m_ends_with_install) {
        // The failure is said once, on standard error, where a script that ran the installer looks for it.
        if (whole) {
            quiet_exit_slot();
        } else {
            quiet_failure_slot(install_window->failure_text());
        }
    } else if (!whole) {
        InstallJob::print_line(install_window->failure_text().toStdString());
    }
}
