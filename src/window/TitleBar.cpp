/*
 * Builds the bar as one horizontal row: an icon button, a title label, an expanding spacer, then
 * the minimise and close buttons. Button clicks are forwarded as signals. A left-button drag
 * records its press point in mPos and then emits windowMoved on each move until any release clears
 * it. showMaximized only flips window_min and emits the matching signal. pop_up_page_title
 * restyles the finished bar in place, so it must come after the constructor.
 */
#include "TitleBar.h"

#include "HostFile.h"
#include "InstallConfig.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>

namespace
{

QIcon icon_from_file(const std::string& path)
{
    // A missing picture gives a null pixmap and so an empty icon, which is all the bar needs.
    return QIcon(QPixmap(host_file(path)));
}

} // namespace

TitleBar::TitleBar(QWidget* parent)
    : QWidget(parent)
{
    // This lets a style sheet paint the background of a plain QWidget subclass.
    setAttribute(Qt::WA_StyledBackground, true);

    // The palette fill gives the bar a solid light-grey background even where no style sheet sets
    // one.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(palette);

    layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(6, 0, 0, 0);

    icon = new QPushButton(this);
    // Object names give style sheets a selector for each button.
    icon->setObjectName("tail");
    icon->setStyleSheet("background-color:transparent;");
    layout->addWidget(icon);

    titleLabel = new QLabel(this);
    titleLabel->setMargin(5);
    titleLabel->setFixedWidth(85);
    titleLabel->setFixedHeight(30);
    titleLabel->setStyleSheet(QString::fromUtf8(
        "QLabel{background-color: transparent; color:rgba(255,255,255,0.50); font:14px '微软雅黑';}"));
    titleLabel->setText("VANTORA");
    layout->addWidget(titleLabel);

    // The spacer takes all spare width, which pushes the two buttons to the right edge.
    title_spacer = new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    layout->addItem(title_spacer);

    min_button = new QPushButton(QString(), this);
    min_button->setObjectName("buttonMin");
    // The clicked signal is connected straight to the bar's own signal, so the bar itself never
    // minimises or closes a window.
    connect(min_button, &QPushButton::clicked, this, &TitleBar::windowMinimumed);
    min_button->setFixedWidth(30);
    min_button->setFixedHeight(30);
    min_button->setIcon(icon_from_file(config().login_min_icon));
    min_button->setIconSize(QSize(12, 1));
    min_button->setStyleSheet("QPushButton{border: none; border-radius:0px;}QPushButton{background-color:none;}"
                              "QPushButton:hover{background-color:#3F3F3F;}"
                              "QPushButton:pressed{background-color:#3F3F3F;}");
    layout->addWidget(min_button);

    close_button = new QPushButton(QString(), this);
    close_button->setObjectName("buttonClose");
    connect(close_button, &QPushButton::clicked, this, &TitleBar::windowClosed);
    close_button->setFixedWidth(30);
    close_button->setFixedHeight(30);
    close_button->setIcon(icon_from_file(config().login_close_icon));
    close_button->setIconSize(QSize(10, 10));
    close_button->setStyleSheet("QPushButton{border: none; border-radius:0px;}QPushButton{background-color:none;}"
                                "QPushButton:hover{background-color:#9D4646;}"
                                "QPushButton:pressed{background-color:#9D4646;}");
    layout->addWidget(close_button);

    // The default height of 30 matches the fixed 30-pixel height of the buttons and the label.
    setHeight();
}

void TitleBar::pop_up_page_title(const QString& text)
{
    // The text parameter is never read. The label is hidden and emptied instead.
    Q_UNUSED(text)
    titleLabel->hide();
    layout->setContentsMargins(0, 0, 0, 0);
    titleLabel->setFixedHeight(23);
    titleLabel->setStyleSheet(
        QString::fromUtf8("QLabel{background-color: transparent; color:#CACACA; font:12px '微软雅黑';}"));
    titleLabel->setText(QString());
    // The QWidget selector matches the bar and its child widgets, except where a child's own sheet
    // sets a background.
    setStyleSheet("QWidget{background-color:transparent;}");
    setHeight(39);
    close_button->setFixedWidth(30);
    close_button->setFixedHeight(30);
    // The icon button is fixed at 105 by 31, which leaves room around a 100 by 25 picture.
    icon->setIconSize(QSize(100, 25));
    icon->setFixedWidth(105);
    icon->setFixedHeight(31);
    icon->setText(QString());
    icon->setStyleSheet(QString::fromUtf8(
        "QPushButton{color: #207860;/*边框*/border-width: 0px;border-style: solid;border-color: #207860;"
        "border-radius: 0px;background-color:transparent;font:75 10px '微软雅黑';}"));
}

void TitleBar::setHeight(int height)
{
    setMinimumHeight(height);
    setMaximumHeight(height);
}

void TitleBar::setTitle(const QString& title)
{
    titleLabel->setText(title);
}

void TitleBar::setIcon(const QString& icon_path, int icon_width, int icon_height)
{
    icon->setIcon(icon_from_file(icon_path.toStdString()));
    icon->setIconSize(QSize(icon_width, icon_height));
}

void TitleBar::setIconSize(int size)
{
    iconSize = size;
}

// Starting from window_min = true, the first call sets false and emits windowMaximumed, and the
// second sets true and emits windowNormaled. Calls alternate in this way from then on.
void TitleBar::showMaximized()
{
    if (window_min) {
        window_min = false;
        emit windowMaximumed();
    } else {
        window_min = true;
        emit windowNormaled();
    }
}

// The three drag handlers accept their events and skip the base handlers, so a drag on the bar never
// reaches the window's own resize handling.
void TitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Only a left press sets the point. A press of any other button leaves mPos as it was.
        mPos = event->pos();
    }
    event->accept();
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button's release ends the drag, so a later move without a new left press emits nothing.
    mPos.reset();
    event->accept();
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler passes the double click on as a press, so it can set mPos just as a press
    // does.
    QWidget::mouseDoubleClickEvent(event);
}

void TitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::LeftButton && mPos) {
        // The result is the global point minus the press offset inside the bar. For example, a
        // press at (40,10) with the pointer at global (540,310) emits (500,300).
        emit windowMoved(mapToGlobal(event->pos()) - *mPos);
    }
    event->accept();
}

void TitleBar::enterEvent(QEvent* event)
{
    // A widget's own cursor wins over the one it would inherit, so the bar shows the arrow even
    // after its parent has set a resize cursor.
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(event);
}
