#include "backend/plugins/ui/style/QssTools.h"

#include "platform/Utf8.h"

#include <QFile>
#include <QWidget>

#include <utility>
#include <vector>

const ::Theme* QssTools::Theme = &ThemeStyle::ThemeGreen;

namespace
{

// Decodes UTF-8 and leaves out every ill-formed sequence (its maximal invalid prefix), so a
// damaged byte in a sheet costs that byte and not the rule around it, and no U+FFFD reaches
// Qt's stylesheet parser.
QString decode_utf8_dropping_invalid(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto size = static_cast<std::size_t>(bytes.size());
    for (std::size_t at = 0; at < size;) {
        const platform::Utf8Char c = platform::read_utf8(bytes.constData(), size, at);
        if (c.valid && c.code_point < 0x80) {
            out.append(QChar(static_cast<ushort>(c.code_point)));
        } else if (c.valid) {
            const auto cp = static_cast<char32_t>(c.code_point);
            out.append(QString::fromUcs4(&cp, 1));
        }
        // After an ill-formed sequence this is the byte that broke it: it may begin a valid one.
        at += c.length;
    }
    return out;
}

} // namespace

QString QssTools::format_qss(const QString& data)
{
    const ::Theme& t = *QssTools::Theme;
    const std::vector<std::pair<QString, QString>> format_mapping = {
        { QStringLiteral("$background_1"), t.background_1 },
        { QStringLiteral("$background_2"), t.background_2 },
        { QStringLiteral("$background_3"), t.background_3 },
        { QStringLiteral("$background_4"), t.background_4 },
        { QStringLiteral("$background_5"), t.background_5 },
        { QStringLiteral("$background_7"), t.background_7 },
        { QStringLiteral("$background_8"), t.background_8 },
        { QStringLiteral("$install_bgc"), t.install_bgc },
        { QStringLiteral("$install_hover_bgc"), t.install_hover_bgc },
        { QStringLiteral("$color_1"), t.color_1 },
        { QStringLiteral("$color_2"), t.color_2 },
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
