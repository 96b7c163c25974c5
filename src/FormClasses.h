#pragma once

#include "backend/plugins/ui/LoadUi.h"

// The two forms' pairs, loaded once at start-up and read by the classes built on them.
extern std::shared_ptr<const UiFormClass> UnInstallConfirmationWidget;
extern const QMetaObject* UnInstallConfirmationWindowWidget;
extern std::shared_ptr<const UiFormClass> InstallWidget;
extern const QMetaObject* InstallWindowWidget;
