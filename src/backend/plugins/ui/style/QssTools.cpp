#include "backend/plugins/ui/style/QssTools.h"

#include <QFile>
#include <QWidget>

#include <utility>
#include <vector>

const ::Theme* QssTools::Theme = &ThemeStyle::ThemeGreen;

namespace {

// Decodes UTF-8 and leaves out every ill-formed sequence (its maximal invalid prefix), so a
// damaged byte in a sheet costs that byte and not the rule around it, and no U+FFFD reaches
// Qt's stylesheet parser.
QString decode_utf8_dropping_invalid(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int n = bytes.size();
    int i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.append(QChar(b));
            ++i;
            continue;
        }
        int need = 0;
        char32_t cp = 0;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0; // overlong
            else if (b == 0xED)
                hi = 0x9F; // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90; // overlong
            else if (b == 0xF4)
                hi = 0x8F; // beyond U+10FFFF
        } else {
            ++i; // a stray continuation byte or a byte that never starts a sequence
            continue;
        }
        int j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            const unsigned char c = j < n ? p[j] : 0;
            const unsigned char min = k == 0 ? lo : 0x80;
            const unsigned char max = k == 0 ? hi : 0xBF;
            if (j >= n || c < min || c > max) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (ok)
            out.append(QString::fromUcs4(&cp, 1));
        // On failure resume at the byte that broke the sequence: it may start a valid one.
        i = j;
    }
    return out;
}

} // namespace

QString QssTools::format_qss(const QString& data)
{
    const ::Theme& t = *QssTools::Theme;
    const std::vector<std::pair<QString, QString>> format_mapping = {
        {QStringLiteral("$background_1"), t.background_1},
        {QStringLiteral("$background_2"), t.background_2},
        {QStringLiteral("$background_3"), t.background_3},
        {QStringLiteral("$background_4"), t.background_4},
        {QStringLiteral("$background_5"), t.background_5},
        {QStringLiteral("$background_7"), t.background_7},
        {QStringLiteral("$background_8"), t.background_8},
        {QStringLiteral("$install_bgc"), t.install_bgc},
        {QStringLiteral("$install_hover_bgc"), t.install_hover_bgc},
        {QStringLiteral("$color_1"), t.color_1},
        {QStringLiteral("$color_2"), t.color_2},
    };
    QString text = data;
    for (const auto& pair : format_mapping)
        text.replace(pair.first, pair.second, Qt::CaseSensitive);
    return text;
}

void QssTools::set_qss_to_obj(const QString& file_path, QWidget* obj)
{
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    obj->setStyleSheet(format_qss(decode_utf8_dropping_invalid(bytes)));
}
