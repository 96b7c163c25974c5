/*
 * Storage for the two forms' class and meta-object pointers, empty until start-up loads them.
 */
#include "FormClasses.h"

std::shared_ptr<const UiFormClass> UnInstallConfirmationWidget;
const QMetaObject* UnInstallConfirmationWindowWidget = nullptr;
std::shared_ptr<const UiFormClass> InstallWidget;
const QMetaObject* InstallWindowWidget = nullptr;
