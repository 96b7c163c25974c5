// Shows the install window on one page so it can be looked at: start, custom, progress, success, failure,
// failure-long (a long message that ends in a line end), failure-hover or failure-hover-5000 (the pointer resting
// on a shortened failure line whose message is a few hundred or 5,000 characters long) or browse (the folder
// dialog over the custom-path page).
// Run it from a folder that holds backend/plugins/ui (the stylesheet names its pictures relative to it).
#include "FormClasses.h"
#include "InstallConfig.h"
#include "backend/plugins/ui/ImagePath.h"
#include "installer_ui/FailureMessageLabel.h"
#include "installer_ui/VantoraInstall.h"
#include "installer_ui/VantoraInstallFrameLessWindow.h"
#include "platform/System.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <iostream>

int main(int argc, char* argv[])
{
    const QString page = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("start");
    const char* source_env = std::getenv("VT_SOURCE_DIR");
    const std::string source = source_env != nullptr ? source_env : VT_DEFAULT_SOURCE_DIR;

    // A scratch APPDATA: the failure page is the real outcome of a missing pointer file.
    QTemporaryDir appdata;
    qputenv("APPDATA", appdata.path().toUtf8());
    ConfigInputs inputs = ConfigInputs::from_platform();
    inputs.executable_folder = source;
    fix_config(make_config(inputs));
    ImagePath::init(QString::fromStdString(source));
    const QString forms = QString::fromStdString(source) + "/backend/plugins/ui/ui_file/";
    try {
        std::tie(UnInstallConfirmationWidget, UnInstallConfirmationWindowWidget)
            = load_ui_type(forms + "uninstall_confirm.ui");
        std::tie(InstallWidget, InstallWindowWidget) = load_ui_type(forms + "install.ui");
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    VantoraInstallFrameLessWindow window;
    VantoraInstall* pages = window.install_window;
    if (page == "custom") {
        pages->stackedWidget->setCurrentWidget(pages->installer_custom_page);
    } else if (page == "progress") {
        pages->stackedWidget->setCurrentWidget(pages->installing_page);
        pages->set_install_image();
        pages->progressBar->setValue(42);
    } else if (page == "success") {
        pages->stackedWidget->setCurrentWidget(pages->installer_success_page);
    } else if (page == "failure") {
        pages->run_install();
    } else if (page == "failure-long") {
        // A pointer file written with a line end, naming a deep payload folder that is not there.
        QDir().mkpath(appdata.path() + "/VtClient");
        QFile pointer(appdata.path() + "/VtClient/tmp.txt");
        if (pointer.open(QIODevice::WriteOnly)) {
            pointer.write(QString::fromUtf8("D:\\渲染农场\\客户端安装包\\2.10.0\\Vantora渲染农场-Windows-x64-"
                                            "正式版-完整安装包\\payload\\client\\files\\unpacked\\"
                                            "VtClient-2.10.0-full-release-build-20261212\\data\r\n")
                              .toUtf8());
            pointer.close();
        }
        pages->run_install();
    } else if (page == "failure-hover" || page == "failure-hover-5000") {
        // A payload folder that may not be read, named by a long path, as the worker reports it.
        const int length = page == "failure-hover" ? 300 : 5000;
        QString folder = QString::fromUtf8("D:\\渲染农场\\客户端安装包");
        for (int i = 0; folder.size() < length; ++i) {
            folder += QStringLiteral("\\unpacked-%1").arg(i);
        }
        pages->run_install();
        pages->install_failed_label->set_message(QString::fromUtf8("安装失败："),
                                                 "the payload folder \"" + folder + "\" cannot be examined: "
                                                     + QString::fromStdString(platform::error_text(EACCES)));
        window.move(200, 200);
        // The pointer comes to rest on the line, as a user's would; tooltips show for the active window only, and
        // with no window manager nothing else activates it.
        QTimer::singleShot(800, pages, [pages, &window] {
            window.activateWindow();
            QCursor::setPos(pages->install_failed_label->mapToGlobal(pages->install_failed_label->rect().center()));
        });
    } else if (page == "browse") {
        pages->stackedWidget->setCurrentWidget(pages->installer_custom_page);
        // A folder that exists, so the dialog opens on it; the window away from the corner shows the centring.
        pages->downloadPath->setText(QString::fromStdString(source + "/backend/plugins/ui"));
        window.move(200, 200);
        QTimer::singleShot(500, pages, [pages] { pages->set_customize_install_path(); });
    } else if (page == "refused") {
        pages->setup_language_china_checkBox->setChecked(false);
        pages->set_page(pages->login_login_pushButton);
    }
    window.show();
    return app.exec();
}
