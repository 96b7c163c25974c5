#pragma once

#include "window/FrameLessWindow.h"

#include <QString>

class QCloseEvent;
class VantoraInstall;

/// The installer's main window: the install pages with the custom title bar, and the client launch.
class VantoraInstallFrameLessWindow : public FrameLessWindow
{
    Q_OBJECT

public:
    static constexpr int window_width = 610;
    static constexpr int window_height = 338;

    /// Builds the whole interface, hidden; throws std::runtime_error when the install form lacks an object.
    explicit VantoraInstallFrameLessWindow(QWidget* parent = nullptr);

    /// Starts the launcher detached in its own folder and closes the window; a failure is printed and the window stays.
    /// Once a start has succeeded, later calls start nothing.
    void start_client(const QString& exe_path);

    /// Ends the program once the install run has been answered, as a quiet install ends: code 0 when it ran to its
    /// end, 1 with the failure on standard error otherwise.
    void end_with_install();

    /// The page controller, owned by this window once it is the window's content.
    VantoraInstall* install_window = nullptr;

protected:
    /// During an install only hides the window: the install runs on as a quiet install does and then ends
    /// the program, so a close never leaves the copy half done. After a failed install the program ends with
    /// code 1, as it does when the failure comes after the close.
    void closeEvent(QCloseEvent* event) override;

private:
    void set_windows_size();
    void set_setup_window_title_bar();
    /// Tells the end of a run: it ends the program when the run was to end it, and a failure otherwise is said on
    /// standard output, as the window shows it.
    void answer_run();

    bool m_ends_with_install = false;
    bool m_client_started = false;
};
