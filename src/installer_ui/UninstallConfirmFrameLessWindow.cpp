/*
 * Wraps the uninstall-confirmation form in a frameless dialog with its own title bar and wires its
 * buttons. Cancel closes the dialog and then asks for the install. Confirm hides the dialog, runs
 * the uninstaller at uninstall_exe_path and waits for it, then asks for the install. The title bar
 * sits inside the form's frame_2 and can move or close the window.
 */
#include "UninstallConfirmFrameLessWindow.h"

#include "UninstallConfirm.h"
#include "installer/InstallJob.h"
#include "platform/Error.h"
#include "platform/Process.h"
#include "window/TitleBar.h"

#include <QPushButton>
#include <QVBoxLayout>

UninstallConfirmFrameLessWindow::UninstallConfirmFrameLessWindow(QWidget* parent)
    : FrameLessWindow(parent)
{
    uninstall_confirm_window = new UninstallConfirm(this);
    set_windows_size();
    // This needs the form built above, because the title bar goes into its frame_2.
    set_setup_window_title_bar();
    // Qt calls these in order: the dialog is closed before the install is asked for.
    connect(uninstall_confirm_window->cancel_pushButton, &QPushButton::clicked, this, &QWidget::close);
    connect(uninstall_confirm_window->cancel_pushButton, &QPushButton::clicked, this,
            &UninstallConfirmFrameLessWindow::start_install_signal);
    connect(uninstall_confirm_window->confirm_pushButton, &QPushButton::clicked, this,
            &UninstallConfirmFrameLessWindow::run_uninstall);
}

void UninstallConfirmFrameLessWindow::set_windows_size()
{
    setFixedSize(window_width, window_height);
}

void UninstallConfirmFrameLessWindow::set_setup_window_title_bar()
{
    QWidget* host = uninstall_confirm_window->frame_2;
    titleBar = new TitleBar(host);
    auto* bar_layout = new QVBoxLayout(host);
    bar_layout->setSpacing(0);
    bar_layout->setContentsMargins(5, 0, 0, 0);
    bar_layout->addWidget(titleBar);
    titleBar->pop_up_page_title(QString());
    setTitleBarHeight(30);
    titleBar->min_button->hide();
    connect(titleBar, &TitleBar::windowMoved, this, [this](QPoint pos) { move(pos); });
    connect(titleBar, &TitleBar::windowClosed, this, &QWidget::close);
}

void UninstallConfirmFrameLessWindow::run_uninstall()
{
    // Hidden before the blocking wait, so the dialog does not stay on screen while the uninstaller
    // runs.
    hide();
    try {
        platform::run_and_wait(uninstall_exe_path.toStdString());
    } catch (const std::exception& e) {
        InstallJob::print_line(platform::text_of(e));
    }
    emit start_install_signal();
}
