// The start and custom-path pages: the agreement check, the page buttons, the browse rule and the space line.
#include "UiTestEnvironment.h"

#include "InstallConfig.h"
#include "TestSupport.h"
#include "backend/plugins/ui/style/QssTools.h"
#include "installer/OSThread.h"
#include "installer_ui/VantoraInstall.h"
#include "platform/HostPath.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QThread>

#include <algorithm>

#include <sys/statvfs.h>
#include <unistd.h>

namespace
{

// Builds the installer and looks up, by object name, the page stack, the agreement checkbox and
// the group box framing it. Tests then drive the pages with mouse events.
class PageFlowTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        install = make_install();
        pages = child<QStackedWidget>(install.get(), "stackedWidget");
        box = child<QCheckBox>(install.get(), "setup_language_china_checkBox");
        frame = child<QGroupBox>(install.get(), "groupBox_14");
    }

    // A full press-and-release click. Page buttons react on release, so a press alone would not
    // change the page.
    void release(const char* button) { QTest::mouseClick(child<QPushButton>(install.get(), button), Qt::LeftButton); }

    // Object name of the visible page, which is what every page assertion compares.
    QString current_page() const { return pages->currentWidget()->objectName(); }

    std::unique_ptr<VantoraInstall> install;
    QStackedWidget* pages = nullptr;
    QCheckBox* box = nullptr;
    QGroupBox* frame = nullptr;
};

TEST_F(PageFlowTest, StartsOnTheStartPageWithTheBoxCheckedAndTheDefaultTarget)
{
    EXPECT_EQ(current_page(), "installer_start_page");
    EXPECT_TRUE(box->isChecked());
    // No look of its own until the first refused press.
    EXPECT_EQ(frame->styleSheet(), QString());
    // The target field starts with the default install path from config().
    EXPECT_EQ(child<QLineEdit>(install.get(), "downloadPath")->text(),
              QString::fromStdString(config().exe_install_path));
    EXPECT_EQ(child<QLabel>(install.get(), "label_5")->text(), VantoraInstall::user_agreement());
    // Construction alone does not start the worker thread.
    EXPECT_FALSE(install->os_work->isRunning());
}

// Construction prints exactly "main id ", the decimal thread id and a newline. That id must equal
// the constructing thread's QThread::currentThreadId.
TEST_F(PageFlowTest, ConstructionPrintsTheInterfaceThreadIdOnce)
{
    testing::internal::CaptureStdout();
    auto another = make_install();
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
    const auto match = QRegularExpression(R"(^main id (\d+)\n$)").match(printed);
    ASSERT_TRUE(match.hasMatch()) << printed.toStdString();
    EXPECT_EQ(match.captured(1).toULongLong(), reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

// All placeholders are filled, so no '$' remains. The agreement title sits in a span coloured with
// the theme's color_1, and the link is an https address ending in /user_agreement.html.
TEST_F(PageFlowTest, AgreementTextCarriesTheThemeColourAndTheAgreementLink)
{
    const QString& text = VantoraInstall::user_agreement();
    EXPECT_FALSE(text.contains('$'));
    EXPECT_TRUE(text.contains("style=\"color:" + QssTools::Theme->color_1 + ";\">《Vantora用户服务协议》</span>"));
    EXPECT_TRUE(QRegularExpression(R"(href="https://[^"]+/user_agreement\.html")").match(text).hasMatch());
}

// The error style uses the red colour exactly four times. Replacing all four with "transparent"
// must give group_style character for character, so the two styles cannot drift apart.
TEST_F(PageFlowTest, TransparentLookDiffersFromTheRedOneOnlyInItsColour)
{
    QString red = VantoraInstall::group_error_style;
    EXPECT_EQ(red.count("#FF4A4A"), 4);
    EXPECT_EQ(red.replace("#FF4A4A", "transparent"), VantoraInstall::group_style);
}

// start_page is where the press happens and button is what is pressed while the box is unchecked.
struct RefusedPress {
    const char* name;
    const char* start_page;
    const char* button;
};

void PrintTo(const RefusedPress& row, std::ostream* os)
{
    *os << row.name;
}

class RefusedPressTest : public PageFlowTest, public ::testing::WithParamInterface<RefusedPress>
{
};

TEST_P(RefusedPressTest, AnUncheckedBoxTurnsTheFrameRedAndStaysOnThePage)
{
    // The custom page is reached while the box is still checked, because that move is allowed.
    if (std::string(GetParam().start_page) == "installer_custom_page") {
        release("basic_set_verifyButton");
    }
    ASSERT_EQ(current_page(), GetParam().start_page);
    box->setChecked(false);

    release(GetParam().button);

    // A refused press turns the frame red, stays on the page, starts no worker thread and does not
    // start refresh_time.
    EXPECT_EQ(frame->styleSheet(), VantoraInstall::group_error_style);
    EXPECT_EQ(current_page(), GetParam().start_page);
    EXPECT_FALSE(install->os_work->isRunning());
    EXPECT_FALSE(install->refresh_time.isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, RefusedPressTest,
    ::testing::Values(RefusedPress{ "StartInstall", "installer_start_page", "login_login_pushButton" },
                      RefusedPress{ "CustomInstall", "installer_start_page", "basic_set_verifyButton" },
                      RefusedPress{ "CustomPageInstall", "installer_custom_page", "basic_set_verifyButton_2" }),
    [](const auto& info) { return std::string(info.param.name); });

// Checking the box restores the normal frame, and unchecking it does not bring the red back. Only
// the next refused press turns the frame red again.
TEST_F(PageFlowTest, CheckingTheBoxClearsTheRedFrameAndUncheckingDoesNotBringItBack)
{
    box->setChecked(false);
    release("login_login_pushButton");
    ASSERT_EQ(frame->styleSheet(), VantoraInstall::group_error_style);

    box->setChecked(true);
    EXPECT_EQ(frame->styleSheet(), VantoraInstall::group_style);
    box->setChecked(false);
    EXPECT_EQ(frame->styleSheet(), VantoraInstall::group_style);

    release("basic_set_verifyButton");
    EXPECT_EQ(frame->styleSheet(), VantoraInstall::group_error_style);
}

// Back (basic_set_verifyButton_3) works with the box unchecked and leaves the frame with no style
// sheet at all.
TEST_F(PageFlowTest, CustomInstallAndBackMoveBetweenThePagesAndBackIgnoresTheBox)
{
    release("basic_set_verifyButton");
    EXPECT_EQ(current_page(), "installer_custom_page");
    release("basic_set_verifyButton_3");
    EXPECT_EQ(current_page(), "installer_start_page");

    release("basic_set_verifyButton");
    box->setChecked(false);
    release("basic_set_verifyButton_3");
    EXPECT_EQ(current_page(), "installer_start_page");
    EXPECT_EQ(frame->styleSheet(), QString());
}

// The page does not change on press, only on release.
TEST_F(PageFlowTest, PageButtonsActOnReleaseNotOnPress)
{
    auto* button = child<QPushButton>(install.get(), "basic_set_verifyButton");
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(current_page(), "installer_start_page");
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(current_page(), "installer_custom_page");
}

TEST_F(PageFlowTest, BothInstallButtonsLeadToTheProgressPage)
{
    // Without a pointer file the run stops on the progress page; reaching it is what matters here.
    release("login_login_pushButton");
    EXPECT_EQ(current_page(), "installing_page");

    // A second installer is built because the first one now sits on the progress page.
    auto second = make_install();
    auto* second_pages = child<QStackedWidget>(second.get(), "stackedWidget");
    QTest::mouseClick(child<QPushButton>(second.get(), "basic_set_verifyButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(second.get(), "basic_set_verifyButton_2"), Qt::LeftButton);
    EXPECT_EQ(second_pages->currentWidget()->objectName(), "installing_page");
}

// The line shows a fixed required size and the free space with two decimals. That figure is
// compared with statvfs of "/" within 0.5.
TEST_F(PageFlowTest, SpaceLineShowsTheRequiredSizeAndTheFreeSpaceOfDriveC)
{
    const QString line = child<QLabel>(install.get(), "downloadPath_2")->text();
    const auto match = QRegularExpression(R"(^所需空间：200MB   可用空间：(\d+\.\d\d)GB$)").match(line);
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();
    // Drive C: is the root folder here. Other programs write meanwhile: the figure agrees to within what they
    // can write in between (megabytes or a divisor of 1000 would be far off on any disk of a few gigabytes free).
    struct statvfs root {
    };
    ASSERT_EQ(::statvfs("/", &root), 0);
    // Free bytes over 1024³, e.g. 2,621,440 free blocks of 4096 bytes give 10.00.
    const double root_gb = static_cast<double>(root.f_bavail) * root.f_frsize / (1024.0 * 1024.0 * 1024.0);
    EXPECT_NEAR(match.captured(1).toDouble(), root_gb, 0.5);
}

// chosen is what the dialog returns; a null field means the text must stay as it was.
struct BrowseCase {
    const char* name;
    QString chosen;
    QString field;
};

void PrintTo(const BrowseCase& row, std::ostream* os)
{
    *os << row.name;
}

class BrowseTest : public PageFlowTest, public ::testing::WithParamInterface<BrowseCase>
{
};

// Browse acts on press and calls the dialog once, with the installer as owner and a fixed caption.
// The chosen folder gets VtClient appended, with slashes turned into backslashes: "D:/" gives
// "D:\\VtClient" with no doubled separator, a folder already named VtClient still gets another,
// and a cancel leaves the field alone.
TEST_P(BrowseTest, ChosenFolderGetsVtClientWithBackslashes)
{
    QString caption;
    QString start_folder;
    int calls = 0;
    install->seams.existing_directory = [&](QWidget* owner, const QString& title, const QString& dir) {
        EXPECT_EQ(owner, install.get());
        caption = title;
        start_folder = dir;
        ++calls;
        return GetParam().chosen;
    };
    auto* field = child<QLineEdit>(install.get(), "downloadPath");
    const QString before = field->text();

    // The browse button acts at the press.
    QTest::mousePress(child<QPushButton>(install.get(), "basic_set_verifyButton_4"), Qt::LeftButton);

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(caption, "选取文件夹");
    // Before the first install the default target is not there: the dialog opens on the folder above it that is.
    EXPECT_EQ(start_folder, QString::fromStdString(scratch_folder() + "/appdata"));
    // A null field marks the cancel case.
    EXPECT_EQ(field->text(), GetParam().field.isNull() ? before : GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(Folders, BrowseTest,
                         ::testing::Values(BrowseCase{ "Folder", "D:/Games", "D:\\Games\\VtClient" },
                                           BrowseCase{ "DriveRoot", "D:/", "D:\\VtClient" },
                                           BrowseCase{ "AlreadyVtClient", "D:/Games/VtClient",
                                                       "D:\\Games\\VtClient\\VtClient" },
                                           BrowseCase{ "Cancelled", QString(), QString() }),
                         [](const auto& info) { return std::string(info.param.name); });

/// The host path `path` in the Windows form that the field holds.
std::string windows_form(const std::string& path)
{
    // Drive C: is the root folder here, so prefixing "C:" maps a host path onto it, e.g. "/tmp/x"
    // becomes "C:\\tmp\\x".
    std::string text = "C:" + path;
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// field builds the text from the scratch folder; start is the expected dialog folder relative to
// it.
struct StartCase {
    const char* name;
    /// The field's text, given the scratch folder in Windows form.
    std::string (*field)(const std::string& scratch);
    /// Where the dialog opens, relative to the scratch folder; null for the dialog's own choice.
    const char* start;
};

void PrintTo(const StartCase& row, std::ostream* os)
{
    *os << row.name;
}

class BrowseStartTest : public PageFlowTest, public ::testing::WithParamInterface<StartCase>
{
};

// The scratch folder holds Games, real/deep, a file a.txt and a link "link" to real/deep. The
// dialog must open on the deepest existing folder on the field's path, falling back to the scratch
// folder itself, or on an empty string for a relative field.
TEST_P(BrowseStartTest, DialogOpensOnTheFieldsFolderOrTheNearestOneAboveIt)
{
    TempDir dir;
    dir.write("Games/keep.txt", "");
    dir.write("real/deep/keep.txt", "");
    dir.write("a.txt", "");
    // The link is absolute, so it resolves the same from any working directory.
    ASSERT_EQ(::symlink((dir / "real/deep").c_str(), (dir / "link").c_str()), 0);
    QString start_folder;
    install->seams.existing_directory = [&](QWidget*, const QString&, const QString& start) {
        start_folder = start;
        return QString();
    };
    install->downloadPath->setText(QString::fromStdString(GetParam().field(windows_form(dir.path()))));

    QTest::mousePress(child<QPushButton>(install.get(), "basic_set_verifyButton_4"), Qt::LeftButton);

    // An empty start means the scratch folder itself; null means the dialog receives an empty
    // string.
    const std::string expected = GetParam().start == nullptr ? "" : dir.path() + GetParam().start;
    EXPECT_EQ(start_folder.toStdString(), expected);
}

// A file on the way counts as missing, so its parent is used. A link is kept by name rather than
// resolved to real/deep, and ".." after it removes "link" as text.
INSTANTIATE_TEST_SUITE_P(
    Fields, BrowseStartTest,
    ::testing::Values(
        StartCase{ "ExistingFolder", [](const std::string& d) { return d + "\\Games"; }, "/Games" },
        StartCase{ "MissingClientFolder", [](const std::string& d) { return d + "\\Vantora\\VtClient"; }, "" },
        StartCase{ "FileOnTheWay", [](const std::string& d) { return d + "\\a.txt\\VtClient"; }, "" },
        StartCase{ "LinkToAFolder", [](const std::string& d) { return d + "\\link\\VtClient"; }, "/link" },
        // As on Windows, ".." takes away the name before it, not what a link leads to.
        StartCase{ "DotDotAfterALink", [](const std::string& d) { return d + "\\link\\..\\Games\\VtClient"; },
                   "/Games" },
        StartCase{ "Relative", [](const std::string&) { return std::string("VtClient"); }, nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
