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
    void start_client(const QString& exe_path);

    /// The page controller, owned by this window once it is the window's content.
    VantoraInstall* install_window = nullptr;

protected:
    /// During an install only hides the window: the install runs on as a quiet install does and then ends
    /// the program, so a close never leaves the copy half done.
    void closeEvent(QCloseEvent* event) override;

private:
    void set_windows_size();
    void set_setup_window_title_bar();

    bool m_ends_with_install = false;
};
