/*
 * Tests load_ui_type, which reads a Designer form file and returns a pair: a form class offering
 * className and setupUi, and the meta-object of the root widget's class. Small helpers build form
 * text from swappable pieces. A parameterized table feeds broken, hostile or oversized forms and
 * expects a LoadUiError whose message names the file and a hint of the cause. Other tests check
 * the base class, that the limits still admit large forms, that loading needs no application, that
 * each load compiles afresh, and that setupUi replays the form onto a given widget.
 */
#include "backend/plugins/ui/LoadUi.h"

#include "ResourcesTestSupport.h"
#include "TestSupport.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

namespace
{

// A form as Designer writes it; the pieces are swapped out by the cases below.
std::string form(const std::string& body, const std::string& root_class = "QWidget",
                 const std::string& class_element = "<class>Form</class>",
                 const std::string& head = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                                           "\n<ui version=\"4.0\">")
{
    // Joins head, class element, root widget, body and closing tags in Designer's order. With the
    // defaults, form(button) yields a UTF-8 declared version 4.0 form whose QWidget root is named
    // Form. Passing "" as class_element drops the class element entirely, which the NoClassChild
    // case relies on.
    return head + "\n " + class_element + "\n <widget class=\"" + root_class + "\" name=\"Form\">\n" + body
        + "\n </widget>\n <resources/>\n <connections/>\n</ui>\n";
}

// One-line push button named ok; the helpers wrap it so tests can look for "ok" after setupUi,
// whatever depth it ends up at.
const std::string button
    = R"(  <widget class="QPushButton" name="ok"><property name="text"><string>OK</string></property></widget>)";

// A grid layout holding the button in one item with these attributes.
std::string grid_item(const std::string& attributes, const std::string& layout = "QGridLayout")
{
    // The attributes go into the item tag verbatim, so a case can write malformed or huge values
    // such as row="100000000" or column=" 100000000 ". The layout class is swappable so
    // QFormLayout rows are checked by the same text.
    return "  <layout class=\"" + layout + "\" name=\"grid\"><item " + attributes + ">" + button + "</item></layout>";
}

// `levels` widgets, each inside the layout of the one before.
std::string nested_widgets(int levels)
{
    // For levels = 2 this gives w0 with layout l0 holding w1 with layout l1 holding the button.
    // Each level is therefore a valid widget, layout and item chain, and the innermost widget is
    // named w(levels-1).
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<widget class=\"QWidget\" name=\"w" + std::to_string(i) + "\"><layout class=\"QVBoxLayout\" name=\"l"
            + std::to_string(i) + "\"><item>";
        close += "</item></layout></widget>";
    }
    return open + button + close;
}

// `levels` widgets, each the direct child of the one before, as a hostile file has them.
std::string bare_nested_widgets(int levels)
{
    // Unlike nested_widgets there are no layouts or items between the levels. Thirty thousand of
    // these are used to push the nesting depth past the loader's limit.
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<widget class=\"QWidget\" name=\"w" + std::to_string(i) + "\">";
    for (int i = 0; i < levels; ++i)
        text += "</widget>";
    return text;
}

// One row of the failure table: the instance name, the file text, and a fragment that must appear
// in the error message.
struct FailureCase {
    const char* name;
    std::string content; // empty: no file at all
    std::string what; // part of the message besides the file name
};

// GoogleTest calls this to print a parameter, so a failing row is reported by its name rather than
// as raw bytes.
void PrintTo(const FailureCase& row, std::ostream* os)
{
    *os << row.name;
}

class LoadUiFailure : public ::testing::TestWithParam<FailureCase>
{
};

// Every row must fail with LoadUiError. The message has to contain both the path that was passed
// in and the row's fragment. If no exception is thrown, the test fails with "loaded".
TEST_P(LoadUiFailure, FailsTheLoadNamingTheFile)
{
    const FailureCase c = GetParam();
    TempDir dir;
    // An empty content writes nothing, so the path points at a file that does not exist and the
    // read itself fails. Otherwise the text is written to form.ui and its path is used.
    const std::string file = c.content.empty() ? dir / "absent.ui" : dir.write("form.ui", c.content);
    try {
        load_ui_type(QString::fromStdString(file));
        FAIL() << "loaded";
    } catch (const LoadUiError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(file), std::string::npos) << what;
        EXPECT_NE(what.find(c.what), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadUiFailure,
    ::testing::Values(
        // The system's text with its code, as for every other caught system error.
        FailureCase{ "Missing", "", "cannot read the form file: " + platform::error_text(2) },
        FailureCase{ "NotWellFormed",
                     "<ui version=\"4.0\">\n <class>Form</class>\n <widget class=\"QWidget\">\n</ui>\n", ":4:" },
        FailureCase{ "EmptyFile", " ", ":1:" },
        FailureCase{ "NoWidgetChild", "<ui version=\"4.0\"><class>Form</class></ui>", "no top-level widget" },
        FailureCase{ "WidgetOnlyDeeper",
                     "<ui version=\"4.0\"><class>Form</class><x><widget class=\"QWidget\"/></x></ui>",
                     "no top-level widget" },
        FailureCase{ "NoClassChild", form(button, "QWidget", ""), "no class element" },
        FailureCase{ "EmptyClass", form(button, "QWidget", "<class></class>"), "class element is empty" },
        FailureCase{ "RootNotUi", "<form version=\"4.0\"><class>Form</class><widget class=\"QWidget\"/></form>",
                     "not <ui>" },
        FailureCase{ "VersionMissing", form(button, "QWidget", "<class>Form</class>", "<ui>"), "version" },
        FailureCase{ "VersionWrong", form(button, "QWidget", "<class>Form</class>", "<ui version=\"3.0\">"),
                     "version" },
        FailureCase{ "PromotedRoot",
                     "<ui version=\"4.0\"><class>Form</class><widget class=\"FancyPanel\" name=\"Form\"/>"
                     "<customwidgets><customwidget><class>FancyPanel</class><extends>QWidget</extends>"
                     "<header>fancypanel.h</header></customwidget></customwidgets></ui>",
                     "FancyPanel" },
        FailureCase{ "MisspelledChild", form(R"(  <widget class="QPushButon" name="ok"/>)"), "QPushButon" },
        FailureCase{ "ChildWithoutClass", form(R"(  <widget name="ok"/>)"), "without a class" },
        FailureCase{ "UnknownLayout",
                     form(R"(  <layout class="QZigZagLayout" name="l"><item>)" + button + "</item></layout>"),
                     "QZigZagLayout" },
        FailureCase{ "FormNameNotIdentifier", form(button, "QWidget", "<class>My Form</class>"), "not an identifier" },
        FailureCase{ "FormNameStartsWithDigit", form(button, "QWidget", "<class>1Form</class>"), "not an identifier" },
        FailureCase{ "Latin1DeclaredWithLatin1Letter",
                     form("  <widget class=\"QLabel\" name=\"l\"><property name=\"text\"><string>caf\xe9</string>"
                          "</property></widget>",
                          "QWidget", "<class>Form</class>",
                          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<ui version=\"4.0\">"),
                     "UTF-8" },
        // With UTF-8 declared (or no declaration) the XML reader itself refuses such bytes.
        FailureCase{ "InvalidUtf8", form("  <!-- \xff\xfe -->\n" + button), "incorrectly encoded" },
        FailureCase{ "EncodedSurrogate", form("  <!-- \xed\xa0\x80 -->\n" + button), "incorrectly encoded" },
        FailureCase{ "OverlongEncoding", form("  <!-- \xc0\xaf -->\n" + button), "incorrectly encoded" },
        FailureCase{ "RootIsDesignerLine", form("", "Line"), "not a Qt Widgets class" },
        FailureCase{ "RootIsNotAWidgetClass", form("", "QObject"), "QObject" },
        FailureCase{ "RootWithoutClassAttribute", "<ui version=\"4.0\"><class>Form</class><widget name=\"Form\"/></ui>",
                     "without a class" },
        // Forms that the form builder would leave empty: it reads nothing of a file it refuses.
        FailureCase{ "ForeignLanguage",
                     form(button, "QWidget", "<class>Form</class>", "<ui version=\"4.0\" language=\"jambi\">"),
                     "jambi" },
        FailureCase{ "UnknownElement", form("  <tooltip/>\n" + button), "Unexpected element tooltip" },
        FailureCase{ "UnknownAttribute", form(R"(  <widget class="QPushButton" name="ok" hidden="true"/>)"),
                     "Unexpected attribute hidden" },
        FailureCase{ "SecondTopLevelWidget",
                     "<ui version=\"4.0\"><class>Form</class><widget class=\"QWidget\" name=\"Form\"/>"
                     "<widget class=\"QWidget\" name=\"Other\">"
                         + button + "</widget></ui>",
                     "second top-level widget" },
        // Forms that the form builder would not survive.
        FailureCase{ "GridRowFarOut", form(grid_item(R"(row="100000000" column="0")")), "row=\"100000000\"" },
        FailureCase{ "GridRowspanFarOut", form(grid_item(R"(row="0" column="0" rowspan="100000000")")), "rowspan" },
        FailureCase{ "GridColumnWithBlanks", form(grid_item(R"(row="0" column=" 100000000 ")")), "column" },
        FailureCase{ "FormLayoutRowFarOut", form(grid_item(R"(row="100000000" column="0")", "QFormLayout")), "row" },
        FailureCase{ "TreeColumnCountFarOut",
                     form(R"(  <widget class="QTreeWidget" name="tree"><property name="columnCount">)"
                          "<number>100000000</number></property></widget>"),
                     "columnCount" },
        FailureCase{ "EmptyCountPropertyHidesNothing",
                     form(R"(  <widget class="QTableWidget" name="table"><property name="rowCount"/></widget>)"
                          "\n"
                          + grid_item(R"(row="100000000" column="0")")),
                     "row=\"100000000\"" },
        FailureCase{ "DeepNesting", form(bare_nested_widgets(30000)), "nested more than" }),
    [](const auto& row) { return std::string(row.param.name); });

// The form class name is "Ui_" followed by the class element, so Form gives Ui_Form. A plain
// QWidget root yields QWidget's own meta-object as the base.
TEST(LoadUi, PlainWidgetRootGivesWidgetBaseClass)
{
    TempDir dir;
    const auto pair = load_ui_type(QString::fromStdString(dir.write("form.ui", form(button))));
    ASSERT_TRUE(pair.first);
    EXPECT_EQ(pair.first->className(), "Ui_Form");
    EXPECT_EQ(pair.second, &QWidget::staticMetaObject);
}

// The base comes from the root widget's class attribute, here QFrame, and not from the class
// element.
TEST(LoadUi, BaseClassIsTheRootWidgetClass)
{
    TempDir dir;
    const auto pair = load_ui_type(QString::fromStdString(dir.write("form.ui", form(button, "QFrame"))));
    EXPECT_EQ(pair.second, &QFrame::staticMetaObject);
}

// Sizes just inside the limits: grid position 999, a table rowCount of 1000 and 60 layout-nested
// widgets. The table rejects 100000000 and 30000 bare levels.
TEST(LoadUi, LimitsLeaveRoomForLargeForms)
{
    // An application must exist before any QWidget is made or setupUi runs.
    ensure_app();
    TempDir dir;
    const std::string body = grid_item(R"(row="999" column="999" rowspan="1" colspan="1")") + "\n"
        + R"(  <widget class="QTableWidget" name="table"><property name="rowCount"><number>1000</number>)"
          "</property></widget>"
        + "\n  <widget class=\"QWidget\" name=\"deep\"><layout class=\"QVBoxLayout\" name=\"deep_layout\"><item>"
        + nested_widgets(60) + "</item></layout></widget>";
    const auto pair = load_ui_type(QString::fromStdString(dir.write("large.ui", form(body))));
    QWidget widget;
    pair.first->setupUi(&widget);
    // Two buttons named ok exist: one from the grid item and one at the bottom of the 60-level
    // chain.
    EXPECT_EQ(widget.findChildren<QPushButton*>("ok").size(), 2);
    // w59 is the innermost level, so finding it shows the full depth was built.
    EXPECT_NE(widget.findChild<QWidget*>("w59"), nullptr);
}

// The declared ISO-8859-1 encoding is accepted while every byte is ASCII. Compare the
// Latin1DeclaredWithLatin1Letter row, where a non-ASCII byte makes the load fail with a message
// mentioning UTF-8.
TEST(LoadUi, Latin1DeclarationLoadsWhileTheTextIsAscii)
{
    TempDir dir;
    const std::string text = form(button, "QWidget", "<class>Form</class>",
                                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<ui version=\"4.0\">");
    EXPECT_NO_THROW(load_ui_type(QString::fromStdString(dir.write("form.ui", text))));
}

// Checking both a real form and a bad one must work without a QCoreApplication and must not create
// one. The test skips if an earlier test in the same process already made the application.
TEST(LoadUi, ChecksTheFormBeforeAnApplicationExists)
{
    if (QCoreApplication::instance())
        GTEST_SKIP() << "another test of this process made the application; ctest runs this one alone";
    TempDir dir;
    EXPECT_NO_THROW(load_ui_type(source_path("backend/plugins/ui/ui_file/install.ui")));
    EXPECT_THROW(load_ui_type(QString::fromStdString(dir.write("bad.ui", form(R"(<widget class="Nope"/>)")))),
                 LoadUiError);
    // load_ui_type must leave no application behind after either the good load or the failed one.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    // The builder's plugin path is hidden while it is made; the application made afterwards must
    // still look for plugins beside the program, as a Windows installation ships them.
    ensure_app();
    EXPECT_TRUE(QCoreApplication::libraryPaths().contains(QCoreApplication::applicationDirPath()))
        << QCoreApplication::libraryPaths().join(' ').toStdString();
}

// Two loads of one file give two distinct form class objects that share the same class name.
TEST(LoadUi, EveryLoadCompilesTheFileAnew)
{
    ensure_app();
    TempDir dir;
    const std::string file = dir.write("form.ui", form(button));
    const auto first = load_ui_type(QString::fromStdString(file));
    const auto second = load_ui_type(QString::fromStdString(file));
    EXPECT_NE(first.first.get(), second.first.get());
    EXPECT_EQ(first.first->className(), second.first->className());

    // Changing the file afterwards changes neither form class already made.
    dir.write("form.ui", form(R"(  <widget class="QLabel" name="changed"/>)"));
    QWidget a, b;
    first.first->setupUi(&a);
    second.first->setupUi(&b);
    EXPECT_NE(a.findChild<QPushButton*>("ok"), nullptr);
    EXPECT_NE(b.findChild<QPushButton*>("ok"), nullptr);
    // Each setupUi call creates its own child widgets rather than sharing one tree.
    EXPECT_NE(a.findChild<QPushButton*>("ok"), b.findChild<QPushButton*>("ok"));
    EXPECT_EQ(a.findChild<QLabel*>("changed"), nullptr);
}

// Everything that setupUi must carry over from the form onto the given widget.
const char* const replay_form = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>200</height></rect></property>
  <property name="windowTitle"><string>面板</string></property>
  <property name="styleSheet"><string>QLabel { color: red; }</string></property>
  <layout class="QVBoxLayout" name="mainLayout">
   <item>
    <widget class="QStackedWidget" name="stack">
     <property name="currentIndex"><number>1</number></property>
     <widget class="QWidget" name="first"/>
     <widget class="QWidget" name="second">
      <widget class="QLabel" name="nameLabel">
       <property name="text"><string>&amp;Name</string></property>
       <property name="buddy"><cstring>nameEdit</cstring></property>
      </widget>
      <widget class="QLineEdit" name="nameEdit"/>
      <widget class="QCheckBox" name="lock"/>
      <widget class="QLabel" name="picture">
       <property name="pixmap"><pixmap>pic.png</pixmap></property>
      </widget>
     </widget>
    </widget>
   </item>
  </layout>
 </widget>
 <resources/>
 <connections>
  <connection>
   <sender>lock</sender><signal>toggled(bool)</signal>
   <receiver>nameEdit</receiver><slot>setDisabled(bool)</slot>
  </connection>
 </connections>
</ui>
)";

// Each test gets a fresh load of replay_form. m_dir stays alive for the whole test, and its folder
// holds only panel.ui, so the picture test can use it as a folder where pic.png is absent.
class LoadUiReplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensure_app();
        m_pair = load_ui_type(QString::fromStdString(m_dir.write("panel.ui", replay_form)));
    }
    TempDir m_dir;
    UiTypePair m_pair;
};

// setupUi must apply the root's own properties to the passed widget: name, size 320x200 from the
// geometry, title, style sheet and layout. The widget must remain the parent's only direct child.
TEST_F(LoadUiReplay, TheGivenWidgetTakesTheTopLevelWidgetsPlace)
{
    QWidget parent;
    auto* widget = new QWidget(&parent);
    m_pair.first->setupUi(widget);

    EXPECT_EQ(widget->objectName(), "Panel");
    EXPECT_EQ(widget->size(), QSize(320, 200));
    EXPECT_EQ(widget->windowTitle(), QString::fromUtf8("面板"));
    EXPECT_EQ(widget->styleSheet(), "QLabel { color: red; }");
    EXPECT_EQ(widget->parentWidget(), &parent) << "no separate top-level widget is made";
    EXPECT_EQ(parent.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(qobject_cast<QVBoxLayout*>(widget->layout()), widget->findChild<QVBoxLayout*>("mainLayout"));
}

// currentIndex 1 selects the second page, "second". The cstring buddy links nameLabel to nameEdit.
// The form's connection wires lock's toggled(bool) to nameEdit's setDisabled(bool), so checking
// lock must disable the edit.
TEST_F(LoadUiReplay, ChildrenPagesBuddiesAndConnectionsAreKept)
{
    QWidget widget;
    m_pair.first->setupUi(&widget);
    for (const char* name : { "stack", "first", "second", "nameLabel", "nameEdit", "lock", "picture" })
        EXPECT_NE(widget.findChild<QWidget*>(name), nullptr) << name;

    auto* stack = widget.findChild<QStackedWidget*>("stack");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->currentWidget(), widget.findChild<QWidget*>("second"));
    auto* edit = widget.findChild<QLineEdit*>("nameEdit");
    EXPECT_EQ(widget.findChild<QLabel*>("nameLabel")->buddy(), edit);

    auto* lock = widget.findChild<QCheckBox*>("lock");
    lock->setChecked(true);
    EXPECT_FALSE(edit->isEnabled()) << "the form's connection was not made";
}

// The relative pixmap path pic.png is resolved against the working folder at the moment setupUi
// runs, not at load time. The pictures folder holds a 4x4 image, while m_dir does not, so the
// second widget gets a null pixmap.
TEST_F(LoadUiReplay, RelativePicturesFollowTheWorkingFolderAtSetup)
{
    TempDir pictures;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(pictures / "pic.png")));

    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(pictures.path())));
    QWidget found;
    m_pair.first->setupUi(&found);
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(m_dir.path())));
    QWidget missing;
    m_pair.first->setupUi(&missing);
    // Restores the working folder so later tests are not affected by the change.
    QDir::setCurrent(before);

    EXPECT_EQ(found.findChild<QLabel*>("picture")->pixmap(Qt::ReturnByValue).size(), QSize(4, 4));
    EXPECT_TRUE(missing.findChild<QLabel*>("picture")->pixmap(Qt::ReturnByValue).isNull());
}

} // namespace
