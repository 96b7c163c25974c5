#pragma once

#include "window/FrameLessWindow.h"

#include <QString>

class UninstallConfirm;

/// The frameless dialog that offers to run an earlier installation's uninstaller before installing.
class UninstallConfirmFrameLessWindow : public FrameLessWindow
{
    Q_OBJECT

public:
    static constexpr int window_width = 416;
    static constexpr int window_height = 195;

    /// Throws std::runtime_error when the form lacks an object it needs.
    explicit UninstallConfirmFrameLessWindow(QWidget* parent = nullptr);

    /// Hides the dialog, runs the uninstaller and waits for it, then asks for the install.
    void run_uninstall();

    /// Command line of the uninstaller that Confirm runs.
    QString uninstall_exe_path;
    /// The form, a plain child of this window.
    UninstallConfirm* uninstall_confirm_window = nullptr;

signals:
    void start_install_signal();

private:
    void set_windows_size();
    void set_setup_window_title_bar();
};
