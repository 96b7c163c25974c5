/*
 * Checks the compiled stylesheet bundle under :/qss: which sheets it holds and under exactly which
 * names, that each is CRLF UTF-8 with only the known placeholders that Qt parses without a
 * warning, that the installer's two sheets hold exact rules in exact sections, and that it matches
 * the working tree. Every read goes through resource, which registers the bundle first, so the
 * tests may run in any order. parse breaks a sheet into its commented sections and the rules
 * inside them, and the expected rule tables are compared with its output entry by entry.
 */
#include "backend/plugins/ui/ImagePath.h"
#include "backend/plugins/ui/LoadUi.h"
#include "backend/plugins/ui/style/QssTools.h"

#include "ResourcesTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCodec>

#include <string>
#include <vector>

namespace
{

// Registers the bundle before each read so the result does not depend on which test runs first; a
// path that does not open gives an empty array.
QByteArray resource(const QString& path)
{
    register_stylesheet_bundle();
    return read_bytes(path);
}

// The thirty-eight names exactly as the bundle spells them; case matters, so MainWindows.qss and
// main_windows.qss are two sheets. The list also drives EverySheet and the working-tree
// comparison.
const QStringList all_sheets = { "MainWindows.qss",
                                 "NotificationWindow.qss",
                                 "Thumbnail.qss",
                                 "about.qss",
                                 "addassets.qss",
                                 "analyze_warning.qss",
                                 "asset_detailed_information.qss",
                                 "asset_management.qss",
                                 "asset_management_select_folder.qss",
                                 "asset_management_tips.qss",
                                 "auto_shutdown.qss",
                                 "batch_submit.qss",
                                 "c4d_params.qss",
                                 "delete_confirmation.qss",
                                 "environment_info.qss",
                                 "error.qss",
                                 "install.qss",
                                 "log.qss",
                                 "login.qss",
                                 "main_windows.qss",
                                 "max_render_params.qss",
                                 "message.qss",
                                 "message2.qss",
                                 "network_check.qss",
                                 "not_support.qss",
                                 "project_environment.qss",
                                 "project_info.qss",
                                 "proxy.qss",
                                 "remark.qss",
                                 "render_params.qss",
                                 "save_as_window.qss",
                                 "select_zone.qss",
                                 "setup.qss",
                                 "submit.qss",
                                 "tips.qss",
                                 "uninstall_confirm.qss",
                                 "update.qss",
                                 "user_info.qss" };

TEST(StylesheetBundle, HoldsExactlyTheThirtyEightSheets)
{
    register_stylesheet_bundle();
    QStringList found = QDir(":/qss").entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    QStringList expected = all_sheets;
    // Sorting both lists the same way makes the check independent of entryList's order; any extra
    // or missing file still fails it.
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
}

TEST(StylesheetBundle, NamesAreCaseSensitive)
{
    register_stylesheet_bundle();
    EXPECT_TRUE(QFile::exists(":/qss/MainWindows.qss"));
    EXPECT_TRUE(QFile::exists(":/qss/main_windows.qss"));
    // Both names exist, and their contents differ, so neither is an alias of the other.
    EXPECT_NE(resource(":/qss/MainWindows.qss"), resource(":/qss/main_windows.qss"));
    // Each name differs from a real one only in the case of the file or of the folder, and none
    // may open.
    for (const char* wrong :
         { ":/qss/mainwindows.qss", ":/qss/Install.qss", ":/qss/INSTALL.QSS", ":/QSS/install.qss" }) {
        QFile f(wrong);
        EXPECT_FALSE(f.open(QIODevice::ReadOnly)) << wrong;
    }
}

// Walks ImagePath's stylesheet entries and collects each path that does not open. Exactly these
// seven must be missing, in ImagePath's entry order. A sheet added to the bundle or another
// missing path both fail the check.
TEST(StylesheetBundle, SevenImagePathSheetsAreNotInTheBundle)
{
    register_stylesheet_bundle();
    QStringList missing;
    for (const auto& e : ImagePath::entries()) {
        if (e.kind != ImagePath::Kind::Stylesheet)
            continue;
        QFile f(ImagePath::value(e.name));
        if (!f.open(QIODevice::ReadOnly))
            missing << f.fileName();
    }
    const QStringList expected
        = { ":/qss/action.qss",  ":/qss/add_project.qss", ":/qss/color.qss",       ":/qss/new_project.qss",
            ":/qss/project.qss", ":/qss/project2.qss",    ":/qss/project_item.qss" };
    EXPECT_EQ(missing, expected);
}

// Every sheet: UTF-8 without BOM, CRLF only, only the eleven placeholders, non-ASCII only in the
// font name and in comments, and nothing that Qt's stylesheet parser rejects.
class EverySheet : public ::testing::TestWithParam<QString>
{
};

// The handler that was in force before capture was installed; it is put back after polishing.
QtMessageHandler previous_handler = nullptr;
// While set, capture stores Qt's messages here instead of passing them on.
QStringList* captured = nullptr;
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (captured)
        captured->append(message);
    else
        previous_handler(type, context, message);
}

TEST_P(EverySheet, IsCleanCrlfUtf8ThatQtParses)
{
    const QByteArray bytes = resource(":/qss/" + GetParam());
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("\xef\xbb\xbf")) << "byte-order mark";
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // A bare LF raises the \n count but not the \r\n count: "a\r\nb\n" gives 2 against 1.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << "bare LF";
    // The same check for a bare CR, which raises only the \r count.
    EXPECT_EQ(bytes.count("\r"), bytes.count("\r\n")) << "bare CR";

    // The state records how many bytes did not decode, which the returned text alone would not
    // reveal.
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    EXPECT_EQ(state.invalidChars, 0);

    QString outside_comments = text;
    // Non-greedy and with dot matching newlines, so each comment goes, even over several lines,
    // without swallowing the rules between two comments.
    outside_comments.remove(QRegularExpression("/\\*.*?\\*/", QRegularExpression::DotMatchesEverythingOption));
    outside_comments.remove(QString::fromUtf8("微软雅黑"));
    for (const QChar ch : outside_comments)
        EXPECT_LT(ch.unicode(), 0x80) << "non-ASCII outside comments: U+" << std::hex << ch.unicode();

    // [1-578] allows background 1 to 5, 7 and 8; the lookahead rejects a name that runs on, such
    // as $color_10, which format_qss would replace only in part.
    const QRegularExpression placeholder(
        "\\$(background_[1-578]|install_bgc|install_hover_bgc|color_[12])(?![0-9A-Za-z_])");
    // Equal counts mean that every $ begins one of the eleven placeholders.
    EXPECT_EQ(text.count('$'), text.count(placeholder)) << "a $ that is not one of the eleven placeholders";
    EXPECT_FALSE(QssTools::format_qss(text).contains('$'));

    // Qt reports stylesheet parse problems as messages, so these are captured only while the sheet
    // is applied and polished.
    ensure_app();
    QStringList messages;
    captured = &messages;
    previous_handler = qInstallMessageHandler(capture);
    QWidget widget;
    // A child button gives the QPushButton rules a widget to be applied to while polishing.
    QPushButton button(&widget);
    widget.setStyleSheet(QssTools::format_qss(text));
    widget.ensurePolished();
    button.ensurePolished();
    // Restored before the expectation, so later messages reach the usual handler again.
    qInstallMessageHandler(previous_handler);
    captured = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// gtest accepts only letters, digits and underscores in names, so '.' becomes '_'.
INSTANTIATE_TEST_SUITE_P(Bundle, EverySheet, ::testing::ValuesIn(all_sheets.begin(), all_sheets.end()),
                         [](const auto& row) { return QString(row.param).replace('.', '_').toStdString(); });

// A sheet as rules in their commented sections.
struct Rule {
    // Name of the section open when the rule was read, or empty outside any section.
    std::string section;
    std::string selector;
    // Each trimmed and non-empty, with inner spacing kept, so a double space in the file must also
    // be in the expected text.
    std::vector<std::string> declarations;
    bool operator==(const Rule& o) const
    {
        return section == o.section && selector == o.selector && declarations == o.declarations;
    }
};

struct ParsedSheet {
    std::vector<std::string> sections; // in order, each opened and closed
    std::vector<Rule> rules;
};

// Reports section nesting errors as failures but keeps parsing, so one bad marker does not hide
// the rule comparison.
ParsedSheet parse(const QString& text)
{
    ParsedSheet sheet;
    // Each match is either a comment (group 1, its text without surrounding space) or a rule
    // (group 2, the selector up to {, and group 3, the body up to the first }). globalMatch skips
    // text that matches neither.
    static const QRegularExpression token("\\s*(?:/\\*\\s*(.*?)\\s*\\*/|([^{}]+?)\\s*\\{([^}]*)\\})",
                                          QRegularExpression::DotMatchesEverythingOption);
    // A section marker is a comment holding one word, a space, then Start or End.
    static const QRegularExpression marker("^(\\w+) (Start|End)$");
    QString open;
    auto it = token.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Group 1 has a start of at least 0 only when the comment branch matched.
        if (m.capturedStart(1) >= 0) {
            const auto mm = marker.match(m.captured(1));
            if (!mm.hasMatch())
                continue; // an ordinary comment
            // Sections may not nest: opening one while another is open fails the test, though the
            // new one is still recorded.
            if (mm.captured(2) == "Start") {
                EXPECT_TRUE(open.isEmpty())
                    << "section " << mm.captured(1).toStdString() << " opened inside " << open.toStdString();
                open = mm.captured(1);
                sheet.sections.push_back(open.toStdString());
            } else {
                // An End must name the section that is currently open.
                EXPECT_EQ(open, mm.captured(1)) << "section closed out of order";
                open.clear();
            }
            continue;
        }
        // A rule takes the name of the open section; outside every section it gets an empty name.
        Rule rule{ open.toStdString(), m.captured(2).trimmed().toStdString(), {} };
        // A body of " a:1; ;b:2 " yields a:1 and b:2; a lone space between semicolons is dropped
        // by the trim check.
        for (const QString& d : m.captured(3).split(';', Qt::SkipEmptyParts)) {
            if (!d.trimmed().isEmpty())
                rule.declarations.push_back(d.trimmed().toStdString());
        }
        sheet.rules.push_back(rule);
    }
    EXPECT_TRUE(open.isEmpty()) << "section left open";
    return sheet;
}

// Prints a rule as, for example, "[Extra] #Form { outline: 0px; }", so a failed table comparison
// shows readable rows.
void PrintTo(const Rule& r, std::ostream* os)
{
    *os << "[" << r.section << "] " << r.selector << " {";
    for (const auto& d : r.declarations)
        *os << " " << d << ";";
    *os << " }";
}

// Both installer sheets must open these seventeen sections in this order, including sections that
// hold no rules.
const std::vector<std::string> section_order
    = { "Extra",          "QFrame",    "QWidget",     "QGroupBox",    "QScrollArea", "QLable",
        "QLineEdit",      "QTextEdit", "QPushButton", "QRadioButton", "QCheckBox",   "QSpinBox",
        "QDoubleSpinBox", "QComboBox", "QTreeView",   "QListView",    "QScrollBar" };

// Font declarations exactly as the install sheet writes them, with no space after the colon.
const std::string font12 = "font:12px '\xe5\xbe\xae\xe8\xbd\xaf\xe9\x9b\x85\xe9\xbb\x91'";
const std::string font14 = "font:14px '\xe5\xbe\xae\xe8\xbd\xaf\xe9\x9b\x85\xe9\xbb\x91'";

// The expected rules of install.qss as raw text: the placeholders are not formatted, and the
// spacing must match exactly, such as the double space in "border: 0px solid  #202020".
const std::vector<Rule> install_rules = {
    { "Extra", "#Form", { "outline: 0px" } },
    { "Extra", "QProgressBar", { "background:#202020", "border:none" } },
    { "Extra", "QProgressBar::chunk", { "background:$color_1" } },
    { "QGroupBox", "QGroupBox", { "background: transparent", "border: 0px solid  #202020", "border-radius:0px" } },
    { "QGroupBox",
      "#groupBox, #groupBox_2, #groupBox_4, #groupBox_6, #groupBox_7, #groupBox_12, #groupBox_13",
      { "background:#202020", "border:0px solid  #202020", "border-radius:0px" } },
    { "QGroupBox",
      "#groupBox_3, #groupBox_8, #groupBox_9, #groupBox_10, #groupBox_11",
      { "background:#2F2F2F", "border:0px solid  #202020", "border-radius:0px" } },
    { "QGroupBox", "#groupBox_14", { "border-radius:0px" } },
    { "QLable", "#label_5", { "background:none", font12, "font-weight:bold", "color: #888888" } },
    { "QLable", "#label_46", { "color: #999999", font14, "font-weight:bold" } },
    { "QLable", "#label_10, #label_9", { "color:#B2B2B2", font14 } },
    { "QLable", "#label_8", { "color:$color_1", "font:26px '\xe5\xbe\xae\xe8\xbd\xaf\xe9\x9b\x85\xe9\xbb\x91'" } },
    { "QLable",
      "#downloadPath",
      { "color:#E6E6E6", font12, "font-weight:bold", "border: 1px solid $color_1", "border-radius: 4px",
        "background-color:#202020" } },
    { "QLable",
      "#downloadPath_2",
      { "color:#B2B2B2", font12, "font-weight:bold", "border: 0px solid #606060", "border-radius: 2px",
        "background-color:none" } },
    { "QLable", "#label_6, #label_7", { "background:none", font14, "font-weight:bold", "color: $color_1" } },
    { "QLable", "#label, #label_2, #label_3", { "image:url(./backend/plugins/ui/image/logo_install.png)" } },
    { "QPushButton",
      "#basic_set_verifyButton",
      { "color:  #888888", "border-width: 1px", "border-style: solid", "border-color: #555555", "border-radius: 4px",
        "background-color:none", font12 } },
    { "QPushButton",
      "#basic_set_verifyButton:hover",
      { "background-color: $install_bgc", "color: #E6E6E6", "border-width: 0px" } },
    { "QPushButton",
      "#login_login_pushButton",
      { "color: #E6E6E6", "background-color: $install_bgc", "border-width: 0px", "border-style: solid",
        "border-color: #888888", "border-radius:4px", font12 } },
    { "QPushButton", "#login_login_pushButton:hover", { "background-color:$install_hover_bgc" } },
    { "QPushButton",
      "#basic_set_verifyButton_4",
      { "color: $install_bgc", "border-width: 0px", "border-style: solid", "border-color: #207860",
        "border-radius: 4px", "background-color:#202020", font12, "font-weight:bold" } },
    { "QPushButton",
      "#basic_set_verifyButton_4:hover",
      { "background-color: #454545", "color: $color_1", "border-width: 0px", "border-style: solid",
        "border-color: #454545" } },
    { "QPushButton",
      "#basic_set_verifyButton_2",
      { "color:  #E6E6E6", "border-width: 0px", "border-style: solid", "border-color: #207860", "border-radius: 4px",
        "background-color:$background_3", font12, "font-weight:bold" } },
    { "QPushButton", "#basic_set_verifyButton_2:hover", { "background-color: $install_hover_bgc" } },
    { "QPushButton",
      "#basic_set_verifyButton_3",
      { "color:  #999999", "border-width: 1px", "border-style: solid", "border-color: #555555", "border-radius: 4px",
        "background-color:#3B3B3B", font12, "font-weight:bold" } },
    { "QPushButton",
      "#basic_set_verifyButton_3:hover",
      { "background-color: #555555", "color: #999999", "border-width: 1px", "border-style: solid",
        "border-color: #555555" } },
    { "QPushButton",
      "#login_login_pushButton_2",
      { "color: #FFFFFF", "background-color: $install_bgc", "border-width: 0px", "border-style: solid",
        "border-color: #888888", "border-radius:4px", font12, "font-weight:bold" } },
    { "QPushButton",
      "#login_login_pushButton_2:hover",
      { "color:#FFFFFF", "border-width: 0px", "border-style: solid", "border-color: #5ABD5A", "border-radius: 4px",
        "background-color:$install_hover_bgc" } },
    { "QCheckBox",
      "QCheckBox",
      { "color:#CCCCCC", "font:12px \"\xe5\xbe\xae\xe8\xbd\xaf\xe9\x9b\x85\xe9\xbb\x91\"", "font-weight:bold",
        "text-align:left" } },
    { "QCheckBox", "QCheckBox::indicator::unchecked", { "image: url(./backend/plugins/ui/image/checkbox_hove.png)" } },
    { "QCheckBox", "QCheckBox::indicator::checked", { "image: url(./backend/plugins/ui/image/checkbox_pressed.png)" } },
    { "QCheckBox", "QCheckBox::indicator", { "width: 13px", "height: 13px" } },
};

// The same declaration with a space after the colon, as the uninstall sheet writes it.
const std::string font12s = "font: 12px '\xe5\xbe\xae\xe8\xbd\xaf\xe9\x9b\x85\xe9\xbb\x91'";
const std::vector<Rule> uninstall_rules = {
    { "QFrame", "#frame", { "border: 1px solid #444444", "border-radius: 0px", "background: #1E1E1E" } },
    { "QTextEdit", "QTextEdit", { font12s, "color: #999999", "background-color: transparent", "line-height: 22px" } },
    { "QPushButton",
      "QPushButton#confirm_pushButton",
      { font12s, "color:  $color_2", "border: 0px solid #207860", "border-radius: 4px",
        "background-color: $background_1" } },
    { "QPushButton", "QPushButton:hover#confirm_pushButton", { "background-color: $background_2" } },
    { "QPushButton",
      "QPushButton#cancel_pushButton",
      { font12s, "color:  #888888", "border: 0px solid #777777", "border-radius: 4px", "background-color: #333333" } },
    { "QPushButton", "QPushButton:hover#cancel_pushButton", { "background-color: #3D3D3D" } },
};

// rules points at the expected table; bytes is the exact file size and lines the number of CRLF
// pairs.
struct SheetCase {
    const char* name;
    const char* path;
    const std::vector<Rule>* rules;
    int bytes;
    int lines;
};

void PrintTo(const SheetCase& row, std::ostream* os)
{
    *os << row.name;
}

class InstallerSheet : public ::testing::TestWithParam<SheetCase>
{
};

TEST_P(InstallerSheet, HoldsTheRulesInOrderInTheirSections)
{
    const SheetCase c = GetParam();
    const QByteArray bytes = resource(c.path);
    const ParsedSheet sheet = parse(QString::fromUtf8(bytes));
    EXPECT_EQ(sheet.sections, section_order);
    EXPECT_EQ(sheet.rules, *c.rules);
}

TEST_P(InstallerSheet, HasItsSizeAndLineCount)
{
    // The exact size catches what parse cannot see, such as changed spacing around rules, ordinary
    // comments or text outside any rule.
    const SheetCase c = GetParam();
    const QByteArray bytes = resource(c.path);
    EXPECT_EQ(bytes.size(), c.bytes);
    EXPECT_EQ(bytes.count("\r\n"), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Installer, InstallerSheet,
                         ::testing::Values(SheetCase{ "Install", ":/qss/install.qss", &install_rules, 4910, 266 },
                                           SheetCase{ "UninstallConfirm", ":/qss/uninstall_confirm.qss",
                                                      &uninstall_rules, 1529, 85 }),
                         [](const auto& row) { return std::string(row.param.name); });

// Compares each working-tree file with its bundled copy byte for byte.
TEST(StylesheetBundle, WorkingTreeSheetsAreWhatTheBundleHolds)
{
    // The bundle is compiled from the working tree; a checkout with LF line ends would ship LF.
    for (const QString& name : all_sheets)
        EXPECT_EQ(read_bytes(source_path("qss/" + name)), resource(":/qss/" + name)) << name.toStdString();
}

} // namespace
