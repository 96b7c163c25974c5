/*
 * Defines the two themes as aggregates whose values fill Theme's fields in declaration order
 * (background_1 to background_8, then install_bgc, install_hover_bgc, color_1 and color_2), so
 * reordering the struct's fields would shift these colours.
 */
#include "backend/plugins/ui/style/ThemeStyle.h"

namespace
{
// Kept in one place so that ThemeBlue's install colours cannot drift from its backgrounds.
const QString blue_background_1 = QStringLiteral("#00479E");
const QString blue_background_2 = QStringLiteral("#0187D4");
} // namespace

// Here install_bgc, color_1 and color_2 are all "#1EB78C", each written as a separate literal.
const Theme ThemeStyle::ThemeGreen = {
    QStringLiteral("#293934"), QStringLiteral("#3E574F"), QStringLiteral("#2A9177"), QStringLiteral("#266F5C"),
    QStringLiteral("#2B4540"), QStringLiteral("#1E302D"), QStringLiteral("#3A5E4D"), QStringLiteral("#1EB78C"),
    QStringLiteral("#26735D"), QStringLiteral("#1EB78C"), QStringLiteral("#1EB78C"),
};

const Theme ThemeStyle::ThemeBlue = {
    blue_background_1,         blue_background_2,         QStringLiteral("#00479E"), QStringLiteral("#0187D4"),
    QStringLiteral("#00479E"), QStringLiteral("#00479E"), QStringLiteral("#00479E"), blue_background_1,
    blue_background_2,         QStringLiteral("#0187D4"), QStringLiteral("#E3E3E3"),
};
