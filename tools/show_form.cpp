// Shows one of the installer's forms, styled as the installer styles it, for screenshots.
// Usage: show_form <executable folder> install [start|custom|installing|success] | dialog
// Run it with the executable folder as working folder so that the sheets' relative picture
// urls resolve as they do for the installer.

#include "backend/plugins/ui/ImagePath.h"
#include "backend/plugins/ui/LoadUi.h"
#include "backend/plugins/ui/style/QssTools.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: show_form <executable folder> install [page] | dialog\n");
        return 2;
    }
    ImagePath::init(QString::fromLocal8Bit(argv[1]));
    const bool dialog = QString::fromLatin1(argv[2]) == QLatin1String("dialog");
    UiTypePair pair;
    try {
        pair = load_ui_type(dialog ? ImagePath::uninstall_confirm_ui() : ImagePath::install_ui());
    } catch (const LoadUiError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QApplication app(argc, argv);
    QWidget form;
    pair.first->setupUi(&form);
    QssTools::set_qss_to_obj(dialog ? ImagePath::uninstall_confirm_qss_path() : ImagePath::install_qss_path(), &form);
    const QString image = ImagePath::path() + "/image/";
    if (dialog) {
        auto* warning = form.findChild<QPushButton*>("warning_pushbutton");
        warning->setIcon(QIcon(QPixmap(image + "tips.png")));
        warning->setIconSize(QSize(28, 28));
    } else {
        const QString page = argc > 3 ? QString::fromLatin1(argv[3]) : QStringLiteral("start");
        auto* stack = form.findChild<QStackedWidget*>("stackedWidget");
        const QString pageName = page == "start" ? "installer_start_page"
            : page == "custom"                   ? "installer_custom_page"
            : page == "installing"               ? "installing_page"
                                                 : "installer_success_page";
        stack->setCurrentWidget(stack->findChild<QWidget*>(pageName));
        // Sample values of what the page controller fills in at run time.
        form.findChild<QLineEdit*>("downloadPath")->setText("C:\\Users\\user1\\AppData\\Roaming\\Vantora\\VtClient");
        form.findChild<QLabel*>("downloadPath_2")->setText(QString::fromUtf8("所需空间：200MB   可用空间：57.31GB"));
        form.findChild<QProgressBar*>("progressBar")->setValue(42);
        auto* carousel = form.findChild<QLabel*>("label_4");
        carousel->setScaledContents(true);
        carousel->setPixmap(QPixmap(image + "render.png"));
    }
    form.show();
    return app.exec();
}
