#pragma once

#include <QString>

/// One colour theme: every value is "#" and six upper-case hexadecimal digits.
/// There is deliberately no background_6; the numbering skips it in every theme.
struct Theme {
    QString background_1;
    QString background_2;
    QString background_3;
    QString background_4;
    QString background_5;
    QString background_7;
    QString background_8;
    QString install_bgc;
    QString install_hover_bgc;
    QString color_1;
    QString color_2;
};

/// The two colour themes of the interface.
class ThemeStyle
{
public:
    ThemeStyle() = delete;

    /// The theme in force from start-up on.
    static const Theme ThemeGreen;
    static const Theme ThemeBlue;
};
