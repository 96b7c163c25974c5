#pragma once

#include "TextField.h"
#include "platform/InstallLock.h"
#include "platform/Registry.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class FailureMessageLabel;
class OSThread;
class UninstallConfirmFrameLessWindow;
class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

/// The installer's page controller: the install form built on itself, the agreement check, the
/// target folder, the install run with its carousel and the finishing steps that follow the copy.
class VantoraInstall : public QWidget
{
    Q_OBJECT

public:
    /// Calls into the system that the finishing steps and the browse button make; tests replace them.
    struct Seams {
        /// Folder dialog: parent, caption, start folder; an empty result means cancelled.
        std::function<QString(QWidget*, const QString&, const QString&)> existing_directory;
        std::function<bool()> is_admin;
        std::function<int(const std::string&)> run_and_wait;
        std::function<std::intptr_t(const std::string&, const std::string&, const std::string&, int)> shell_execute;
        /// Writes one value of the uninstall entry into the open key.
        std::function<void(platform::RegKey&, const std::string&, const platform::RegValue&)> write_reg_value;
        /// Milliseconds between two carousel pictures.
        int refresh_interval_ms = 3000;
    };

    /// Agreement-frame look after a refused press: a red 1 px border.
    static const QString group_error_style;
    /// Agreement-frame look once the box is checked again: the same border, transparent.
    static const QString group_style;
    /// The agreement link as rich text, formed once with the active theme's colour.
    static const QString& user_agreement();

    /// Builds the whole install form; throws std::runtime_error naming a missing form object that
    /// the construction needs. The page stack, its pages, the agreement frame, the carousel label and
    /// the logo labels may be missing: what needs one of them reports it on standard output then.
    explicit VantoraInstall(QWidget* parent = nullptr);
    ~VantoraInstall() override;

    /// Switches pages for one of the form's page buttons (compared by identity).
    void set_page(QPushButton* btn);
    /// Lets the user pick the folder under which "VtClient" is installed.
    void set_customize_install_path();

    /// Shows the progress page, starts the carousel and the install; a failure to start is shown on the page.
    void run_install();
    /// Hands the payload and target folders to the worker and starts it; throws when the pointer file cannot be read
    /// or another install is running, before anything is handed over.
    void start_install();
    /// The payload folder: the whole text of the pointer file "tmp.txt"; throws std::runtime_error naming the file.
    QString resource_path() const;
    /// Runs the finishing steps after the copy and shows the success page.
    void install_success();
    /// Starts the picture carousel of the progress page.
    void set_install_image();

    /// Shortcuts to the launcher on the desktop and in the Start-menu folder; throws on a folder it cannot create.
    void create_desktop_shortcut(const QString& _exe_path, const QString& _exe_name);
    /// Start-menu shortcut to the uninstaller and the current user's uninstall entry; prints its own failures.
    void create_uninstall_shortcut(const QString& _exe_path, const QString& _exe_name, const QString& _uninst_name);
    /// True when the uninstall entry names an existing uninstaller, which is then kept in uninstall_exe_path.
    bool is_install_client();
    /// Registers the client's shell extension, elevated through the shell when not an administrator.
    void install_shell_ext();

    /// Where the latest install run stands: not started, going on, or answered (its end handled).
    enum class RunState { None, Running, Whole, Failed };
    RunState run_state() const { return m_run_state; }
    /// Why the latest run failed, as the worker or the start said it.
    const QString& failure_text() const { return m_failure_text; }

    bool is_update = false;
    int current_image_index = 0;
    QString current_tmp_path;
    QString current_user_set_path;
    QString uninstall_exe_path;
    QString exe_link;
    QTimer refresh_time;
    QStringList image_list;
    /// Owned here from the start of the construction, so that a step of it that throws leaves no window or
    /// thread behind.
    std::unique_ptr<OSThread> os_work;
    std::unique_ptr<UninstallConfirmFrameLessWindow> uninstall_confirm_window;
    Seams seams;

    // Null when the form lacks them.
    QStackedWidget* stackedWidget = nullptr;
    QWidget* installer_start_page = nullptr;
    QWidget* installer_custom_page = nullptr;
    QWidget* installing_page = nullptr;
    QWidget* installer_success_page = nullptr;
    QGroupBox* groupBox_14 = nullptr;
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_4 = nullptr;

    QCheckBox* setup_language_china_checkBox = nullptr;
    QLabel* label_5 = nullptr;
    QPushButton* login_login_pushButton = nullptr;
    QPushButton* basic_set_verifyButton = nullptr;
    QPushButton* basic_set_verifyButton_2 = nullptr;
    QPushButton* basic_set_verifyButton_3 = nullptr;
    QPushButton* basic_set_verifyButton_4 = nullptr;
    QPushButton* login_login_pushButton_2 = nullptr;
    /// The target-folder field: a read-only QLineEdit in our form, a QLabel in others.
    std::unique_ptr<TextField> downloadPath;
    QLabel* downloadPath_2 = nullptr;
    QProgressBar* progressBar = nullptr;
    QWidget* groupBox = nullptr;

    /// Shown on the progress page when an install cannot go on; made at the first failure, hidden again
    /// by the way back.
    FailureMessageLabel* install_failed_label = nullptr;
    /// Leads back to the start page after a failed install; made with the label.
    QPushButton* install_failed_back_button = nullptr;

signals:
    void windows_close();
    void exe_path(const QString& path);
    /// A run's end has been handled: the success page shows, or the failure does.
    void install_answered();

private:
    /// Puts the main logo on the three logo labels.
    void set_label_icon();
    /// Shows one of the pages, or reports the page or the page stack that the form lacks.
    void show_page(QWidget* page, const char* name);
    /// Gives the agreement frame a look, or reports that the form lacks it.
    void set_agreement_frame_style(const QString& style);
    void update_group_style(int status);
    void refresh_image();
    void run_client();
    void install_failed(const QString& error_text);
    void back_after_failure();
    void set_failure_shown(bool shown);
    void build_failure_widgets();

    RunState m_run_state = RunState::None;
    QString m_failure_text;
    /// Held from the start of a run until its end has been answered: finishing steps done, or failure shown.
    platform::InstallLock m_install_lock;
};
