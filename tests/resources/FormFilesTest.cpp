/*
 * Checks the installer's Designer forms the way they are loaded at run time: build loads a .ui
 * file, instantiates its top-level class, fills it and applies the stylesheet, and each test then
 * finds widgets by object name. Parameterised rows pin each named object's exact class, the page
 * or panel it lies in and its caption. Further tests pin sizes and geometry, check that no widget
 * overflows its parent or its caption, and sample rendered pixels to see the stylesheet's colours.
 */
#include "backend/plugins/ui/LoadUi.h"
#include "backend/plugins/ui/style/QssTools.h"

#include "ResourcesTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>

#include <memory>
#include <string>

namespace
{

struct ObjectCase {
    // The object name looked up with findChild, also used as the row's test name.
    const char* name;
    const char* kind; // the exact class the form gives it
    const char* container; // a page or panel it must lie in; empty: anywhere
    const char* text; // caption, when it has one that matters
};

// Lets the test framework print a failing row by its object name instead of the struct's raw
// bytes.
void PrintTo(const ObjectCase& row, std::ostream* os)
{
    *os << row.name;
}

// Builds a form the way the installer does: on a fresh widget, styled from its sheet.
std::unique_ptr<QWidget> build(const char* ui, const char* qss)
{
    ensure_app();
    // The pair's second member creates the form's top-level widget; its first fills a given widget
    // with the form's children through setupUi.
    auto pair = load_ui_type(source_path(QString("backend/plugins/ui/ui_file/") + ui));
    auto widget = std::unique_ptr<QWidget>(static_cast<QWidget*>(pair.second->newInstance()));
    // When newInstance gives nothing, a plain QWidget is used, so setupUi always has a target.
    if (!widget)
        widget = std::make_unique<QWidget>();
    pair.first->setupUi(widget.get());
    // Styling comes after setupUi, so the sheet is applied to the already filled form.
    QssTools::set_qss_to_obj(qss, widget.get());
    return widget;
}

class InstallFormObject : public ::testing::TestWithParam<ObjectCase>
{
};

TEST_P(InstallFormObject, ExistsWithItsKindAndPlace)
{
    const ObjectCase c = GetParam();
    // A function-local static is initialised only once, on the first row that runs, so every later
    // row searches the same widget tree instead of loading the form again.
    static QWidget* form = build("install.ui", ":/qss/install.qss").release(); // shared by the rows, kept to exit
    // findChild searches recursively, so objects nested in pages and group boxes are found by name
    // alone.
    QWidget* w = form->findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr) << c.name;
    // The class name is compared exactly, so a subclass or a different widget type with the same
    // name fails the row.
    EXPECT_STREQ(w->metaObject()->className(), c.kind);
    // Only the first character is tested: an empty container string skips the placement check.
    if (*c.container) {
        QWidget* container = form->findChild<QWidget*>(c.container);
        ASSERT_NE(container, nullptr);
        // isAncestorOf holds through any number of levels, so a check box inside a group box
        // inside a page counts as inside that page.
        EXPECT_TRUE(container->isAncestorOf(w)) << c.name << " is not inside " << c.container;
    }
    if (*c.text) {
        QString text;
        // Buttons (the check box among them, being a QAbstractButton) and labels carry captions;
        // any other kind leaves text empty, so a row expecting a caption on it fails.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        // The caption only has to contain the expected words, so surrounding text or markup in a
        // label is allowed.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.text))) << text.toStdString();
    }
}

// The last argument names each generated test after its row's object name; these names must be
// unique and made of letters, digits and underscores, which every name here is.
INSTANTIATE_TEST_SUITE_P(
    Install, InstallFormObject,
    ::testing::Values(ObjectCase{ "stackedWidget", "QStackedWidget", "", "" },
                      ObjectCase{ "installer_start_page", "QWidget", "stackedWidget", "" },
                      ObjectCase{ "installer_custom_page", "QWidget", "stackedWidget", "" },
                      ObjectCase{ "installing_page", "QWidget", "stackedWidget", "" },
                      ObjectCase{ "installer_success_page", "QWidget", "stackedWidget", "" },
                      ObjectCase{ "setup_language_china_checkBox", "QCheckBox", "groupBox_14", "我已阅读并同意" },
                      ObjectCase{ "groupBox_14", "QGroupBox", "installer_start_page", "" },
                      ObjectCase{ "label_5", "QLabel", "groupBox_14", "《Vantora用户服务协议》" },
                      ObjectCase{ "login_login_pushButton", "QPushButton", "installer_start_page", "立即安装" },
                      ObjectCase{ "basic_set_verifyButton", "QPushButton", "installer_start_page", "自定义安装" },
                      ObjectCase{ "label_8", "QLabel", "installer_start_page", "Vantora渲染农场" },
                      ObjectCase{ "downloadPath", "QLineEdit", "installer_custom_page", "" },
                      ObjectCase{ "downloadPath_2", "QLabel", "installer_custom_page", "" },
                      ObjectCase{ "label_6", "QLabel", "installer_custom_page", "安装路径" },
                      ObjectCase{ "basic_set_verifyButton_2", "QPushButton", "installer_custom_page", "安装" },
                      ObjectCase{ "basic_set_verifyButton_3", "QPushButton", "installer_custom_page", "返回" },
                      ObjectCase{ "basic_set_verifyButton_4", "QPushButton", "installer_custom_page", "浏览" },
                      ObjectCase{ "progressBar", "QProgressBar", "installing_page", "" },
                      ObjectCase{ "label_4", "QLabel", "installing_page", "" },
                      ObjectCase{ "label_9", "QLabel", "installing_page", "正在安装" },
                      ObjectCase{ "login_login_pushButton_2", "QPushButton", "installer_success_page", "立即体验" },
                      ObjectCase{ "label_7", "QLabel", "installer_success_page", "安装完成" },
                      ObjectCase{ "groupBox", "QGroupBox", "", "" }, ObjectCase{ "label", "QLabel", "", "" },
                      ObjectCase{ "label_2", "QLabel", "", "" }, ObjectCase{ "label_3", "QLabel", "", "" },
                      ObjectCase{ "label_10", "QLabel", "", "" }, ObjectCase{ "label_46", "QLabel", "", "" },
                      ObjectCase{ "groupBox_2", "QGroupBox", "", "" }, ObjectCase{ "groupBox_3", "QGroupBox", "", "" },
                      ObjectCase{ "groupBox_4", "QGroupBox", "", "" }, ObjectCase{ "groupBox_6", "QGroupBox", "", "" },
                      ObjectCase{ "groupBox_7", "QGroupBox", "", "" }, ObjectCase{ "groupBox_8", "QGroupBox", "", "" },
                      ObjectCase{ "groupBox_9", "QGroupBox", "", "" }, ObjectCase{ "groupBox_10", "QGroupBox", "", "" },
                      ObjectCase{ "groupBox_11", "QGroupBox", "", "" },
                      ObjectCase{ "groupBox_12", "QGroupBox", "", "" },
                      ObjectCase{ "groupBox_13", "QGroupBox", "", "" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(InstallForm, PagesHostsAndFields)
{
    // A fresh form, not the shared one, so nothing done by the parameterised rows affects these
    // checks.
    auto form = build("install.ui", ":/qss/install.qss");
    EXPECT_EQ(form->objectName(), "Form");
    EXPECT_EQ(form->size(), QSize(600, 328));

    auto* stack = form->findChild<QStackedWidget*>("stackedWidget");
    EXPECT_EQ(stack->currentWidget()->objectName(), "installer_start_page");
    // Four pages: start, custom, installing and success.
    EXPECT_EQ(stack->count(), 4);

    auto* host = form->findChild<QGroupBox*>("groupBox");
    // The title-bar host sits directly on the form, outside the stack, so it stays visible
    // whatever page is current.
    EXPECT_EQ(host->parentWidget(), form.get()) << "the title bar must serve every page";
    EXPECT_EQ(host->layout(), nullptr) << "the window puts its own layout on the title-bar host";
    // The host takes the top 30 pixels and the stack the remaining 298, which together fill the
    // form's 328-pixel height.
    EXPECT_EQ(host->geometry(), QRect(0, 0, 600, 30));
    EXPECT_EQ(stack->geometry(), QRect(0, 30, 600, 298));

    auto* target = form->findChild<QLineEdit*>("downloadPath");
    EXPECT_TRUE(target->isReadOnly()) << "a typed target folder would be removed unchecked";

    auto* bar = form->findChild<QProgressBar*>("progressBar");
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);

    auto* link = form->findChild<QLabel*>("label_5");
    // Rich text with openExternalLinks set lets a link in this label open through the desktop's
    // handler without any code reacting to a click.
    EXPECT_TRUE(link->openExternalLinks());
    EXPECT_EQ(link->textFormat(), Qt::RichText);
}

TEST(UninstallConfirmForm, ObjectsAndSize)
{
    auto form = build("uninstall_confirm.ui", ":/qss/uninstall_confirm.qss");
    EXPECT_EQ(form->size(), QSize(416, 195));
    // Each of the three names must be an exact QPushButton; the streamed name tells which one
    // failed.
    for (const char* name : { "warning_pushbutton", "confirm_pushButton", "cancel_pushButton" })
        EXPECT_STREQ(form->findChild<QWidget*>(name)->metaObject()->className(), "QPushButton") << name;
    auto* host = form->findChild<QWidget*>("frame_2");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->layout(), nullptr);
    EXPECT_EQ(host->height(), 30);
    EXPECT_NE(form->findChild<QWidget*>("frame"), nullptr);
    EXPECT_EQ(form->findChild<QPushButton*>("confirm_pushButton")->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(form->findChild<QPushButton*>("cancel_pushButton")->text(), QString::fromUtf8("取消"));
    // With no name given, findChild returns the first QTextEdit it finds; the dialog's message is
    // the only one checked.
    auto* message = form->findChild<QTextEdit*>();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->toPlainText().contains(QString::fromUtf8("卸载")));
}

// Nothing of either form lies partly outside what holds it, and every caption fits its widget
// in the sheet's font.
class FormFits : public ::testing::TestWithParam<std::pair<const char*, const char*>>
{
};

TEST_P(FormFits, NothingIsClipped)
{
    auto form = build(GetParam().first, GetParam().second);
    auto* stack = form->findChild<QStackedWidget*>("stackedWidget");
    // findChildren is recursive, so every descendant is checked against its direct parent, not
    // against the form.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        // Skipped are the form itself (no parent), the pages (their stack sizes them) and objects
        // whose names begin with qt_, which Qt creates internally.
        if (!parent || parent == stack || w->objectName().startsWith("qt_"))
            continue;
        // Pages are sized by their stack only once shown; measure against the stack instead.
        const QRect room
            = stack && parent->parentWidget() == stack ? QRect(QPoint(0, 0), stack->size()) : parent->rect();
        // Both rectangles are in the parent's coordinates, so a child at x 590 that is 20 wide in
        // a 600-wide parent ends at 610 and fails.
        EXPECT_TRUE(room.contains(w->geometry()))
            << w->objectName().toStdString() << " exceeds " << parent->objectName().toStdString();
        // Polishing applies the stylesheet's font and padding, so the size hint below is measured
        // in the sheet's font rather than the default style.
        w->ensurePolished();
        QString text;
        // Push buttons, check boxes and labels that are not rich text are measured; rich-text
        // labels are left out of the width check.
        if (auto* b = qobject_cast<QPushButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->textFormat() != Qt::RichText)
            text = l->text();
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            text = c->text();
        if (!text.isEmpty()) {
            // The size hint's width is what the style asks for to show the whole caption; a hint
            // of 84 in an 80-wide button fails.
            EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
        }
    }
}

// Rows are named by index: 0 is Install and 1 is UninstallConfirm.
INSTANTIATE_TEST_SUITE_P(Forms, FormFits,
                         ::testing::Values(std::make_pair("install.ui", ":/qss/install.qss"),
                                           std::make_pair("uninstall_confirm.ui", ":/qss/uninstall_confirm.qss")),
                         [](const auto& row) { return std::string(row.index ? "UninstallConfirm" : "Install"); });

// What the user sees with the green theme in force: picks a pixel of the rendered widget.
QColor colour_inside(QWidget* w)
{
    // grab renders the widget into a pixmap even though it has never been shown.
    const QImage image = w->grab().toImage();
    // A pixel 4 from the left edge and halfway down: on a button this lands on the fill beside a
    // centred caption, and on a progress bar it lies where the filled chunk begins.
    return image.pixelColor(4, image.height() / 2);
}

TEST(Theming, GreenColoursReachTheInstallerWidgets)
{
    auto install = build("install.ui", ":/qss/install.qss");
    install->resize(600, 328);
    auto* install_button = install->findChild<QPushButton*>("login_login_pushButton");
    EXPECT_EQ(colour_inside(install_button).name(), "#1eb78c");
    auto* custom_install = install->findChild<QPushButton*>("basic_set_verifyButton_2");
    EXPECT_EQ(colour_inside(custom_install).name(), "#2a9177");

    auto* bar = install->findChild<QProgressBar*>("progressBar");
    // At 100 the chunk spans the whole groove, so the sampled pixel shows the chunk colour; at 0
    // no chunk is drawn there and the groove's own colour shows.
    bar->setValue(100);
    EXPECT_EQ(colour_inside(bar).name(), "#1eb78c");
    bar->setValue(0);
    EXPECT_EQ(colour_inside(bar).name(), "#202020");

    auto dialog = build("uninstall_confirm.ui", ":/qss/uninstall_confirm.qss");
    auto* confirm = dialog->findChild<QPushButton*>("confirm_pushButton");
    EXPECT_EQ(colour_inside(confirm).name(), "#293934");
    EXPECT_EQ(confirm->palette().color(QPalette::ButtonText).name(), "#1eb78c");
}

} // namespace
