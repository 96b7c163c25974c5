#pragma once

#include <QLabel>
#include <QPointer>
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
    ~FailureMessageLabel() override;

    /// Shows `lead` followed by `message`, whose control and invisible formatting characters are spelt out as the
    /// console writes them (\n, \x1b, \u202e: spelling::spelt). text() is the whole text as shown, nothing
    /// elided, unless it runs beyond any path Windows allows: then its middle is left out there and on hover as well.
    void set_message(const QString& lead, const QString& message);

    /// Keeps the hover text off `area` (the window's title bar), so that what lies there stays clickable.
    void keep_clear(QWidget* area);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// Tests read what is drawn, which nothing of the installer needs to know.
    friend class FailureMessageLabelTestApi;

    /// The lines drawn at the label's present size.
    QStringList displayed_lines() const;
    /// The spelt-out parts of the text, in order, as they are marked.
    QStringList spelt_parts() const;
    /// The whole text that the pointer resting on the label shows, or empty when the label shows all of it.
    QString hover_text() const;
    /// The window that shows the hover text; null until it has first been shown.
    QWidget* hover_window() const;
    /// The lines that the hover window draws.
    QStringList hover_lines() const;

    class HoverWindow;

    struct Piece {
        QString text;
        bool spelt = false;
    };

    /// Text laid out in a given room: whole, or with its middle elided; `marks` are the spelt-out characters.
    struct Fit {
        QString shown;
        QVector<QTextLayout::FormatRange> marks;
        bool whole = true;
    };
    /// The most of the pieces that fit `width` × `height` (at least one line), both ends kept around an ellipsis.
    Fit fit_in(int width, int height) const;
    /// fit_in for the label's own contents; painting asks for it again and again, so it is kept until the room,
    /// the font or the text changes.
    const Fit& label_fit() const;
    /// How many of `kept` pieces come from the start when the middle gives way; the rest come from the end.
    int head_of(int kept) const;
    /// Lays out `text` in `width`, line after line while they fit in `height` (at least one).
    int lay_out(QTextLayout& layout, const QString& text, int width, int height, bool* whole,
                const QVector<QTextLayout::FormatRange>& marks = {}) const;
    static QString joined(const QVector<Piece>& pieces, QVector<QTextLayout::FormatRange>* marks);

    /// Shows the whole text near the pointer, on the screen, off the label and off the area kept clear.
    void show_hover(const QPoint& pointer);
    void hide_hover();

    QVector<Piece> m_pieces;
    /// The longest stretch of pieces between two double quotes (a path), as first and last piece; none when first >
    /// last.
    int m_quoted_first = 0;
    int m_quoted_last = -1;
    QPointer<QWidget> m_keep_clear;
    HoverWindow* m_hover = nullptr;
    /// label_fit() and the room and font it was made for.
    mutable Fit m_label_fit;
    mutable QSize m_label_fit_room;
    mutable QFont m_label_fit_font;
    mutable bool m_label_fit_valid = false;
};
