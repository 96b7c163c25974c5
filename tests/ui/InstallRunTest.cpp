// One install from the button press to the launch request: the pointer file, the worker, the finishing
// steps, the carousel and the way back after a failure.
#include "UiTestEnvironment.h"

#include "InstallConfig.h"
#include "TestSupport.h"
#include "installer/OSThread.h"
#include "installer_ui/FailureMessageLabel.h"
#include "installer_ui/VantoraInstall.h"
#include "platform/InstallLock.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/WinPath.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>

#include <gmock/gmock.h>

#include <vector>

namespace
{

// The uninstall entry whose EstimatedSize the shell-extension step checks, proving the registry
// step wrote it first.
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantora";

// Each test gets a fresh install page, with the page stack looked up once.
class InstallRunTest : public UiTest
{
protected:
    // The base SetUp runs first. The seams then make the process count as admin, so the elevation
    // branch is never needed. run_and_wait records each command line and reports 0. shell_execute
    // fails the test if it is ever reached and returns 42 only to satisfy its type.
    void SetUp() override
    {
        UiTest::SetUp();
        install = make_install();
        pages = child<QStackedWidget>(install.get(), "stackedWidget");
        // Nothing here may start the real registration tool.
        install->seams.is_admin = [] { return true; };
        // Captures this so that lines land in shell_ext_lines. A test that replaces this seam must
        // record lines itself, as the ordered run below does.
        install->seams.run_and_wait = [this](const std::string& line) {
            shell_ext_lines.push_back(line);
            return 0;
        };
        install->seams.shell_execute = [](const std::string&, const std::string&, const std::string&, int) {
            ADD_FAILURE() << "the elevation branch ran";
            return std::intptr_t{ 42 };
        };
    }

    // Pages are told apart by the object name of the stack's current widget.
    QString current_page() const { return pages->currentWidget()->objectName(); }

    void press_install()
    {
        QTest::mouseClick(child<QPushButton>(install.get(), "login_login_pushButton"), Qt::LeftButton);
    }

    // Polls, processing events, until the named page is current or ms runs out (30 s by default).
    // It returns false on timeout, so callers wrap it in ASSERT_TRUE.
    bool wait_for_page(const char* page, int ms = 30000)
    {
        return QTest::qWaitFor([&] { return current_page() == page; }, ms);
    }

    std::unique_ptr<VantoraInstall> install;
    QStackedWidget* pages = nullptr;
    std::vector<std::string> shell_ext_lines;
};

// The bytes written as the pointer file, and the payload folder resource_path must return for
// them.
struct PointerCase {
    const char* name;
    std::string bytes;
    QString payload;
};

void PrintTo(const PointerCase& row, std::ostream* os)
{
    *os << row.name;
}

class PointerFileTest : public InstallRunTest, public ::testing::WithParamInterface<PointerCase>
{
};

// The whole file text is the folder, unchanged. A trailing CR LF and every byte order mark are
// kept: two marks give two U+FEFF characters.
TEST_P(PointerFileTest, WholeTextIsThePayloadFolder)
{
    write_pointer(GetParam().bytes);
    EXPECT_EQ(install->resource_path(), GetParam().payload);
}

INSTANTIATE_TEST_SUITE_P(Texts, PointerFileTest,
                         ::testing::Values(PointerCase{ "Plain", "D:\\payload", "D:\\payload" },
                                           PointerCase{ "TrailingCrLfKept", "D:\\payload\r\n", "D:\\payload\r\n" },
                                           PointerCase{ "LoneCrKept", "D:\\a\rb", "D:\\a\rb" },
                                           PointerCase{ "ByteOrderMarkKept",
                                                        "\xEF\xBB\xBF"
                                                        "D:\\p",
                                                        QString(QChar(0xFEFF)) + "D:\\p" },
                                           PointerCase{ "EveryByteOrderMarkKept",
                                                        "\xEF\xBB\xBF\xEF\xBB\xBF"
                                                        "D:\\p",
                                                        QString(2, QChar(0xFEFF)) + "D:\\p" },
                                           PointerCase{ "Chinese", "D:\\渲染 包", QString::fromUtf8("D:\\渲染 包") }),
                         [](const auto& info) { return std::string(info.param.name); });

// present false leaves no pointer file at all; says is the expected end of the error text.
struct BadPointerCase {
    const char* name;
    bool present;
    std::string bytes;
    std::string says; ///< what the message ends with, after the file's name
};

void PrintTo(const BadPointerCase& row, std::ostream* os)
{
    *os << row.name;
}

class BadPointerFileTest : public InstallRunTest, public ::testing::WithParamInterface<BadPointerCase>
{
};

// start_install must throw before it changes anything. The message must name tmp.txt by its full
// backslashed path and end with the row's reason. The chosen target must keep its earlier value,
// and the worker must have no source folder and must not be running.
TEST_P(BadPointerFileTest, StartNamesTheFileAndLeavesTheWorkerAlone)
{
    if (GetParam().present) {
        write_pointer(GetParam().bytes);
    }
    // A sentinel, so any overwrite by the failed start shows.
    install->current_user_set_path = "D:\\before";

    try {
        install->start_install();
        ADD_FAILURE() << "start_install did not throw";
    } catch (const std::runtime_error& e) {
        // The path is built with backslashes because that is the form the message is checked for.
        const std::string expected_file = winpath::to_backslashes(config().appdata_path) + "\\VtClient\\tmp.txt";
        EXPECT_NE(std::string(e.what()).find(expected_file), std::string::npos) << e.what();
        EXPECT_THAT(e.what(), testing::EndsWith(GetParam().says));
    }
    EXPECT_EQ(install->current_user_set_path, "D:\\before");
    EXPECT_TRUE(install->os_work->old_file.isEmpty());
    EXPECT_FALSE(install->os_work->isRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadPointerFileTest,
    ::testing::Values(
        // The system's text with its code, and the file named once.
        BadPointerCase{ "Missing", false, "", "tmp.txt: " + platform::error_text(2) },
        BadPointerCase{ "NotUtf8", true, "D:\\\xFF\xFEpayload", "tmp.txt is not valid UTF-8 text" },
        BadPointerCase{ "Nul", true, std::string("D:\\p\0\\x", 7), "holds a control character" },
        BadPointerCase{ "Utf16WithoutMark", true, std::string("D\0:\0\\\0p\0", 8), "holds a control character" },
        BadPointerCase{ "Escape", true, "D:\\p\x1b[2J", "holds a control character" }),
    [](const auto& info) { return std::string(info.param.name); });

// A successful run copies nested and non-ASCII files. It makes the desktop shortcut before the
// first registry write and that write before the shell-extension registration. Only after all of
// these does the success page appear.
TEST_F(InstallRunTest, RunCopiesThePayloadAndFinishesInOrderOnTheSuccessPage)
{
    TempDir payload;
    payload.write("VtLauncher.exe", "launcher");
    payload.write("plugins/VtShellExt.dll", "dll");
    payload.write("docs/说明.txt", "readme");
    TempDir parent;
    const QString target = QString::fromStdString(parent.path() + "/VtClient");
    write_pointer(payload.path());
    child<QLineEdit>(install.get(), "downloadPath")->setText(target);

    std::vector<std::string> steps;
    const QString desktop_link = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/"
        + QString::fromStdString(config().lnk_name);
    // Wraps the original seam. Only the first write adds "registry", which is when the shortcut
    // must already exist; every write is then forwarded unchanged.
    auto write = install->seams.write_reg_value;
    install->seams.write_reg_value
        = [&, write](platform::RegKey& key, const std::string& name, const platform::RegValue& value) {
              if (steps.empty()) {
                  steps.push_back("registry");
                  EXPECT_TRUE(QFileInfo(desktop_link).isSymLink()) << "the desktop shortcut comes first";
              }
              write(key, name, value);
          };
    // Replaces the fixture's seam, so it records the line itself. Reading EstimatedSize (204800)
    // proves the uninstall entry was written earlier, and the page check proves this step runs
    // before the success page.
    install->seams.run_and_wait = [&](const std::string& line) {
        steps.push_back("shell_ext");
        shell_ext_lines.push_back(line);
        EXPECT_EQ(platform::RegKey::open(kUninstallKey).query("EstimatedSize").dword, 204800u);
        EXPECT_NE(current_page(), "installer_success_page");
        return 0;
    };

    press_install();
    // Right after the click the progress page shows while the worker copies; the success page
    // comes later, hence the wait.
    EXPECT_EQ(current_page(), "installing_page");
    ASSERT_TRUE(wait_for_page("installer_success_page"));

    // Exactly these two entries: repeated registry writes add nothing after the first.
    EXPECT_EQ(steps, (std::vector<std::string>{ "registry", "shell_ext" }));
    EXPECT_EQ(child<QProgressBar>(install.get(), "progressBar")->value(), 100);
    EXPECT_EQ(install->current_user_set_path, target);
    EXPECT_EQ(install->os_work->new_file, target);
    EXPECT_EQ(read_file(parent.path() + "/VtClient/docs/说明.txt"), "readme");
    EXPECT_EQ(read_file(parent.path() + "/VtClient/plugins/VtShellExt.dll"), "dll");
    EXPECT_EQ(QFileInfo(desktop_link).symLinkTarget(), target + "/VtLauncher.exe");
    EXPECT_EQ(shell_ext_lines.at(0),
              "C:\\Windows\\System32\\regsvr32.exe /s \"" + target.toStdString() + "\\VtShellExt.dll\"");
    // The carousel keeps turning on the success page.
    EXPECT_TRUE(install->refresh_time.isActive());
    // The failure line may not exist at all on this page; if it does, it must be hidden.
    const auto* failure = install->findChild<QLabel*>(QStringLiteral("install_failed_label"));
    EXPECT_TRUE(failure == nullptr || failure->isHidden());
}

// A missing pointer file stops the run on the progress page with the back button shown, the
// carousel stopped and the bar hidden. Going back restores the start page with the bar reset to 0.
// The same window then installs once a pointer file exists.
TEST_F(InstallRunTest, MissingPointerFileIsShownAndTheUserCanStartAgain)
{
    press_install();
    const QLabel* message = shown_failure_line(install.get());
    ASSERT_NE(message, nullptr);
    auto* back = child<QPushButton>(install.get(), "install_failed_back_button");
    ASSERT_EQ(current_page(), "installing_page");
    EXPECT_FALSE(back->isHidden());
    EXPECT_TRUE(message->text().startsWith("安装失败：")) << message->text().toStdString();
    EXPECT_TRUE(message->text().contains("tmp.txt"));
    EXPECT_FALSE(install->refresh_time.isActive());
    EXPECT_FALSE(install->os_work->isRunning());
    auto* progress = child<QProgressBar>(install.get(), "progressBar");
    EXPECT_TRUE(progress->isHidden());

    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(current_page(), "installer_start_page");
    EXPECT_TRUE(message->isHidden());
    EXPECT_TRUE(back->isHidden());
    EXPECT_FALSE(progress->isHidden());
    EXPECT_EQ(progress->value(), 0);

    TempDir payload;
    payload.write("VtLauncher.exe", "launcher");
    TempDir parent;
    write_pointer(payload.path());
    child<QLineEdit>(install.get(), "downloadPath")->setText(QString::fromStdString(parent.path() + "/VtClient"));
    press_install();
    ASSERT_TRUE(wait_for_page("installer_success_page"));
    EXPECT_EQ(read_file(parent.path() + "/VtClient/VtLauncher.exe"), "launcher");
}

// The target is a Documents folder that holds keep.txt. The run must fail with a reason after the
// lead text, leave the file as it was, and never register the shell extension.
TEST_F(InstallRunTest, WorkerFailureIsShownOnTheProgressPageAndNothingIsRemoved)
{
    TempDir payload;
    payload.write("VtLauncher.exe", "launcher");
    TempDir parent;
    const std::string precious = parent.write("Documents/keep.txt", "keep");
    write_pointer(payload.path());
    // Not a client folder: the worker must refuse to remove it.
    child<QLineEdit>(install.get(), "downloadPath")->setText(QString::fromStdString(parent.path() + "/Documents"));

    press_install();
    const QLabel* message = shown_failure_line(install.get());
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().startsWith("安装失败："));
    EXPECT_GT(message->text().size(), QString("安装失败：").size());
    EXPECT_EQ(current_page(), "installing_page");
    EXPECT_FALSE(install->refresh_time.isActive());
    EXPECT_EQ(read_file(precious), "keep");
    EXPECT_TRUE(shell_ext_lines.empty());
    // A window that only shows a failure installs nothing: another installer of this user may run.
    platform::InstallLock other;
    std::string held_for;
    EXPECT_TRUE(other.try_take(platform::InstallLock::file(), R"(C:\Other\VtClient)", held_for)) << held_for;
}

// Another holder of the install lock must be reported, naming its target, before the worker starts
// or the old client is touched. After that holder lets go, back and install again replaces the
// client.
TEST_F(InstallRunTest, AnotherInstallRunningIsShownBeforeAnythingIsEndedOrRemoved)
{
    TempDir payload;
    payload.write("VtLauncher.exe", "new launcher");
    TempDir parent;
    const std::string old_client = parent.write("VtClient/VtLauncher.exe", "old launcher");
    write_pointer(payload.path());
    child<QLineEdit>(install.get(), "downloadPath")->setText(QString::fromStdString(parent.path() + "/VtClient"));
    // Another installer of this user, into another spelling of the folder or another folder altogether.
    platform::InstallLock other;
    std::string held_for;
    ASSERT_TRUE(other.try_take(platform::InstallLock::file(), R"(C:\Games\VtClient)", held_for));

    press_install();
    const QLabel* message = shown_failure_line(install.get());
    ASSERT_NE(message, nullptr);
    EXPECT_THAT(message->text().toStdString(),
                testing::HasSubstr(R"(another install into "C:\Games\VtClient" is running)"));
    EXPECT_FALSE(install->os_work->isRunning());
    EXPECT_EQ(read_file(old_client), "old launcher");
    EXPECT_TRUE(shell_ext_lines.empty());

    // Once the other has ended, the same window installs.
    other.release();
    QTest::mouseClick(child<QPushButton>(install.get(), "install_failed_back_button"), Qt::LeftButton);
    press_install();
    ASSERT_TRUE(wait_for_page("installer_success_page"));
    EXPECT_EQ(read_file(old_client), "new launcher");
    // And lets the lock go with its last finishing step.
    EXPECT_TRUE(other.try_take(platform::InstallLock::file(), R"(C:\Games\VtClient)", held_for));
}

// A 4×4 image of one colour, so the pixel at (0, 0) tells which picture the label shows.
QImage solid(const QColor& colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// With a 20 ms interval, the first picture shows at once, scaled to the label. Each tick then
// turns one picture: blue, red, blue.
TEST_F(InstallRunTest, CarouselShowsTheFirstPictureAtOnceThenAlternatesOnePerTick)
{
    TempDir pictures;
    const QString first = QString::fromStdString(pictures / "first.png");
    const QString second = QString::fromStdString(pictures / "second.png");
    ASSERT_TRUE(solid(Qt::red).save(first));
    ASSERT_TRUE(solid(Qt::blue).save(second));
    install->image_list = QStringList{ first, second };
    install->seams.refresh_interval_ms = 20;
    auto* shown = child<QLabel>(install.get(), "label_4");
    const auto colour = [&] { return shown->pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0); };
    QSignalSpy ticks(&install->refresh_time, &QTimer::timeout);

    install->set_install_image();
    EXPECT_EQ(colour(), QColor(Qt::red));
    EXPECT_TRUE(shown->hasScaledContents());
    EXPECT_EQ(install->refresh_time.interval(), 20);

    const std::vector<QColor> expected{ Qt::blue, Qt::red, Qt::blue };
    for (const QColor& next : expected) {
        ASSERT_TRUE(ticks.wait(2000));
        EXPECT_EQ(colour(), next);
    }

    // A second start (a retry) must not make one tick turn two pictures.
    install->set_install_image();
    const QColor before = colour();
    ASSERT_TRUE(ticks.wait(2000));
    EXPECT_NE(colour(), before);
}

// Without the interval seam, the carousel uses 3000 ms, and the index reads 1 right after the
// first start.
TEST_F(InstallRunTest, CarouselTurnsEveryThreeSecondsByDefault)
{
    auto fresh = make_install();
    fresh->set_install_image();
    EXPECT_EQ(fresh->refresh_time.interval(), 3000);
    EXPECT_EQ(fresh->current_image_index, 1);
}

struct LaunchCase {
    const char* name;
    QString target;
    QString launcher;
};

void PrintTo(const LaunchCase& row, std::ostream* os)
{
    *os << row.name;
}

class LaunchRequestTest : public InstallRunTest, public ::testing::WithParamInterface<LaunchCase>
{
};

// The launch button emits exe_path once, built from the captured target and not the field's
// current text. Slashes become backslashes and a trailing separator is not doubled:
// "D:\Games\VtClient\" gives "D:\Games\VtClient\VtLauncher.exe".
TEST_P(LaunchRequestTest, LaunchButtonAsksForTheLauncherWithBackslashes)
{
    // Records each exe_path emission with its argument.
    QSignalSpy requests(install.get(), &VantoraInstall::exe_path);
    install->current_user_set_path = GetParam().target;
    // What the field says later does not matter: the run's target was captured.
    child<QLineEdit>(install.get(), "downloadPath")->setText("E:\\elsewhere\\VtClient");

    QTest::mouseClick(child<QPushButton>(install.get(), "login_login_pushButton_2"), Qt::LeftButton);

    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), GetParam().launcher);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LaunchRequestTest,
    ::testing::Values(LaunchCase{ "Backslashes", "D:\\Games\\VtClient", "D:\\Games\\VtClient\\VtLauncher.exe" },
                      LaunchCase{ "Slashes", "D:/Games/VtClient", "D:\\Games\\VtClient\\VtLauncher.exe" },
                      LaunchCase{ "TrailingSeparator", "D:\\Games\\VtClient\\",
                                  "D:\\Games\\VtClient\\VtLauncher.exe" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
