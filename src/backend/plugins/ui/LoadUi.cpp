#include "backend/plugins/ui/LoadUi.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Utf8.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QColumnView>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDial>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFrame>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHash>
#include <QKeySequenceEdit>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUiLoader>
#include <QUndoView>
#include <QWidget>
#include <QWizard>
#include <QWizardPage>
#include <QXmlStreamReader>

#include <mutex>

// rcc's registration function must be named from the global namespace.
static void init_main_rc()
{
    Q_INIT_RESOURCE(main_rc);
}

void register_stylesheet_bundle()
{
    // The bundle lives in a static library: without this call the linker would drop it, and
    // every ":/qss/" path would quietly fail to open.
    static std::once_flag once;
    std::call_once(once, init_main_rc);
}

namespace
{

// The Qt Widgets classes that the run-time form loader can build. Looked up by exact name, so
// the pair's base class is resolved without creating a widget (no QApplication is needed yet).
const QHash<QString, const QMetaObject*>& widget_classes()
{
    static const QHash<QString, const QMetaObject*> table = {
        { "QCalendarWidget", &QCalendarWidget::staticMetaObject },
        { "QCheckBox", &QCheckBox::staticMetaObject },
        { "QColumnView", &QColumnView::staticMetaObject },
        { "QComboBox", &QComboBox::staticMetaObject },
        { "QCommandLinkButton", &QCommandLinkButton::staticMetaObject },
        { "QDateEdit", &QDateEdit::staticMetaObject },
        { "QDateTimeEdit", &QDateTimeEdit::staticMetaObject },
        { "QDial", &QDial::staticMetaObject },
        { "QDialog", &QDialog::staticMetaObject },
        { "QDialogButtonBox", &QDialogButtonBox::staticMetaObject },
        { "QDockWidget", &QDockWidget::staticMetaObject },
        { "QDoubleSpinBox", &QDoubleSpinBox::staticMetaObject },
        { "QFontComboBox", &QFontComboBox::staticMetaObject },
        { "QFrame", &QFrame::staticMetaObject },
        { "QGraphicsView", &QGraphicsView::staticMetaObject },
        { "QGroupBox", &QGroupBox::staticMetaObject },
        { "QKeySequenceEdit", &QKeySequenceEdit::staticMetaObject },
        { "QLCDNumber", &QLCDNumber::staticMetaObject },
        { "QLabel", &QLabel::staticMetaObject },
        { "QLineEdit", &QLineEdit::staticMetaObject },
        { "QListView", &QListView::staticMetaObject },
        { "QListWidget", &QListWidget::staticMetaObject },
        { "QMainWindow", &QMainWindow::staticMetaObject },
        { "QMdiArea", &QMdiArea::staticMetaObject },
        { "QMenu", &QMenu::staticMetaObject },
        { "QMenuBar", &QMenuBar::staticMetaObject },
        { "QOpenGLWidget", &QOpenGLWidget::staticMetaObject },
        { "QPlainTextEdit", &QPlainTextEdit::staticMetaObject },
        { "QProgressBar", &QProgressBar::staticMetaObject },
        { "QPushButton", &QPushButton::staticMetaObject },
        { "QRadioButton", &QRadioButton::staticMetaObject },
        { "QScrollArea", &QScrollArea::staticMetaObject },
        { "QScrollBar", &QScrollBar::staticMetaObject },
        { "QSlider", &QSlider::staticMetaObject },
        { "QSpinBox", &QSpinBox::staticMetaObject },
        { "QSplitter", &QSplitter::staticMetaObject },
        { "QStackedWidget", &QStackedWidget::staticMetaObject },
        { "QStatusBar", &QStatusBar::staticMetaObject },
        { "QTabWidget", &QTabWidget::staticMetaObject },
        { "QTableView", &QTableView::staticMetaObject },
        { "QTableWidget", &QTableWidget::staticMetaObject },
        { "QTextBrowser", &QTextBrowser::staticMetaObject },
        { "QTextEdit", &QTextEdit::staticMetaObject },
        { "QTimeEdit", &QTimeEdit::staticMetaObject },
        { "QToolBar", &QToolBar::staticMetaObject },
        { "QToolBox", &QToolBox::staticMetaObject },
        { "QToolButton", &QToolButton::staticMetaObject },
        { "QTreeView", &QTreeView::staticMetaObject },
        { "QTreeWidget", &QTreeWidget::staticMetaObject },
        { "QUndoView", &QUndoView::staticMetaObject },
        { "QWidget", &QWidget::staticMetaObject },
        { "QWizard", &QWizard::staticMetaObject },
        { "QWizardPage", &QWizardPage::staticMetaObject },
    };
    return table;
}

bool is_known_child_class(const QString& name)
{
    // "Line" is Designer's name for a horizontal or vertical QFrame; it is never a base class.
    return widget_classes().contains(name) || name == QLatin1String("Line");
}

bool is_known_layout(const QString& name)
{
    static const QSet<QString> layouts
        = { "QGridLayout", "QHBoxLayout", "QVBoxLayout", "QFormLayout", "QStackedLayout" };
    return layouts.contains(name);
}

// Far above any real form (ours nest 11 elements deep and use a few grid lines), far below what
// breaks the form builder: it reads nested elements recursively and overflows the stack at about
// 30,000 levels, and a layout item or view sized at row 100000000 crashes or stalls it.
constexpr int k_max_depth = 256;
constexpr int k_max_grid_lines = 1000;
// Far above any form (ours are some 15 KB): a pipe, a device or a huge file in a form's place must neither
// hang the start nor fill the memory.
constexpr std::size_t k_max_form_bytes = 16 << 20;

QString describe(const QString& design, const QString& reason)
{
    return design + QStringLiteral(": ") + reason;
}

[[noreturn]] void fail(const QString& design, const QString& reason)
{
    throw LoadUiError(describe(design, reason).toStdString());
}

[[noreturn]] void fail_xml(const QString& design, const QXmlStreamReader& xml)
{
    throw LoadUiError(QStringLiteral("%1:%2:%3: %4")
                          .arg(design)
                          .arg(xml.lineNumber())
                          .arg(xml.columnNumber())
                          .arg(xml.errorString())
                          .toStdString());
}

// The form file's bytes, read through the platform layer, so that a failure carries the system's code like
// every other caught system error.
QByteArray read_form_file(const QString& design)
{
    try {
        return QByteArray::fromStdString(platform::read_small_file(design.toStdString(), k_max_form_bytes));
    } catch (const std::exception& e) {
        fail(design, QStringLiteral("cannot read the form file: ") + QString::fromStdString(platform::cause_of(e)));
    }
}

struct FormHeader {
    QString root_widget_class; // null when the root has no widget child or no class attribute
    bool has_widget = false;
    QString form_name;
    bool has_class = false;
};

// What the loader itself reads from the form: the first direct `widget` and `class` children of
// the root. The reader honours the document's declared encoding.
FormHeader read_header(const QString& design)
{
    QXmlStreamReader xml(read_form_file(design));
    FormHeader header;
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 2 && xml.name() == QLatin1String("widget") && !header.has_widget) {
                header.has_widget = true;
                if (xml.attributes().hasAttribute(QLatin1String("class")))
                    header.root_widget_class = xml.attributes().value(QLatin1String("class")).toString();
            } else if (depth == 2 && xml.name() == QLatin1String("class") && !header.has_class) {
                header.has_class = true;
                header.form_name = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth; // readElementText consumed the end tag
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    if (xml.hasError())
        fail_xml(design, xml);
    if (!header.has_widget)
        fail(design, QStringLiteral("the form has no top-level widget element"));
    if (!header.has_class)
        fail(design, QStringLiteral("the form has no class element"));
    return header;
}

QString read_strict_utf8(const QString& design)
{
    const QByteArray bytes = read_form_file(design);
    if (platform::first_invalid_utf8(bytes.constData(), static_cast<std::size_t>(bytes.size())) != std::string::npos)
        fail(design, QStringLiteral("the form file is not valid UTF-8 text"));
    // Like the XML reader, it takes a byte-order mark at the start for no part of the text.
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

// The builder reads these as int the way QStringRef::toInt does (blanks and a sign allowed);
// text that is no number reads as 0 and is harmless.
void check_grid_item(const QString& design, const QXmlStreamReader& xml)
{
    for (const char* attribute : { "row", "column", "rowspan", "colspan" }) {
        bool ok = false;
        const int value = xml.attributes().value(QLatin1String(attribute)).toInt(&ok);
        if (ok && value > k_max_grid_lines)
            fail(design,
                 QStringLiteral("line %1: a layout item with %2=\"%3\"; a form may use at most %4 rows and columns")
                     .arg(xml.lineNumber())
                     .arg(QLatin1String(attribute))
                     .arg(value)
                     .arg(k_max_grid_lines));
    }
}

bool is_count_property(const QXmlStreamReader& xml)
{
    const auto name = xml.attributes().value(QLatin1String("name"));
    return name == QLatin1String("rowCount") || name == QLatin1String("columnCount");
}

// Everything that would make the form builder produce something other than the form, or not
// survive it: checked here, so that a bad form fails the load and never a later setupUi. Returns
// the form's tab order.
QStringList check_form(const QString& design, const QString& text)
{
    QStringList tab_stops;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QXmlStreamReader xml(text);
    int depth = 0;
    bool class_seen = false;
    int top_level_widgets = 0;
    QString count_property; // set between a row or column count property and its value
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth > k_max_depth)
                fail(design,
                     QStringLiteral("line %1: elements nested more than %2 deep")
                         .arg(xml.lineNumber())
                         .arg(k_max_depth));
            const auto name = xml.name();
            const auto attributes = xml.attributes();
            if (!count_property.isEmpty()) {
                const QString property = count_property;
                count_property.clear();
                const int line = static_cast<int>(xml.lineNumber());
                bool ok = false;
                const double value = xml.readElementText(QXmlStreamReader::IncludeChildElements).toDouble(&ok);
                --depth;
                if (ok && value > k_max_grid_lines)
                    fail(design,
                         QStringLiteral("line %1: %2 %3; a form may use at most %4 rows and columns")
                             .arg(line)
                             .arg(property)
                             .arg(value, 0, 'g', 12)
                             .arg(k_max_grid_lines));
                continue;
            }
            if (depth == 1) {
                if (name != QLatin1String("ui"))
                    fail(design, QStringLiteral("the root element is <%1>, not <ui>").arg(name.toString()));
                if (attributes.value(QLatin1String("version")) != QLatin1String("4.0"))
                    fail(design, QStringLiteral("the form's version is not \"4.0\""));
            } else if (name == QLatin1String("widget")) {
                // The builder builds the last top-level widget, the loader takes the first's class.
                if (depth == 2 && ++top_level_widgets > 1)
                    fail(design, QStringLiteral("line %1: a second top-level widget").arg(xml.lineNumber()));
                const QString cls = attributes.value(QLatin1String("class")).toString();
                if (cls.isEmpty())
                    fail(design, QStringLiteral("line %1: a widget without a class").arg(xml.lineNumber()));
                if (!is_known_child_class(cls))
                    fail(design, QStringLiteral("line %1: unknown widget class %2").arg(xml.lineNumber()).arg(cls));
            } else if (name == QLatin1String("layout")) {
                const QString cls = attributes.value(QLatin1String("class")).toString();
                if (!is_known_layout(cls))
                    fail(design, QStringLiteral("line %1: unknown layout class %2").arg(xml.lineNumber()).arg(cls));
            } else if (name == QLatin1String("item")) {
                check_grid_item(design, xml);
            } else if (name == QLatin1String("property") && is_count_property(xml)) {
                count_property = attributes.value(QLatin1String("name")).toString();
            } else if (name == QLatin1String("tabstop")) {
                tab_stops << xml.readElementText();
                --depth;
            } else if (depth == 2 && name == QLatin1String("class") && !class_seen) {
                class_seen = true;
                const QString form_name = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
                if (!form_name.isEmpty() && !identifier.match(form_name).hasMatch())
                    fail(design, QStringLiteral("the form name \"%1\" is not an identifier").arg(form_name));
            }
        } else if (xml.isEndElement()) {
            --depth;
            // A count property without a value element must not take the next element as its value.
            count_property.clear();
        }
    }
    if (xml.hasError())
        fail_xml(design, xml);
    return tab_stops;
}

// Builds the form's children on an existing widget: the form's top-level widget is not created,
// the given widget stands in for it. With no widget it builds nothing and only records that the
// builder read the whole form and got as far as its first widget.
class ReplayLoader : public QUiLoader
{
public:
    explicit ReplayLoader(QWidget* root)
        : m_root(root)
    {
    }

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        if (!m_root_taken) {
            m_root_taken = true;
            if (m_root)
                m_root->setObjectName(name);
            return m_root;
        }
        return QUiLoader::createWidget(className, parent, name);
    }

    bool root_taken() const { return m_root_taken; }

private:
    QWidget* m_root;
    bool m_root_taken = false;
};

// Runs the form builder over the form, on `root` or, with none, as a dry run. A builder that
// refuses the form (a foreign language, an element or attribute it does not know) would leave the
// widget empty without a word; that fails here, naming the file.
void run_builder(const QString& design, const QByteArray& utf8, QWidget* root)
{
    QByteArray data = utf8;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // QUiLoader's constructor loads every Designer custom-widget plugin on the library path
    // (Qt Quick, WebKit, ...), a third of the installer's start-up. check_form admits only
    // stock widget classes, so no plugin could ever be used: hide the path while it is built.
    const QStringList library_paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    ReplayLoader loader(root);
    QCoreApplication::setLibraryPaths(library_paths);
    // Relative picture names follow the working folder of this moment, not the form's folder.
    loader.setWorkingDirectory(QDir::current());
    // The builder warns about a form it refuses as well; the error below already says it, once.
    const QtMessageHandler previous
        = root ? nullptr : qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QWidget* built = loader.load(&buffer, nullptr);
    if (!root)
        qInstallMessageHandler(previous);
    if (!loader.root_taken() || built != root)
        fail(design, QStringLiteral("the form builder cannot build the form: ") + loader.errorString());
}

class CompiledForm : public UiFormClass
{
public:
    CompiledForm(QString design, QString form_name, QByteArray utf8, QStringList tab_stops)
        : m_design(std::move(design))
        , m_form_name(std::move(form_name))
        , m_utf8(std::move(utf8))
        , m_tab_stops(std::move(tab_stops))
    {
    }

    QString className() const override { return QStringLiteral("Ui_") + m_form_name; }

    void setupUi(QWidget* widget) const override
    {
        const QPoint position = widget->pos();
        run_builder(m_design, m_utf8, widget);
        // The form's geometry gives the size; where the widget sits is its owner's business.
        widget->move(position);
        // Replays the form's tab order with the same calls a compiled form makes.
        QWidget* previous = nullptr;
        for (const QString& name : m_tab_stops) {
            QWidget* next = widget->findChild<QWidget*>(name);
            if (previous && next)
                QWidget::setTabOrder(previous, next);
            if (next)
                previous = next;
        }
        QMetaObject::connectSlotsByName(widget);
    }

private:
    QString m_design;
    QString m_form_name;
    QByteArray m_utf8;
    QStringList m_tab_stops;
};

} // namespace

UiTypePair load_ui_type(const QString& design)
{
    register_stylesheet_bundle();

    const FormHeader header = read_header(design);
    QString text = read_strict_utf8(design);
    QStringList tab_stops = check_form(design, text);
    if (header.form_name.isEmpty())
        fail(design, QStringLiteral("the form's class element is empty"));
    const QMetaObject* base = widget_classes().value(header.root_widget_class, nullptr);
    if (!base)
        fail(design,
             QStringLiteral("the top-level widget class \"%1\" is not a Qt Widgets class")
                 .arg(header.root_widget_class));

    // The text is already decoded; a declaration naming another encoding would make the builder
    // decode it a second time.
    static const QRegularExpression declaration(QStringLiteral("^\\x{FEFF}?\\s*<\\?xml[^>]*\\?>"));
    text.remove(declaration);
    QByteArray utf8 = text.toUtf8();
    run_builder(design, utf8, nullptr);
    auto form = std::make_shared<const CompiledForm>(design, header.form_name, std::move(utf8), std::move(tab_stops));
    return { form, base };
}
