#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QVector>

/// The line that says why an install failed. Paths and system messages can be long and can hold characters that
/// print as nothing (a line end read from the pointer file makes a folder look like one that exists), so the text
/// wraps anywhere, control characters are spelt out and marked, and a text too long for the label loses its middle,
/// the whole of it shown on hover.
class FailureMessageLabel : public QLabel
{
    Q_OBJECT

public:
    explicit FailureMessageLabel(QWidget* parent = nullptr);

    /// Shows `lead` followed by `message`, whose control and invisible formatting characters are spelt out as the
    /// console writes them (\n, \x1b, \u202e: spelling::spelt). text() is the whole text as shown, nothing
    /// elided, unless it runs beyond any path Windows allows: then its middle is left out there and on hover as well.
    void set_message(const QString& lead, const QString& message);

    /// The lines drawn at the label's present size.
    QStringList displayed_lines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Piece {
        QString text;
        bool spelt = false;
    };

    /// The text drawn at the present size: whole, or with its middle elided; `marks` are the spelt-out characters.
    struct Fit {
        QString shown;
        QVector<QTextLayout::FormatRange> marks;
        bool whole = true;
    };
    Fit fit() const;
    Fit fitted() const;
    /// Offers the whole text on hover when the present size shows less.
    void update_tooltip();
    /// Lays out `text` in the label's width, line after line while they fit in its height (at least one).
    int lay_out(QTextLayout& layout, const QString& text, bool* whole,
                const QVector<QTextLayout::FormatRange>& marks = {}) const;
    /// The whole text as rich text, broken into lines and with the spelt-out characters marked.
    QString tooltip_text() const;
    static QString joined(const QVector<Piece>& pieces, QVector<QTextLayout::FormatRange>* marks);

    QVector<Piece> m_pieces;
    /// The fit for the size and font it was made for; painting asks for it again and again.
    mutable Fit m_fit;
    mutable QSize m_fit_size;
    mutable QFont m_fit_font;
    mutable bool m_fit_valid = false;
};
