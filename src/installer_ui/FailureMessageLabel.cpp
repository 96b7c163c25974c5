/*
 * Shows a failure message that is split into pieces, one per character, with control characters
 * spelt out and marked. The longest double-quoted stretch is remembered so that, when space runs
 * short, it gives way first. fit_in finds by binary search how many pieces from both ends fit a
 * room around an ellipsis, using head_of to split them between head and tail. label_fit caches
 * that fit for the label's size and font, and paintEvent draws it with its marks. On a tooltip
 * event over an elided text, show_hover places a separate top-level window in a screen band clear
 * of the label and the keep-clear area.
 */
#include "FailureMessageLabel.h"

#include "installer/ControlSpelling.h"

#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

const QChar k_ellipsis(0x2026);
const QChar k_quote(QLatin1Char('"'));
/// Pieces kept of a longer message, half from each end: more than the longest Windows path (32,767
/// characters), fewer than would make laying the text out stall the interface.
const int k_most_pieces = 40000;
/// The spelt-out characters stand on the failure line's own red, in white.
const char* const k_mark_background = "#FF4A4A";
const char* const k_mark_text = "#FFFFFF";
/// The hover window: light text on an opaque dark ground with a lighter edge, as the window around it.
const char* const k_hover_background = "#2B2B2B";
const char* const k_hover_border = "#6A6A6A";
const char* const k_hover_text = "#EDEDED";
/// Pixels: the hover window's edge and padding, its distance from what it must not cover, and from the screen's edge.
const int k_hover_frame = 1 + 6;
const int k_hover_gap = 4;
const int k_screen_margin = 4;

// Moves each range by `by` characters, so that ranges computed for a tail still point at it once
// it follows head and ellipsis: a head "ab…" of 3 characters moves a tail mark at 0 to 3.
QVector<QTextLayout::FormatRange> shifted(QVector<QTextLayout::FormatRange> marks, int by)
{
    for (QTextLayout::FormatRange& mark : marks) {
        mark.start += by;
    }
    return marks;
}

/// The vertical extent, in global coordinates, that the hover window keeps off.
QPair<int, int> blocked_rows(const QWidget* widget)
{
    // The widget's rows widened by the gap on both sides: top 100 and height 20 give {96, 123}.
    const int top = widget->mapToGlobal(QPoint(0, 0)).y();
    return { top - k_hover_gap, top + widget->height() - 1 + k_hover_gap };
}

/// The widest of the lines laid out.
int widest_line(const QTextLayout& layout)
{
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    }
    return static_cast<int>(std::ceil(widest));
}

} // namespace

/// A window of its own, not a QToolTip: a tooltip takes the stylesheets of the widget it is shown for, and the
/// frameless window's transparent background made it a black box with nothing to read.
class FailureMessageLabel::HoverWindow : public QWidget
{
public:
    // A top-level window without a parent, so the label deletes it itself; it shows without taking
    // focus from the installer, and its paintEvent fills every pixel.
    explicit HoverWindow(const FailureMessageLabel* owner)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("failure_hover"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void show_fit(const Fit& fit, const QRect& geometry)
    {
        // The fit is stored before the resize so that any paint it causes already draws the new
        // text; update repaints even when the geometry is unchanged.
        m_fit = fit;
        setGeometry(geometry);
        show();
        raise();
        update();
    }

    QStringList lines() const
    {
        // Laid out exactly as paintEvent does, so the lines returned are the ones drawn.
        QTextLayout layout;
        const int count = lay_out(layout);
        QStringList lines;
        for (int i = 0; i < count; ++i) {
            lines << m_fit.shown.mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength());
        }
        return lines;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(k_hover_background));
        painter.setPen(QColor(k_hover_border));
        // Shrunk by one pixel on the right and bottom so the border lies inside the window; the
        // text then starts past the border and padding that k_hover_frame sums.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        QTextLayout layout;
        const int count = lay_out(layout);
        painter.setPen(QColor(k_hover_text));
        for (int i = 0; i < count; ++i) {
            layout.lineAt(i).draw(&painter, QPointF(k_hover_frame, k_hover_frame));
        }
    }

    void mousePressEvent(QMouseEvent*) override { hide(); }

private:
    int lay_out(QTextLayout& layout) const
    {
        bool whole = true;
        // The text room is the window minus the frame on each side, matching the width and height
        // show_hover derived the window from; whether it fitted is not needed here.
        return m_owner->lay_out(layout, m_fit.shown, width() - 2 * k_hover_frame, height() - 2 * k_hover_frame, &whole,
                                m_fit.marks);
    }

    const FailureMessageLabel* m_owner;
    Fit m_fit;
};

FailureMessageLabel::FailureMessageLabel(QWidget* parent)
    : QLabel(parent)
{
    // Only the width the bar gives counts; the text never widens the label.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // Ignored horizontally, so the layout's width decides and a long message never widens the bar.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

FailureMessageLabel::~FailureMessageLabel()
{
    delete m_hover; // a window of its own, not a child
}

void FailureMessageLabel::set_message(const QString& lead, const QString& message)
{
    // The hover shows the old message, and the cached fit was made for it; both go before the text
    // changes.
    hide_hover();
    m_pieces.clear();
    m_label_fit_valid = false;
    const QString whole = lead + message;
    for (int i = 0; i < whole.size(); ++i) {
        // Counted in UTF-16 units of the raw text: with 100000 units, units 0 to 19999 are kept,
        // an ellipsis piece goes in at 20000, and i jumps to 80000 so the last 20000 follow.
        if (i >= k_most_pieces / 2 && whole.size() - i > k_most_pieces / 2) {
            m_pieces.append(Piece{ QString(k_ellipsis), false });
            i = whole.size() - k_most_pieces / 2;
        }
        // A character outside the basic plane stays one piece, so no elision splits it.
        const bool pair = whole.at(i).isHighSurrogate() && i + 1 < whole.size() && whole.at(i + 1).isLowSurrogate();
        const QString character = whole.mid(i, pair ? 2 : 1);
        const char32_t code = pair ? QChar::surrogateToUcs4(whole.at(i), whole.at(i + 1)) : whole.at(i).unicode();
        i += pair ? 1 : 0;
        // An empty spelling keeps the character as its own plain piece; any other spelling becomes
        // one marked piece.
        const std::string spelt = spelling::spelt(code);
        m_pieces.append(spelt.empty() ? Piece{ character, false } : Piece{ QString::fromStdString(spelt), true });
    }

    // Paths stand in double quotes; the longest is where a shortened line gives way.
    m_quoted_first = 0;
    m_quoted_last = -1;
    int open = -1;
    for (int i = 0; i < m_pieces.size(); ++i) {
        // A spelt-out piece never counts as a quote, even where its text is one.
        if (m_pieces.at(i).spelt || m_pieces.at(i).text != k_quote) {
            continue;
        }
        if (open < 0) {
            open = i;
            continue;
        }
        // Quotes pair in order and a stray last quote is ignored. For a"bc"d"efg" the pairs give
        // pieces 2..3 and then 7..9, which replaces it as longer; a tie keeps the earlier stretch.
        if (i - open - 1 > m_quoted_last - m_quoted_first + 1) {
            m_quoted_first = open + 1;
            m_quoted_last = i - 1;
        }
        open = -1;
    }

    // text() holds the whole plain text without marks; the label's drawing comes from paintEvent,
    // not from QLabel.
    setText(joined(m_pieces, nullptr));
    update();
}

void FailureMessageLabel::keep_clear(QWidget* area)
{
    m_keep_clear = area;
}

QString FailureMessageLabel::joined(const QVector<Piece>& pieces, QVector<QTextLayout::FormatRange>* marks)
{
    QTextCharFormat marked;
    marked.setBackground(QColor(k_mark_background));
    marked.setForeground(QColor(k_mark_text));
    QString text;
    for (const Piece& piece : pieces) {
        if (piece.spelt && marks != nullptr) {
            // Positions count UTF-16 units of the text joined so far, so a piece spelt "\n" after
            // 5 units gives the range start 5, length 2.
            marks->append(QTextLayout::FormatRange{ text.size(), piece.text.size(), marked });
        }
        text += piece.text;
    }
    return text;
}

int FailureMessageLabel::lay_out(QTextLayout& layout, const QString& text, int width, int height, bool* whole,
                                 const QVector<QTextLayout::FormatRange>& marks) const
{
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(text);
    layout.setFont(font());
    layout.setTextOption(option);
    layout.setFormats(marks);
    layout.beginLayout();
    qreal used = 0;
    int lines = 0;
    *whole = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // At least one pixel wide, so a zero or negative room still lays out.
        line.setLineWidth(std::max(1, width));
        // The first line is always placed even when taller than the room; a later one is only
        // placed if it fits. With height 40 and lines of 17, two lines fit and the third (51) sets
        // whole to false.
        if (lines > 0 && used + line.height() > height) {
            *whole = false;
            break;
        }
        line.setPosition(QPointF(0, used));
        used += line.height();
        ++lines;
    }
    layout.endLayout();
    return lines;
}

const FailureMessageLabel::Fit& FailureMessageLabel::label_fit() const
{
    const QSize room = contentsRect().size();
    // Valid only for the room and font it was made for; set_message clears the flag when the text
    // changes.
    if (m_label_fit_valid && m_label_fit_room == room && m_label_fit_font == font()) {
        return m_label_fit;
    }
    m_label_fit = fit_in(room.width(), room.height());
    m_label_fit_room = room;
    m_label_fit_font = font();
    m_label_fit_valid = true;
    return m_label_fit;
}

int FailureMessageLabel::head_of(int kept) const
{
    // The words before the path and the cause after it stay whole while there is room for them: the path's middle
    // is what the reader can best do without.
    const int before = m_quoted_first;
    const int after = m_pieces.size() - 1 - m_quoted_last;
    // With 10 pieces and a path at 3..6, before and after are 3: kept 8 gives a head of 3 + (8 − 6
    // + 1) / 2 = 4 and a tail of 4, one piece of each path end. Kept 5 falls short of 6, so the
    // split is 3 and 2, the head taking the odd piece.
    if (m_quoted_first <= m_quoted_last && kept >= before + after) {
        return before + (kept - before - after + 1) / 2;
    }
    return (kept + 1) / 2;
}

FailureMessageLabel::Fit FailureMessageLabel::fit_in(int width, int height) const
{
    Fit result;
    result.shown = joined(m_pieces, &result.marks);
    QTextLayout layout;
    lay_out(layout, result.shown, width, height, &result.whole);
    if (result.whole) {
        return result;
    }

    // The most pieces from both ends that fit with an ellipsis between them.
    int low = 0;
    int high = m_pieces.size();
    while (low < high) {
        // Rounded up, so that with low = high − 1 the trial is high and low always moves or high
        // shrinks, and the loop ends.
        const int kept = (low + high + 1) / 2;
        const int head = head_of(kept);
        QVector<Piece> trial = m_pieces.mid(0, head);
        trial.append(Piece{ QString(k_ellipsis), false });
        trial += m_pieces.mid(m_pieces.size() - (kept - head));
        bool fits = true;
        lay_out(layout, joined(trial, nullptr), width, height, &fits);
        if (fits) {
            low = kept;
        } else {
            high = kept - 1;
        }
    }
    const int head = head_of(low);
    QVector<QTextLayout::FormatRange> tail_marks;
    result.marks.clear();
    // Rebuilt once with marks: the head's ranges hold as they are, and the tail's are shifted past
    // the head and the ellipsis.
    result.shown = joined(m_pieces.mid(0, head), &result.marks) + k_ellipsis;
    const QString tail = joined(m_pieces.mid(m_pieces.size() - (low - head)), &tail_marks);
    result.marks += shifted(tail_marks, result.shown.size());
    result.shown += tail;
    return result;
}

QStringList FailureMessageLabel::displayed_lines() const
{
    const Fit& now = label_fit();
    QTextLayout layout;
    bool whole = true;
    const int count = lay_out(layout, now.shown, contentsRect().width(), contentsRect().height(), &whole);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << now.shown.mid(line.textStart(), line.textLength());
    }
    return lines;
}

QStringList FailureMessageLabel::spelt_parts() const
{
    QStringList parts;
    for (const Piece& piece : m_pieces) {
        if (piece.spelt) {
            parts << piece.text;
        }
    }
    return parts;
}

QString FailureMessageLabel::hover_text() const
{
    // The hover text is the whole message, marks aside, and only when the label had to elide.
    return label_fit().whole ? QString() : joined(m_pieces, nullptr);
}

QWidget* FailureMessageLabel::hover_window() const
{
    return m_hover;
}

QStringList FailureMessageLabel::hover_lines() const
{
    // A hidden window yields an empty list, not the lines it last drew.
    return m_hover != nullptr && m_hover->isVisible() ? m_hover->lines() : QStringList();
}

void FailureMessageLabel::show_hover(const QPoint& pointer)
{
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    // The usable screen area kept a margin from each edge; the text may take its whole width less
    // the frame.
    const QRect area
        = screen->availableGeometry().adjusted(k_screen_margin, k_screen_margin, -k_screen_margin, -k_screen_margin);
    const int text_width = area.width() - 2 * k_hover_frame;

    // The rows of the screen that neither the label nor the area kept clear takes, in bands.
    QVector<QPair<int, int>> blocked{ blocked_rows(this) };
    if (m_keep_clear && m_keep_clear->isVisible()) {
        blocked.append(blocked_rows(m_keep_clear));
    }
    std::sort(blocked.begin(), blocked.end());
    QVector<QPair<int, int>> bands;
    int top = area.top();
    for (const QPair<int, int>& rows : blocked) {
        // The free rows between sorted blocked ranges: with an area from 4 to 1035 and the label
        // at {96, 123}, the bands are {4, 95} and {124, 1035}. Taking the max of the bottoms
        // merges ranges that overlap.
        if (rows.first - 1 >= top) {
            bands.append({ top, std::min(rows.first - 1, area.bottom()) });
        }
        top = std::max(top, rows.second + 1);
    }
    if (top <= area.bottom()) {
        bands.append({ top, area.bottom() });
    }
    if (bands.isEmpty()) {
        return;
    }

    // Whole in the band nearest the label (below it first) where it fits; otherwise shortened in the tallest band.
    const QPair<int, int> label_rows = blocked_rows(this);
    const auto distance = [&](const QPair<int, int>& band) {
        // Bands below get even distances and bands above odd ones, so at equal gaps below wins:
        // {124, …} scores 2, {4, 95} scores 2 × (96 − 95) + 1 = 3.
        return band.first > label_rows.second ? 2 * (band.first - label_rows.second)
                                              : 2 * (label_rows.first - band.second) + 1;
    };
    std::sort(bands.begin(), bands.end(),
              [&](const QPair<int, int>& a, const QPair<int, int>& b) { return distance(a) < distance(b); });
    QTextLayout layout;
    bool whole = true;
    // Laid out with unlimited height only to measure how tall the whole text would be.
    lay_out(layout, joined(m_pieces, nullptr), text_width, std::numeric_limits<int>::max(), &whole);
    const int needed = static_cast<int>(std::ceil(layout.boundingRect().height())) + 2 * k_hover_frame;
    const auto room = [](const QPair<int, int>& band) { return band.second - band.first + 1; };
    // The nearest band that holds the whole text; if none does, the tallest one, where fit_in will
    // elide.
    auto band = std::find_if(bands.begin(), bands.end(), [&](const QPair<int, int>& b) { return room(b) >= needed; });
    if (band == bands.end()) {
        band = std::max_element(bands.begin(), bands.end(),
                                [&](const QPair<int, int>& a, const QPair<int, int>& b) { return room(a) < room(b); });
    }
    const int text_height = room(*band) - 2 * k_hover_frame;
    // Less than one line of room: no hover is shown.
    if (text_height < fontMetrics().height()) {
        return;
    }

    const Fit shown = fit_in(text_width, text_height);
    lay_out(layout, shown.shown, text_width, text_height, &whole);
    const int width = std::min(area.width(), widest_line(layout) + 1 + 2 * k_hover_frame);
    const int height = static_cast<int>(std::ceil(layout.boundingRect().height())) + 2 * k_hover_frame;
    // Centred on the pointer and clamped to the area: with the pointer at 1900, a width of 400 and
    // the right edge at 1915, x is min(1700, 1516) = 1516.
    const int x = std::max(area.left(), std::min(pointer.x() - width / 2, area.right() + 1 - width));
    // A band below the label takes the window at its top; a band above it takes it at its bottom,
    // so it sits next to the label.
    const int y = band->first > label_rows.second ? band->first : band->second + 1 - height;
    if (m_hover == nullptr) {
        // Created on first use and kept for later hovers; the destructor deletes it.
        m_hover = new HoverWindow(this);
    }
    m_hover->show_fit(shown, QRect(x, y, width, height));
}

void FailureMessageLabel::hide_hover()
{
    if (m_hover != nullptr) {
        m_hover->hide();
    }
}

bool FailureMessageLabel::event(QEvent* event)
{
    // Returning true keeps QLabel's own tooltip handling out in both cases; a label showing its
    // whole text has nothing to hover.
    if (event->type() == QEvent::ToolTip) {
        if (label_fit().whole) {
            hide_hover();
            event->ignore();
        } else {
            show_hover(static_cast<QHelpEvent*>(event)->globalPos());
        }
        return true;
    }
    return QLabel::event(event);
}

void FailureMessageLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // The hover was placed and fitted for the old geometry, so it goes with any resize, leave or
    // hide.
    hide_hover();
}

void FailureMessageLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    hide_hover();
}

void FailureMessageLabel::hideEvent(QHideEvent* event)
{
    QLabel::hideEvent(event);
    hide_hover();
}

void FailureMessageLabel::paintEvent(QPaintEvent* event)
{
    // Only the frame is drawn by the base class; the text is drawn below from the cached fit,
    // marks included, instead of by QLabel.
    QFrame::paintEvent(event);
    const Fit& now = label_fit();
    QTextLayout layout;
    bool whole = true;
    const QRect area = contentsRect();
    const int count = lay_out(layout, now.shown, area.width(), area.height(), &whole, now.marks);
    // Nothing laid out, nothing drawn.
    if (count == 0) {
        return;
    }
    const QRectF used = layout.boundingRect();
    // Vertical centring is done here by hand, since QLabel's own alignment of the text is
    // bypassed.
    const qreal top = (alignment() & Qt::AlignVCenter) ? (area.height() - used.height()) / 2 : 0;
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    for (int i = 0; i < count; ++i) {
        layout.lineAt(i).draw(&painter, QPointF(area.left(), area.top() + top));
    }
}
