#pragma once

#include "backend/plugins/ui/style/ThemeStyle.h"

#include <QString>

class QWidget;

/// Themes stylesheets: "$" placeholders become the active theme's colours.
class QssTools
{
public:
    QssTools() = delete;

    /// The active theme; ThemeStyle::ThemeGreen unless someone assigns another.
    /// Read afresh by every format_qss call, so a change reaches only texts themed after it.
    static const ::Theme* Theme;

    /// Replaces the eleven placeholders ("$background_1" ... "$color_2") by the active theme's
    /// colours; any other "$" text is left alone.
    static QString format_qss(const QString& data);

    /// Reads `file_path` (a file or ":/" resource), themes it and makes it `obj`'s stylesheet.
    /// A path that does not open leaves `obj` untouched; bytes that are not UTF-8 are dropped.
    static void set_qss_to_obj(const QString& file_path, QWidget* obj);
};
