#pragma once

#include <QString>

#include <memory>
#include <stdexcept>
#include <utility>

class QWidget;
struct QMetaObject;

/// A form file compiled at run time: the form class "Ui_" + form name.
class UiFormClass
{
public:
    virtual ~UiFormClass() = default;
    /// "Ui_" followed by the form name.
    virtual QString className() const = 0;
    /// Builds the form on `widget`, which takes the place of the form's top-level widget.
    virtual void setupUi(QWidget* widget) const = 0;
};

/// A form file that cannot be loaded; what() names the file.
class LoadUiError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The form class and the Qt base widget class that the form's root widget names.
using UiTypePair = std::pair<std::shared_ptr<const UiFormClass>, const QMetaObject*>;

/// Registers the embedded ":/qss/" stylesheet bundle; safe to call again.
void register_stylesheet_bundle();

/// Reads and checks the form file `design` and returns its pair; throws LoadUiError.
/// Safe to call before the QApplication exists. Registers the stylesheet bundle on first use.
UiTypePair load_ui_type(const QString& design);
