#pragma once

#include <QWidget>

class QPushButton;

/// The uninstall-confirmation form, built on itself from the form file.
class UninstallConfirm : public QWidget
{
    Q_OBJECT

public:
    /// Throws std::runtime_error naming a form object that is missing.
    explicit UninstallConfirm(QWidget* parent = nullptr);

    /// Puts the warning picture on warning_pushbutton.
    void set_button_icon();

    QPushButton* warning_pushbutton = nullptr;
    QPushButton* cancel_pushButton = nullptr;
    QPushButton* confirm_pushButton = nullptr;
    /// Holds the title bar.
    QWidget* frame_2 = nullptr;
};
