#include "FailureMessageLabel.h"

#include "installer/ControlSpelling.h"

#include <QPainter>
#include <QSet>
#include <QTextCharFormat>
#include <QToolTip>

#include <algorithm>

namespace
{

const QChar k_ellipsis(0x2026);
/// Pixels; narrower than the installer window, so the tooltip never runs off a screen that shows the window.
const int k_tooltip_width = 560;
/// Pieces kept of a longer message, half from each end: more than the longest Windows path (32,767
/// characters), fewer than would make laying the text out stall the interface.
const int k_most_pieces = 40000;
/// The spelt-out characters stand on the failure line's own red, in white.
const char* const k_mark_background = "#FF4A4A";
const char* const k_mark_text = "#FFFFFF";

QVector<QTextLayout::FormatRange> shifted(QVector<QTextLayout::FormatRange> marks, int by)
{
    for (QTextLayout::FormatRange& mark : marks) {
        mark.start += by;
    }
    return marks;
}

} // namespace

FailureMessageLabel::FailureMessageLabel(QWidget* parent)
    : QLabel(parent)
{
    // Only the width the bar gives counts; the text never widens the label.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void FailureMessageLabel::set_message(const QString& lead, const QString& message)
{
    m_pieces.clear();
    m_fit_valid = false;
    const QString whole = lead + message;
    for (int i = 0; i < whole.size(); ++i) {
        if (i >= k_most_pieces / 2 && whole.size() - i > k_most_pieces / 2) {
            m_pieces.append(Piece{ QString(k_ellipsis), false });
            i = whole.size() - k_most_pieces / 2;
        }
        // A character outside the basic plane stays one piece, so no elision splits it.
        const bool pair = whole.at(i).isHighSurrogate() && i + 1 < whole.size() && whole.at(i + 1).isLowSurrogate();
        const QString character = whole.mid(i, pair ? 2 : 1);
        const char32_t code = pair ? QChar::surrogateToUcs4(whole.at(i), whole.at(i + 1)) : whole.at(i).unicode();
        i += pair ? 1 : 0;
        const std::string spelt = spelling::spelt(code);
        m_pieces.append(spelt.empty() ? Piece{ character, false } : Piece{ QString::fromStdString(spelt), true });
    }
    setText(joined(m_pieces, nullptr));
    update_tooltip();
    update();
}

QString FailureMessageLabel::joined(const QVector<Piece>& pieces, QVector<QTextLayout::FormatRange>* marks)
{
    QTextCharFormat marked;
    marked.setBackground(QColor(k_mark_background));
    marked.setForeground(QColor(k_mark_text));
    QString text;
    for (const Piece& piece : pieces) {
        if (piece.spelt && marks != nullptr) {
            marks->append(QTextLayout::FormatRange{ text.size(), piece.text.size(), marked });
        }
        text += piece.text;
    }
    return text;
}

int FailureMessageLabel::lay_out(QTextLayout& layout, const QString& text, bool* whole,
                                 const QVector<QTextLayout::FormatRange>& marks) const
{
    const QRect area = contentsRect();
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(text);
    layout.setFont(font());
    layout.setTextOption(option);
    layout.setFormats(marks);
    layout.beginLayout();
    qreal height = 0;
    int lines = 0;
    *whole = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(std::max(1, area.width()));
        if (lines > 0 && height + line.height() > area.height()) {
            *whole = false;
            break;
        }
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++lines;
    }
    layout.endLayout();
    return lines;
}

FailureMessageLabel::Fit FailureMessageLabel::fit() const
{
    if (m_fit_valid && m_fit_size == size() && m_fit_font == font()) {
        return m_fit;
    }
    m_fit = fitted();
    m_fit_size = size();
    m_fit_font = font();
    m_fit_valid = true;
    return m_fit;
}

FailureMessageLabel::Fit FailureMessageLabel::fitted() const
{
    Fit result;
    result.shown = joined(m_pieces, &result.marks);
    QTextLayout layout;
    lay_out(layout, result.shown, &result.whole);
    if (result.whole) {
        return result;
    }

    // The most pieces from both ends, the first half from the start, that fit with an ellipsis between them.
    int low = 0;
    int high = m_pieces.size();
    while (low < high) {
        const int kept = (low + high + 1) / 2;
        const int head = (kept + 1) / 2;
        QVector<Piece> trial = m_pieces.mid(0, head);
        trial.append(Piece{ QString(k_ellipsis), false });
        trial += m_pieces.mid(m_pieces.size() - (kept - head));
        bool fits = true;
        lay_out(layout, joined(trial, nullptr), &fits);
        if (fits) {
            low = kept;
        } else {
            high = kept - 1;
        }
    }
    const int head = (low + 1) / 2;
    QVector<QTextLayout::FormatRange> tail_marks;
    result.marks.clear();
    result.shown = joined(m_pieces.mid(0, head), &result.marks) + k_ellipsis;
    const QString tail = joined(m_pieces.mid(m_pieces.size() - (low - head)), &tail_marks);
    result.marks += shifted(tail_marks, result.shown.size());
    result.shown += tail;
    return result;
}

void FailureMessageLabel::update_tooltip()
{
    ensurePolished();
    setToolTip(fit().whole ? QString() : tooltip_text());
}

QString FailureMessageLabel::tooltip_text() const
{
    // Broken into lines here: a tooltip wraps only between words, and a long path has none.
    const QString whole = joined(m_pieces, nullptr);
    QTextLayout layout(whole, QToolTip::font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QSet<int> breaks;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(k_tooltip_width);
        breaks.insert(line.textStart());
    }
    layout.endLayout();

    QString tip;
    int offset = 0;
    for (const Piece& piece : m_pieces) {
        if (piece.spelt) {
            tip += QStringLiteral("<span style=\"background-color:%1; color:%2;\">")
                       .arg(k_mark_background, k_mark_text);
        }
        for (const QChar c : piece.text) {
            if (offset > 0 && breaks.contains(offset)) {
                tip += QStringLiteral("<br>");
            }
            tip += QString(c).toHtmlEscaped();
            ++offset;
        }
        if (piece.spelt) {
            tip += QStringLiteral("</span>");
        }
    }
    return QStringLiteral("<p style=\"white-space:pre;\">%1</p>").arg(tip);
}

QStringList FailureMessageLabel::displayed_lines() const
{
    const Fit now = fit();
    QTextLayout layout;
    bool whole = true;
    const int count = lay_out(layout, now.shown, &whole);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << now.shown.mid(line.textStart(), line.textLength());
    }
    return lines;
}

void FailureMessageLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    update_tooltip();
}

void FailureMessageLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const Fit now = fit();
    QTextLayout layout;
    bool whole = true;
    const int count = lay_out(layout, now.shown, &whole, now.marks);
    if (count == 0) {
        return;
    }
    const QRect area = contentsRect();
    const QRectF used = layout.boundingRect();
    const qreal top = (alignment() & Qt::AlignVCenter) ? (area.height() - used.height()) / 2 : 0;
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    for (int i = 0; i < count; ++i) {
        layout.lineAt(i).draw(&painter, QPointF(area.left(), area.top() + top));
    }
}
