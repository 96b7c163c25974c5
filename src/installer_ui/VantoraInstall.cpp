#include "VantoraInstall.h"

#include "FailureMessageLabel.h"
#include "FormChild.h"
#include "FormClasses.h"
#include "HostFile.h"
#include "InstallConfig.h"
#include "UninstallConfirmFrameLessWindow.h"
#include "backend/plugins/ui/ImagePath.h"
#include "backend/plugins/ui/style/QssTools.h"
#include "installer/DiskSpace.h"
#include "installer/OSThread.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Utf8.h"
#include "platform/WinPath.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace
{

const char* const kForm = "install";

void report_missing(const char* object)
{
    InstallJob::print_line(std::string("the ") + kForm + " form has no object \"" + object + "\"");
}

/// Strict UTF-8: a pointer file in another encoding would hand the worker a wrong folder.
QString decode_utf8(const std::string& bytes, const std::string& file)
{
    if (!platform::is_utf8(bytes)) {
        throw std::runtime_error("the payload pointer file " + file + " is not valid UTF-8 text");
    }
    // fromUtf8 drops one byte-order mark at the start; it stays, as part of the text as it was stored.
    const QString text = QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
    return bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? QChar(0xFEFF) + text : text;
}

/// The folder dialog with the owner's window as its parent window but none of the owner's stylesheets: Qt's
/// own dialog would inherit the frameless window's transparent background and show black, with no names.
QString choose_existing_directory(QWidget* owner, const QString& caption, const QString& dir)
{
    QFileDialog dialog(nullptr, caption, dir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (owner != nullptr) {
        QWidget* owner_window = owner->window();
        // The native window must exist to name its parent window: the window manager keeps the dialog above
        // the installer, and a system dialog takes the installer as its owner.
        dialog.winId();
        dialog.windowHandle()->setTransientParent(owner_window->windowHandle());
        // Centred over the installer as a dialog with a parent would be, and kept whole on its screen.
        dialog.adjustSize();
        QRect place(QPoint(), dialog.frameGeometry().size());
        place.moveCenter(owner_window->frameGeometry().center());
        if (const QScreen* screen = owner_window->screen()) {
            const QRect area = screen->availableGeometry();
            place.moveLeft(std::max(area.left(), std::min(place.left(), area.right() + 1 - place.width())));
            place.moveTop(std::max(area.top(), std::min(place.top(), area.bottom() + 1 - place.height())));
        }
        dialog.move(place.topLeft());
    }
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    return dialog.selectedFiles().value(0);
}

/// The folder itself or, where it is not there (the default target before the first install) or cannot be looked at,
/// the nearest folder above it that is; empty when none is. A dialog told to start at a missing folder starts in the
/// working folder with the missing name typed in its name box.
std::string nearest_folder(const std::string& path)
{
    if (!winpath::is_absolute(path)) {
        return std::string();
    }
    // ".." is taken away by the text, as Windows does, not through a link.
    std::string folder = winpath::normalize(path);
    while (platform::kind_or_none(folder) != platform::PathKind::Folder) {
        const std::string above = winpath::folder_of(folder);
        if (above.empty() || above == folder) {
            return std::string();
        }
        folder = above;
    }
    return folder;
}

/// The agreement frame's stylesheet, its 1 px border in `colour` on every side.
QString agreement_frame_style(const QString& colour)
{
    return QStringLiteral("\n"
                          "    #groupBox_14 {\n"
                          "        border-top:1px solid %1;\n"
                          "        border-bottom:1px solid  %1;\n"
                          "        border-left:1px solid  %1;\n"
                          "        border-right:1px solid  %1;\n"
                          "        border-top-left-radius:0px;\n"
                          "        border-top-right-radius:0px;\n"
                          "        border-bottom-left-radius:0px;\n"
                          "        border-bottom-right-radius:0px;\n"
                          "    }\n"
                          "   ")
        .arg(colour);
}

} // namespace

const QString VantoraInstall::group_error_style = agreement_frame_style(QStringLiteral("#FF4A4A"));

const QString VantoraInstall::group_style = agreement_frame_style(QStringLiteral("transparent"));

const QString& VantoraInstall::user_agreement()
{
    static const QString text = QssTools::format_qss(
        QString::fromUtf8("\n"
                          "    <html>\n"
                          "    <head>\n"
                          "    </head>\n"
                          "    \n"
                          "    <body>\n"
                          "        <p><a style=\"text-decoration:none\" "
                          "href=\"https://help.vantora-render.com/user_agreement.html\"><span\n"
                          "                    style=\"color:$color_1;\">《Vantora用户服务协议》</span></a></p>\n"
                          "    </body>\n"
                          "    \n"
                          "    </html>\n"
                          "    "));
    return text;
}

VantoraInstall::VantoraInstall(QWidget* parent)
    : QWidget(parent)
{
    seams.existing_directory = choose_existing_directory;
    seams.is_admin = platform::is_user_an_admin;
    seams.run_and_wait = platform::run_and_wait;
    seams.shell_execute = platform::shell_execute;
    seams.write_reg_value = [](platform::RegKey& key, const std::string& name, const platform::RegValue& value) {
        if (value.type == platform::RegType::DWord) {
            key.set_dword(name, value.dword);
        } else {
            key.set_string(name, value.text);
        }
    };
    image_list << QString::fromStdString(config().render_icon) << QString::fromStdString(config().submit_icon);

    if (!InstallWidget) {
        throw std::runtime_error("the install form has not been loaded");
    }
    InstallWidget->setupUi(this);
    // Only buttons and the install run touch these, so a form without them still comes up.
    stackedWidget = findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    installer_start_page = findChild<QWidget*>(QStringLiteral("installer_start_page"));
    installer_custom_page = findChild<QWidget*>(QStringLiteral("installer_custom_page"));
    installing_page = findChild<QWidget*>(QStringLiteral("installing_page"));
    installer_success_page = findChild<QWidget*>(QStringLiteral("installer_success_page"));
    groupBox_14 = findChild<QGroupBox*>(QStringLiteral("groupBox_14"));
    label = findChild<QLabel*>(QStringLiteral("label"));
    label_2 = findChild<QLabel*>(QStringLiteral("label_2"));
    label_3 = findChild<QLabel*>(QStringLiteral("label_3"));
    label_4 = findChild<QLabel*>(QStringLiteral("label_4"));

    setup_language_china_checkBox = form_child<QCheckBox>(this, "setup_language_china_checkBox", kForm);
    label_5 = form_child<QLabel>(this, "label_5", kForm);
    login_login_pushButton = form_child<QPushButton>(this, "login_login_pushButton", kForm);
    basic_set_verifyButton = form_child<QPushButton>(this, "basic_set_verifyButton", kForm);
    basic_set_verifyButton_2 = form_child<QPushButton>(this, "basic_set_verifyButton_2", kForm);
    basic_set_verifyButton_3 = form_child<QPushButton>(this, "basic_set_verifyButton_3", kForm);
    basic_set_verifyButton_4 = form_child<QPushButton>(this, "basic_set_verifyButton_4", kForm);
    login_login_pushButton_2 = form_child<QPushButton>(this, "login_login_pushButton_2", kForm);
    downloadPath = std::make_unique<TextField>(form_child<QLineEdit, QLabel>(this, "downloadPath", kForm));
    downloadPath_2 = form_child<QLabel>(this, "downloadPath_2", kForm);
    progressBar = form_child<QProgressBar>(this, "progressBar", kForm);
    groupBox = form_child<QWidget>(this, "groupBox", kForm);

    label_5->setText(user_agreement());
    QssTools::set_qss_to_obj(ImagePath::install_qss_path(), this);
    setup_language_china_checkBox->setChecked(true);

    uninstall_confirm_window = std::make_unique<UninstallConfirmFrameLessWindow>();
    connect(uninstall_confirm_window.get(), &UninstallConfirmFrameLessWindow::start_install_signal, this,
            &VantoraInstall::run_install);

    connect(login_login_pushButton, &QPushButton::released, this, [this] { set_page(login_login_pushButton); });
    connect(basic_set_verifyButton, &QPushButton::released, this, [this] { set_page(basic_set_verifyButton); });
    connect(basic_set_verifyButton_3, &QPushButton::released, this, [this] { set_page(basic_set_verifyButton_3); });
    // Both install buttons pass the start page's, so they act alike.
    connect(basic_set_verifyButton_2, &QPushButton::released, this, [this] { set_page(login_login_pushButton); });
    connect(login_login_pushButton_2, &QPushButton::released, this, &VantoraInstall::run_client);
    connect(setup_language_china_checkBox, &QCheckBox::stateChanged, this, &VantoraInstall::update_group_style);

    downloadPath->setText(QString::fromStdString(config().exe_install_path));

    os_work = std::make_unique<OSThread>();
    connect(os_work.get(), &OSThread::success_signal, this, &VantoraInstall::install_success);
    connect(os_work.get(), &OSThread::progress_signal, progressBar, &QProgressBar::setValue);
    connect(os_work.get(), &OSThread::failure_signal, this, &VantoraInstall::install_failed);

    progressBar->setValue(0);
    connect(basic_set_verifyButton_4, &QPushButton::pressed, this, &VantoraInstall::set_customize_install_path);

    std::cout << "main id " << reinterpret_cast<quintptr>(QThread::currentThreadId()) << std::endl;

    downloadPath_2->setText(QString::fromStdString(space_line(config().estimated_size, getLocalSpace("c:/"))));
}

VantoraInstall::~VantoraInstall()
{
    // The worker first: it waits for a run still going, which reports to this page controller.
    os_work.reset();
    uninstall_confirm_window.reset();
}

void VantoraInstall::build_failure_widgets()
{
    // The message takes the place of the progress line, in the bar that holds the progress bar.
    QWidget* bar = progressBar->parentWidget();
    install_failed_label = new FailureMessageLabel(bar);
    install_failed_label->setObjectName(QStringLiteral("install_failed_label"));
    install_failed_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    install_failed_label->setStyleSheet(
        QStringLiteral("QLabel{color:#FF4A4A; font:12px '微软雅黑'; background-color:transparent;}"));
    // The whole message on hover never covers the title bar, whose close button must take the first click.
    install_failed_label->keep_clear(groupBox);
    install_failed_back_button = new QPushButton(QString::fromUtf8("返回"), bar);
    install_failed_back_button->setObjectName(QStringLiteral("install_failed_back_button"));
    install_failed_back_button->setStyleSheet(QStringLiteral(
        "QPushButton{color:#999999; border:1px solid #555555; border-radius:4px; background-color:#3B3B3B;"
        " font:12px '微软雅黑'; font-weight:bold;}"
        "QPushButton:hover{background-color:#555555;}"));

    if (QLayout* bar_layout = bar->layout()) {
        bar_layout->addWidget(install_failed_label);
        bar_layout->addWidget(install_failed_back_button);
    } else {
        const int margin = progressBar->x();
        const QSize button(100, 30);
        install_failed_back_button->setGeometry(bar->width() - margin - button.width(),
                                                (bar->height() - button.height()) / 2, button.width(), button.height());
        install_failed_label->setGeometry(margin, 2, install_failed_back_button->x() - 2 * margin, bar->height() - 4);
    }
    install_failed_label->hide();
    install_failed_back_button->hide();
    connect(install_failed_back_button, &QPushButton::clicked, this, &VantoraInstall::back_after_failure);
}

void VantoraInstall::set_page(QPushButton* btn)
{
    if (btn == login_login_pushButton) {
        if (setup_language_china_checkBox->isChecked()) {
            run_install();
        } else {
            set_agreement_frame_style(group_error_style);
        }
    } else if (btn == basic_set_verifyButton) {
        if (setup_language_china_checkBox->isChecked()) {
            show_page(installer_custom_page, "installer_custom_page");
        } else {
            set_agreement_frame_style(group_error_style);
        }
    } else if (btn == basic_set_verifyButton_3) {
        show_page(installer_start_page, "installer_start_page");
    }
}

void VantoraInstall::show_page(QWidget* page, const char* name)
{
    if (stackedWidget == nullptr || page == nullptr) {
        report_missing(stackedWidget == nullptr ? "stackedWidget" : name);
        return;
    }
    stackedWidget->setCurrentWidget(page);
}

void VantoraInstall::set_agreement_frame_style(const QString& style)
{
    if (groupBox_14 == nullptr) {
        report_missing("groupBox_14");
        return;
    }
    groupBox_14->setStyleSheet(style);
}

void VantoraInstall::update_group_style(int status)
{
    if (status == Qt::Checked) {
        set_agreement_frame_style(group_style);
    }
}

void VantoraInstall::set_customize_install_path()
{
    const QString current = downloadPath->text();
    const QString chosen = seams.existing_directory(this, QString::fromUtf8("选取文件夹"),
                                                    host_file(nearest_folder(current.toStdString())));
    if (chosen.isEmpty()) {
        return;
    }
    downloadPath->setText(
        QString::fromStdString(winpath::to_backslashes(winpath::join(chosen.toStdString(), "VtClient"))));
}

void VantoraInstall::set_label_icon()
{
    const QPixmap logo(host_file(config().main_window_main_logo));
    for (QLabel* logo_label : { label, label_2, label_3 }) {
        if (logo_label == nullptr) {
            continue; // the logo labels are decoration a form may leave out
        }
        logo_label->setPixmap(logo);
        logo_label->setScaledContents(true);
    }
}

void VantoraInstall::run_install()
{
    show_page(installing_page, "installing_page");
    set_install_image();
    try {
        start_install();
    } catch (const std::exception& e) {
        install_failed(QString::fromStdString(platform::text_of(e)));
    }
}

void VantoraInstall::start_install()
{
    // Writing the paths of a running copy would race with the worker's reads.
    if (m_run_state == RunState::Running) {
        return;
    }
    // A run whose end was answered may still be leaving its thread, having sent its end; a press of the install
    // button in that moment would otherwise start nothing and leave the progress page waiting for ever.
    os_work->wait();
    current_tmp_path = resource_path();
    const QString target = downloadPath->text();
    // Taken before the client is ended, and held through the finishing steps: a second install would remove
    // what this one copies, and both would write the same shortcuts and uninstall entry.
    std::string held_for;
    bool taken = false;
    try {
        taken = m_install_lock.try_take(platform::InstallLock::file(), target.toStdString(), held_for);
    } catch (const std::exception& e) {
        throw platform::Error("cannot take the install lock: " + platform::text_of(e));
    }
    if (!taken) {
        // Read as text: bytes that no installer writes (no UTF-8) show as U+FFFD, alike in the window and on the
        // console. A NUL is a character like any other, spelt out with the rest; platform::Error keeps the text
        // whole past it, where what() would end.
        const std::string holder = QString::fromStdString(held_for).toStdString();
        throw platform::Error(
            (holder.empty() ? std::string("another install") : "another install into " + InstallJob::quoted(holder))
            + " is running; start this one again when it has ended");
    }
    current_user_set_path = target;
    os_work->old_file = current_tmp_path;
    os_work->new_file = current_user_set_path;
    os_work->start();
    m_run_state = RunState::Running;
}

QString VantoraInstall::resource_path() const
{
    const std::string folder = winpath::to_backslashes(winpath::join(config().appdata_path, "VtClient"));
    const std::string file = winpath::join(folder, "tmp.txt");
    // Far above any path: a pipe, a device or a huge file in its place must neither hang nor fill the memory.
    constexpr std::size_t pointer_limit = 64 * 1024;
    std::string bytes;
    try {
        bytes = platform::read_small_file(file, pointer_limit);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read the payload pointer file " + file + ": " + platform::cause_of(e));
    }
    // A NUL (or UTF-16 text, which is full of them) would cut every path made from this one
    // short. Line ends stay: they are part of the text as stored, and the worker names them.
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\r') || u == 0x7f) {
            throw std::runtime_error("cannot read the payload pointer file " + file + ": it holds a control character");
        }
    }
    // CR LF stays CR LF: the path is refused for its line end all the same, and the message must show what the
    // file holds.
    return decode_utf8(bytes, file);
}

void VantoraInstall::install_success()
{
    if (os_work->isRunning()) {
        os_work->quit();
    }
    // The later steps and the success page must not depend on the desktop shortcut.
    try {
        create_desktop_shortcut(current_user_set_path, QString::fromStdString(config().exe_name));
    } catch (const std::exception& e) {
        InstallJob::print_line(platform::text_of(e));
    }
    create_uninstall_shortcut(current_user_set_path, QString::fromStdString(config().exe_name),
                              QString::fromStdString(config().uninst_name));
    install_shell_ext();
    show_page(installer_success_page, "installer_success_page");
    m_install_lock.release();
    m_run_state = RunState::Whole;
    emit install_answered();
}

void VantoraInstall::install_failed(const QString& error_text)
{
    refresh_time.stop();
    // Made at the first failure: most runs never show it, and whatever exists at start-up is styled with
    // the whole page more than once before the window can appear.
    if (install_failed_label == nullptr) {
        build_failure_widgets();
    }
    install_failed_label->set_message(QString::fromUtf8("安装失败："), error_text);
    set_failure_shown(true);
    m_install_lock.release();
    m_failure_text = error_text;
    m_run_state = RunState::Failed;
    emit install_answered();
}

void VantoraInstall::set_failure_shown(bool shown)
{
    // The progress line ("正在安装…") and the bar would contradict the message.
    QList<QWidget*> progress_line{ progressBar };
    auto* caption = installing_page ? installing_page->findChild<QLabel*>(QStringLiteral("label_9")) : nullptr;
    if (caption) {
        progress_line << caption;
    }
    for (QWidget* widget : progress_line) {
        widget->setVisible(!shown);
    }
    install_failed_label->setVisible(shown);
    install_failed_back_button->setVisible(shown);
}

void VantoraInstall::back_after_failure()
{
    set_failure_shown(false);
    progressBar->setValue(0);
    current_image_index = 0;
    if (label_4) {
        label_4->clear();
    }
    show_page(installer_start_page, "installer_start_page");
}

void VantoraInstall::set_install_image()
{
    if (label_4 == nullptr) {
        report_missing("label_4"); // the install runs without its pictures
        return;
    }
    label_4->setScaledContents(true);
    refresh_image();
    refresh_time.start(seams.refresh_interval_ms);
    // A retry after a failure comes through here again; one connection keeps one picture per tick.
    connect(&refresh_time, &QTimer::timeout, this, &VantoraInstall::refresh_image, Qt::UniqueConnection);
}

void VantoraInstall::refresh_image()
{
    if (current_image_index == image_list.size()) {
        current_image_index = 0;
    }
    label_4->setPixmap(QPixmap(host_file(image_list.at(current_image_index))));
    ++current_image_index;
}

void VantoraInstall::run_client()
{
    const std::string launcher = winpath::join(current_user_set_path.toStdString(), config().exe_name);
    emit exe_path(QString::fromStdString(winpath::to_backslashes(launcher)));
}
