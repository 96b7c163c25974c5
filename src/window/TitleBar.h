#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

class QEvent;
class QHBoxLayout;
class QLabel;
class QMouseEvent;
class QPushButton;
class QSpacerItem;

/// The custom title bar of the frameless windows: it reports button clicks and drags through signals
/// and moves no window itself.
class TitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit TitleBar(QWidget* parent = nullptr);

    /// Gives the bar the look of the pop-up pages; the text is ignored and the title stays hidden.
    void pop_up_page_title(const QString& text = QString());
    /// Fixes the bar's height; the buttons and the label keep their own fixed sizes.
    void setHeight(int height = 30);
    void setTitle(const QString& title);
    void setIcon(const QString& icon_path, int icon_width, int icon_height);
    /// Only records the size; no widget depends on it.
    void setIconSize(int size);
    /// Toggles the believed window state and reports it; changes no geometry.
    void showMaximized();

    /// True while the window is believed to be in its normal state.
    bool window_min = true;
    /// Press point of the drag in progress, in bar coordinates.
    std::optional<QPoint> mPos;
    int iconSize = 40;
    /// The bar's own layout; hides QWidget::layout(), which returns the same object.
    QHBoxLayout* layout = nullptr;
    QPushButton* icon = nullptr;
    QLabel* titleLabel = nullptr;
    QSpacerItem* title_spacer = nullptr;
    QPushButton* min_button = nullptr;
    QPushButton* close_button = nullptr;

signals:
    void windowMinimumed();
    void windowMaximumed();
    void windowNormaled();
    void windowClosed();
    /// Where the window's top-left corner goes: the pointer's global position minus the press point.
    void windowMoved(QPoint pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
};
