/*
 * Builds the uninstall confirmation page from the loaded form. The form is applied to this widget,
 * and each needed object is then looked up by name with form_child, which throws naming the one
 * that is missing. The page's stylesheet is then applied, and the warning button gets its icon.
 * The constructor throws when the form was never loaded.
 */
#include "UninstallConfirm.h"

#include "FormChild.h"
#include "FormClasses.h"
#include "HostFile.h"
#include "InstallConfig.h"
#include "backend/plugins/ui/ImagePath.h"
#include "backend/plugins/ui/style/QssTools.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>

#include <stdexcept>

namespace
{

const char* const kForm = "uninstall-confirmation";

} // namespace

UninstallConfirm::UninstallConfirm(QWidget* parent)
    : QWidget(parent)
{
    // Checked before setupUi, so a form that was never loaded gives a clear error.
    if (!UnInstallConfirmationWidget) {
        throw std::runtime_error("the uninstall-confirmation form has not been loaded");
    }
    UnInstallConfirmationWidget->setupUi(this);
    warning_pushbutton = form_child<QPushButton>(this, "warning_pushbutton", kForm);
    cancel_pushButton = form_child<QPushButton>(this, "cancel_pushButton", kForm);
    confirm_pushButton = form_child<QPushButton>(this, "confirm_pushButton", kForm);
    frame_2 = form_child<QWidget>(this, "frame_2", kForm);
    QssTools::set_qss_to_obj(ImagePath::uninstall_confirm_qss_path(), this);
    set_button_icon();
}

void UninstallConfirm::set_button_icon()
{
    // The icon file comes from the install configuration, resolved through host_file.
    const QPixmap tips(host_file(config().tips_icon));
    warning_pushbutton->setIcon(QIcon(tips));
    // Shown at 28 by 28 pixels whatever the image's own size.
    warning_pushbutton->setIconSize(QSize(28, 28));
}
