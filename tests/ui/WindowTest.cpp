// The install window (title bar, client launch, closing during a copy) and the uninstall-confirmation dialog.
#include "UiTestEnvironment.h"

#include "FailureMessageLabelTestApi.h"
#include "OSThreadTestApi.h"
#include "TestSupport.h"
#include "installer/OSThread.h"
#include "installer_ui/UninstallConfirm.h"
#include "installer_ui/UninstallConfirmFrameLessWindow.h"
#include "installer_ui/VantoraInstall.h"
#include "installer_ui/VantoraInstallFrameLessWindow.h"
#include "platform/InstallLock.h"
#include "platform/WinPath.h"
#include "window/TitleBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace
{

/// Writes an executable shell script; its first line decides what it does when started.
std::string write_script(const TempDir& dir, const std::string& relative, const std::string& body)
{
    // The shebang line is prepended to the body, so a file named ".exe" runs as a shell script
    // once it is executable.
    const std::string path = dir.write(relative, "#!/bin/sh\n" + body);
    // Without the owner execute bit, starting the file would fail like a missing launcher.
    QFile::setPermissions(QString::fromStdString(path),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Every test gets a new framed install window whose page controller is confined before any button
// is pressed.
class InstallWindowTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = std::make_unique<VantoraInstallFrameLessWindow>();
        // Confining right after construction means no click in a test can reach the unrestricted
        // shell.
        confine(*window->install_window);
    }

    std::unique_ptr<VantoraInstallFrameLessWindow> window;
};

TEST_F(InstallWindowTest, PagesSitInAFixedWindowWithThePopUpTitleBarInGroupBox)
{
    EXPECT_EQ(window->minimumSize(), QSize(610, 338));
    EXPECT_EQ(window->maximumSize(), QSize(610, 338));
    ASSERT_NE(window->titleBar, nullptr);
    QWidget* host = window->install_window->groupBox;
    EXPECT_EQ(window->titleBar->parentWidget(), host);
    ASSERT_NE(host->layout(), nullptr);
    EXPECT_EQ(host->layout()->contentsMargins(), QMargins(5, 0, 0, 0));
    EXPECT_EQ(host->layout()->spacing(), 0);
    EXPECT_EQ(window->titleBar->minimumHeight(), 30);
    EXPECT_EQ(window->titleBar->maximumHeight(), 30);
    EXPECT_EQ(window->install_window->parentWidget(), window.get());
    EXPECT_FALSE(window->titleBar->min_button->isHidden());
}

TEST_F(InstallWindowTest, LaunchStartsTheClientInItsOwnFolderAndCloses)
{
    TempDir client;
    const std::string launcher
        = write_script(client, "Vantora Client/VtClient/VtLauncher.exe", "pwd -P > \"$0.cwd\"\n");
    window->show();

    window->start_client(QString::fromStdString(launcher));

    // The window is already hidden when start_client returns, before the started process has done
    // anything.
    EXPECT_FALSE(window->isVisible());
    const QString marker = QString::fromStdString(launcher + ".cwd");
    // The marker is polled because the client runs as a separate process; a size above 0 means pwd
    // has written its line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(marker).size() > 0; }, 10000));
    // Both sides are canonical paths, so a symlinked temp folder does not break the comparison.
    EXPECT_EQ(QString::fromStdString(read_file(marker.toStdString())).trimmed(),
              QFileInfo(QString::fromStdString(client.path() + "/Vantora Client/VtClient")).canonicalFilePath());
}

TEST_F(InstallWindowTest, LauncherThatCannotStartIsPrintedAndTheWindowStaysForAnotherPress)
{
    TempDir client;
    // Nothing is written at this path yet, so the first start must fail.
    const std::string launcher = client.path() + "/VtClient/VtLauncher.exe";
    window->show();
    testing::internal::CaptureStdout();
    window->start_client(QString::fromStdString(launcher));
    // Capture ends right after the call, so the message must be printed synchronously, as one line
    // ending in a newline.
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_TRUE(window->isVisible());

    // The user puts the launcher back and presses again: this time it starts.
    write_script(client, "VtClient/VtLauncher.exe", "echo started >> \"$0.log\"\n");
    window->start_client(QString::fromStdString(launcher));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(QString::fromStdString(launcher + ".log")); }, 10000));
}

TEST_F(InstallWindowTest, PressesQueuedBeforeTheWindowClosesStartTheClientOnce)
{
    TempDir client;
    const std::string folder = client.path() + "/VtClient";
    // The log path is the launcher path plus ".log", matching "$0.log" in the script.
    const std::string log = write_script(client, "VtClient/VtLauncher.exe", "echo started >> \"$0.log\"\n") + ".log";
    // The button starts the launcher found in current_user_set_path.
    window->install_window->current_user_set_path = QString::fromStdString(folder);
    window->show();

    // All four clicks are delivered synchronously, one after another, before any event loop runs;
    // only one of them may start the client.
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(window->install_window->login_login_pushButton_2, Qt::LeftButton);
    }

    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(QString::fromStdString(log)).size() > 0; }, 10000));
    // A second start would have written its line by now.
    QTest::qWait(1000);
    EXPECT_EQ(read_file(log), "started\n");
}

// One row per text another installer might have left in the lock file.
struct HolderCase {
    const char* name;
    std::string held_for; ///< what the other installer wrote into the lock
    std::string said; ///< the refusal, as written out on standard output
    QStringList marked; ///< what the failure line marks as written out
};

// Lets googletest print a failing row by its name instead of its bytes.
void PrintTo(const HolderCase& row, std::ostream* os)
{
    *os << row.name;
}

class RefusedForAnotherInstallTest : public InstallWindowTest, public ::testing::WithParamInterface<HolderCase>
{
};

/// The lock is the user's own file, so whatever its holder wrote reaches the message; it still reads to its end, the
/// same in the window and on standard output, with nothing in it that a terminal would act on.
TEST_P(RefusedForAnotherInstallTest, IsShownAndPrintedWholeWhateverTheHolderWrote)
{
    TempDir payload;
    payload.write("VtLauncher.exe", "launcher");
    write_pointer(payload.path());
    // The lock is taken the way a second installer would take it, with held_for as its recorded
    // text; the third argument is an output this test does not check.
    platform::InstallLock other;
    std::string held_for;
    ASSERT_TRUE(other.try_take(platform::InstallLock::file(), GetParam().held_for, held_for));
    VantoraInstall* page = window->install_window;
    window->show();

    testing::internal::CaptureStdout();
    // The refusal must be printed during the click itself, since stdout capture stops on the next
    // line.
    QTest::mouseClick(page->login_login_pushButton, Qt::LeftButton);
    const std::string printed = testing::internal::GetCapturedStdout();

    // For example, the "Nothing" row gives "another install is running; start this one again when
    // it has ended".
    const std::string said = GetParam().said + " is running; start this one again when it has ended";
    EXPECT_EQ(printed, said + "\n");
    FailureMessageLabel* line = shown_failure_line(page);
    ASSERT_NE(line, nullptr);
    // The label shows the same sentence after its fixed prefix.
    EXPECT_EQ(line->text().toStdString(), "安装失败：" + said);
    // spelt_parts lists the pieces drawn as escapes: "\x1b" and "\0" for the control-character
    // row, none for the others.
    EXPECT_EQ(drawn(*line).spelt_parts(), GetParam().marked);
    // Refused before the worker thread was ever started.
    EXPECT_FALSE(page->os_work->isRunning());
}

// The control-character row is built with an explicit length of 10 so the NUL and the "b" after it
// stay in the string; a plain C-string constructor would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Holders, RefusedForAnotherInstallTest,
    ::testing::Values(HolderCase{ "Folder", R"(C:\Games\VtClient)", R"(another install into "C:\Games\VtClient")", {} },
                      HolderCase{ "ControlCharactersAndANul",
                                  std::string("C:\\A\x1b[2J\0b", 10),
                                  R"(another install into "C:\A\x1b[2J\0b")",
                                  { "\\x1b", "\\0" } },
                      // Bytes that no installer writes (no UTF-8) read as the replacement character.
                      HolderCase{ "NotUtf8", "C:\\caf\xe9", "another install into \"C:\\caf\xef\xbf\xbd\"", {} },
                      HolderCase{ "Nothing", "", "another install", {} }),
    [](const auto& info) { return std::string(info.param.name); });

// One row per combination of copy outcome and moment of closing.
struct CloseCase {
    const char* name;
    bool copy_fails;
    /// Closed while the worker copies; otherwise after the worker has sent its end and before the
    /// interface thread has handled it.
    bool close_during_copy;
    // Expected return of the event loop: 1 exactly when the copy fails, in every row below.
    int exit_code;
};

void PrintTo(const CloseCase& row, std::ostream* os)
{
    *os << row.name;
}

class CloseDuringInstallTest : public InstallWindowTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseDuringInstallTest, HidesAtOnceThenEndsTheProgramAsAQuietInstall)
{
    TempDir payload;
    payload.write("plugins/a.dll", "dll");
    TempDir parent;
    // The target folder does not exist yet; only its parent does.
    const std::string target = parent.path() + "/VtClient";
    write_pointer(payload.path());
    VantoraInstall* page = window->install_window;
    page->downloadPath->setText(QString::fromStdString(target));
    // Counts calls to the stubbed run_and_wait, which always succeeds.
    int registrations = 0;
    // Both seams are replaced so the install needs no elevation and starts no real process.
    page->seams.is_admin = [] { return true; };
    page->seams.run_and_wait = [&](const std::string&) {
        ++registrations;
        return 0;
    };
    // The worker stops at the removal of the old folder until the test lets it go on; a file put where the
    // client folder goes makes the copy fail when it creates the folder "plugins" in it.
    QSemaphore go_on;
    // The stub runs on the worker thread; acquire blocks that thread until the test releases it,
    // and no line is really executed.
    OSThreadTestApi::set_shell(*page->os_work, [&](const std::string& line) {
        if (line.rfind("rd ", 0) == 0) {
            go_on.acquire();
            if (GetParam().copy_fails) {
                parent.write("VtClient", "not a folder");
            }
        }
        return 0;
    });
    // Counts requests to launch the client; a close during or after the install must prevent all
    // of them.
    QSignalSpy launches(page, &VantoraInstall::exe_path);
    window->show();
    QTest::mouseClick(page->login_login_pushButton, Qt::LeftButton);
    // The worker is now blocked inside the "rd" call, so the install is running.
    ASSERT_TRUE(page->run_state() == VantoraInstall::RunState::Running);

    if (GetParam().close_during_copy) {
        QTest::mouseClick(window->titleBar->close_button, Qt::LeftButton);
        // A zero timer fires only once an event loop runs, which is inside QCoreApplication::exec
        // below, so the copy goes on after the window is already hidden.
        QTimer::singleShot(0, [&] { go_on.release(); });
    } else {
        // The end is sent, queued for the interface thread, which has not seen it yet.
        go_on.release();
        // QThread::wait blocks until the worker thread has finished or 30 s have passed.
        ASSERT_TRUE(page->os_work->wait(30000));
        // Still Running because the worker's end is queued for this thread and no events have been
        // processed since.
        ASSERT_TRUE(page->run_state() == VantoraInstall::RunState::Running);
        QTest::mouseClick(window->titleBar->close_button, Qt::LeftButton);
    }
    EXPECT_FALSE(window->isVisible());

    // The program's own event loop: only the end of the install may end it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-99); });
    watchdog.start(30000);
    testing::internal::CaptureStderr();
    // Returns the code the install's end passes to exit: 0 or 1 per row, -99 from the watchdog.
    const int exit_code = QCoreApplication::exec();
    const std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_EQ(exit_code, GetParam().exit_code);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(launches.count(), 0);
    if (GetParam().copy_fails) {
        // The failure is written to stderr naming "plugins", the folder the copy could not create,
        // and no registration ran.
        EXPECT_NE(printed.find("plugins"), std::string::npos) << printed;
        EXPECT_EQ(registrations, 0);
    } else {
        EXPECT_EQ(printed, "");
        // On success the file is copied, registration ran once, and the success page is current
        // although the window is hidden.
        EXPECT_EQ(read_file(target + "/plugins/a.dll"), "dll");
        EXPECT_EQ(registrations, 1);
        EXPECT_EQ(page->stackedWidget->currentWidget(), page->installer_success_page);
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CloseDuringInstallTest,
                         ::testing::Values(CloseCase{ "CopyEndsAfterTheClose", false, true, 0 },
                                           CloseCase{ "CopyFailsAfterTheClose", true, true, 1 },
                                           CloseCase{ "CopyEndedBeforeTheClose", false, false, 0 },
                                           CloseCase{ "CopyFailedBeforeTheClose", true, false, 1 }),
                         [](const auto& info) { return std::string(info.param.name); });

/// The installs of one session, in order, each run to its end before the window is closed.
enum class Outcome { Failed, Whole };

// Each row lists the installs run in the session and the exit code expected at close.
struct SessionCase {
    const char* name;
    std::vector<Outcome> runs;
    /// After a failure, back to the start page before the close.
    bool back_after_failure;
    // For example, TwoFailures gives 1 and FailureThenSuccess gives 0: only the last run counts.
    int exit_code;
};

void PrintTo(const SessionCase& row, std::ostream* os)
{
    *os << row.name;
}

class CloseAfterTheRunTest : public InstallWindowTest, public ::testing::WithParamInterface<SessionCase>
{
};

/// Whoever started the installer reads its exit code as whether the client was installed: 1 when the last install
/// failed with none whole after it, however long the user looked at the failure before closing.
TEST_P(CloseAfterTheRunTest, ExitCodeSaysWhetherTheClientWasInstalled)
{
    VantoraInstall* page = window->install_window;
    page->seams.is_admin = [] { return true; };
    // The admin check and the registration run are stubbed to succeed, so only the pointer file
    // decides each outcome.
    page->seams.run_and_wait = [](const std::string&) { return 0; };
    TempDir payload;
    payload.write("VtLauncher.exe", "launcher");
    TempDir parent;
    page->downloadPath->setText(QString::fromStdString(parent.path() + "/VtClient"));
    window->show();
    // A whole run writes the pointer file; a failed run removes it.
    for (const Outcome run : GetParam().runs) {
        // A failure: no pointer file, so the install stops before the worker starts.
        if (run == Outcome::Whole) {
            write_pointer(payload.path());
        } else {
            QFile::remove(QString::fromStdString(scratch_folder() + "/appdata/VtClient/tmp.txt"));
        }
        // A previous run may have left the failure or success page current; going back makes the
        // start button usable again.
        if (page->stackedWidget->currentWidget() != page->installer_start_page) {
            QTest::mouseClick(page->install_failed_back_button, Qt::LeftButton);
        }
        // Created before the click: count() > 0 covers an answer sent during the click itself, and
        // wait() covers one that arrives later.
        QSignalSpy answered(page, &VantoraInstall::install_answered);
        QTest::mouseClick(page->login_login_pushButton, Qt::LeftButton);
        ASSERT_TRUE(answered.count() > 0 || answered.wait(30000));
        // A failed run stays on installing_page, where the failure line is shown.
        EXPECT_EQ(page->stackedWidget->currentWidget(),
                  run == Outcome::Whole ? page->installer_success_page : page->installing_page);
    }
    if (GetParam().back_after_failure) {
        QTest::mouseClick(page->install_failed_back_button, Qt::LeftButton);
    }
    ASSERT_TRUE(window->isVisible());

    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-99); });
    watchdog.start(30000);
    // The close button is clicked from inside exec, so its handler can end the running loop.
    QTimer::singleShot(0, [&] { QTest::mouseClick(window->titleBar->close_button, Qt::LeftButton); });
    testing::internal::CaptureStderr();
    const int exit_code = QCoreApplication::exec();
    const std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_EQ(exit_code, GetParam().exit_code);
    EXPECT_FALSE(window->isVisible());
    // The failure was said when it was shown; the close adds nothing.
    EXPECT_EQ(printed, "");
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, CloseAfterTheRunTest,
    ::testing::Values(SessionCase{ "NoInstall", {}, false, 0 },
                      SessionCase{ "FailureShown", { Outcome::Failed }, false, 1 },
                      SessionCase{ "FailureThenBack", { Outcome::Failed }, true, 1 },
                      SessionCase{ "SuccessPageShown", { Outcome::Whole }, false, 0 },
                      SessionCase{ "FailureThenSuccess", { Outcome::Failed, Outcome::Whole }, false, 0 },
                      SessionCase{ "TwoFailures", { Outcome::Failed, Outcome::Failed }, false, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallWindowTest, FolderDialogIsAnOrdinaryDialogOverTheWindow)
{
    TempDir parent;
    const std::string games = parent.path() + "/Games";
    parent.write("Games/keep.txt", "");
    VantoraInstall* page = window->install_window;
    // In Windows form, as the field holds it, and not there yet, as before the first install.
    page->downloadPath->setText(
        QString::fromStdString("C:" + winpath::to_backslashes(parent.path()) + "\\Vantora\\VtClient"));
    window->show();

    QString caption;
    QString start_folder;
    QString typed_name;
    QWindow* parent_window = nullptr;
    QImage look;
    // A zero timer fires inside the modal dialog's own event loop, while mousePress below has not
    // yet returned; the lambda inspects the dialog, then accepts it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        start_folder = dialog->directory().absolutePath();
        // "fileNameEdit" is the name field of Qt's own file dialog; if it is absent, typed_name
        // stays empty.
        if (auto* name_box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            typed_name = name_box->text();
        }
        parent_window = dialog->windowHandle()->transientParent();
        // Grabbed before accepting, while the dialog is still on screen.
        look = dialog->grab().toImage();
        dialog->selectFile(QString::fromStdString(games));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // A press alone opens the dialog; the call returns only after the lambda has accepted it.
    QTest::mousePress(page->basic_set_verifyButton_4, Qt::LeftButton);

    EXPECT_EQ(caption, "选取文件夹");
    EXPECT_EQ(start_folder, QString::fromStdString(parent.path()));
    EXPECT_EQ(typed_name, "");
    EXPECT_EQ(parent_window, window->windowHandle());
    // The dialog's own background, beside its first row of controls, is an opaque light colour.
    ASSERT_FALSE(look.isNull());
    // The pixel at (2,2) is near the dialog's corner; alpha 255 means opaque and gray above 128
    // means light.
    const QColor background = look.pixelColor(2, 2);
    EXPECT_EQ(background.alpha(), 255);
    EXPECT_GT(qGray(background.rgb()), 128) << background.name().toStdString();
    // The chosen folder plus "\VtClient", in backslash form.
    EXPECT_EQ(page->downloadPath->text().toStdString(), winpath::to_backslashes(games) + "\\VtClient");
}

// make is a factory, so each row builds its own window inside the test.
struct HostWindow {
    const char* name;
    std::unique_ptr<FrameLessWindow> (*make)();
    bool minimise_button;
};

void PrintTo(const HostWindow& row, std::ostream* os)
{
    *os << row.name;
}

class TitleBarHostTest : public UiTest, public ::testing::WithParamInterface<HostWindow>
{
};

TEST_P(TitleBarHostTest, DraggingTheBarMovesTheWindowAndItsMinimiseButtonMinimisesIt)
{
    const std::unique_ptr<FrameLessWindow> window = GetParam().make();
    window->move(100, 100);
    window->show();
    TitleBar* bar = window->titleBar;
    ASSERT_NE(bar, nullptr);

    // If the bar's origin were at global (105,100), "to" maps to (335,130), and the window should
    // end at (335,130) - (200,10) = (135,120), keeping the pressed point under the pointer.
    const QPoint press(200, 10);
    const QPoint to = press + QPoint(30, 20);
    const QPoint expected = bar->mapToGlobal(to) - press;
    // Events carry explicit global positions and are sent directly, so no real pointer is
    // involved.
    QMouseEvent down(QEvent::MouseButtonPress, press, bar->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &down);
    // A move with no button changing but the left button held, as during a drag.
    QMouseEvent drag(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drag);
    EXPECT_EQ(window->pos(), expected);

    // Only the confirm dialog hides its minimise button.
    EXPECT_EQ(bar->min_button->isHidden(), !GetParam().minimise_button);
    if (GetParam().minimise_button) {
        QTest::mouseClick(bar->min_button, Qt::LeftButton);
        EXPECT_TRUE(window->isMinimized());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TitleBarHostTest,
    ::testing::Values(HostWindow{ "InstallWindow",
                                  [] { return std::unique_ptr<FrameLessWindow>(new VantoraInstallFrameLessWindow); },
                                  true },
                      HostWindow{ "ConfirmDialog",
                                  [] { return std::unique_ptr<FrameLessWindow>(new UninstallConfirmFrameLessWindow); },
                                  false }),
    [](const auto& info) { return std::string(info.param.name); });

// Every test gets a shown confirm dialog with a probe already connected.
class ConfirmDialogTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        dialog = std::make_unique<UninstallConfirmFrameLessWindow>();
        dialog->show();
        // Records whether the dialog was still on screen when the install was asked for.
        connect_probe();
    }

    void connect_probe()
    {
        // The dialog is the context object, so the probe is disconnected with it; each install
        // request appends whether the dialog was visible and, if a marker path is set, whether
        // that file existed.
        QObject::connect(dialog.get(), &UninstallConfirmFrameLessWindow::start_install_signal, dialog.get(), [this] {
            visible_at_request.push_back(dialog->isVisible());
            // An empty marker means no uninstaller script was set up, so nothing is recorded for
            // it.
            if (!marker.empty()) {
                marker_at_request.push_back(QFileInfo::exists(QString::fromStdString(marker)));
            }
        });
    }

    // Finds the button by object name; child fails the test when it is missing.
    QPushButton* button(const char* name) { return child<QPushButton>(dialog.get(), name); }

    std::unique_ptr<UninstallConfirmFrameLessWindow> dialog;
    std::vector<bool> visible_at_request;
    std::vector<bool> marker_at_request;
    std::string marker;
};

TEST_F(ConfirmDialogTest, IsAFixedDialogWithoutMinimiseButtonAndTheFormAsAPlainChild)
{
    EXPECT_EQ(dialog->minimumSize(), QSize(416, 195));
    EXPECT_EQ(dialog->maximumSize(), QSize(416, 195));
    EXPECT_TRUE(dialog->titleBar->min_button->isHidden());
    EXPECT_EQ(dialog->titleBar->parentWidget(), dialog->uninstall_confirm_window->frame_2);
    EXPECT_EQ(dialog->uninstall_confirm_window->parentWidget(), dialog.get());
    EXPECT_EQ(dialog->layout()->indexOf(dialog->uninstall_confirm_window), -1);
    EXPECT_EQ(dialog->uninstall_confirm_window->warning_pushbutton->iconSize(), QSize(28, 28));
}

TEST_F(ConfirmDialogTest, ConfirmRunsTheUninstallerToItsEndThenAsksForTheInstall)
{
    TempDir old;
    marker = old.path() + "/ran";
    // The script creates the marker and then exits with 3; a nonzero exit still leads to the
    // install request, and nothing is printed.
    dialog->uninstall_exe_path
        = QString::fromStdString(write_script(old, "uninst.exe", "touch \"" + marker + "\"\nexit 3\n"));

    testing::internal::CaptureStdout();
    QTest::mouseClick(button("confirm_pushButton"), Qt::LeftButton);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // false: the dialog was hidden before it asked; true: the uninstaller had run to its end by
    // then.
    EXPECT_EQ(visible_at_request, std::vector<bool>{ false });
    EXPECT_EQ(marker_at_request, std::vector<bool>{ true });
}

TEST_F(ConfirmDialogTest, ConfirmWithAnUninstallerThatCannotStartPrintsAndStillAsks)
{
    // No uninstaller path is set here, so starting it fails and a message is printed.
    testing::internal::CaptureStdout();
    QTest::mouseClick(button("confirm_pushButton"), Qt::LeftButton);
    EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
    EXPECT_EQ(visible_at_request, std::vector<bool>{ false });
}

TEST_F(ConfirmDialogTest, CancelClosesFirstThenAsksForTheInstall)
{
    QTest::mouseClick(button("cancel_pushButton"), Qt::LeftButton);
    EXPECT_EQ(visible_at_request, std::vector<bool>{ false });
}

TEST_F(ConfirmDialogTest, TitleBarCloseOnlyCloses)
{
    QTest::mouseClick(dialog->titleBar->close_button, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // Closing from the title bar sends no install request.
    EXPECT_TRUE(visible_at_request.empty());
}

TEST_F(ConfirmDialogTest, CancelInThePageControllersDialogStartsTheInstall)
{
    // make_install gives a controller with its own hidden confirm window; cancelling in it moves
    // the controller to installing_page.
    auto install = make_install();
    UninstallConfirmFrameLessWindow* own = install->uninstall_confirm_window.get();
    EXPECT_FALSE(own->isVisible());
    QTest::mouseClick(own->uninstall_confirm_window->cancel_pushButton, Qt::LeftButton);
    EXPECT_EQ(install->stackedWidget->currentWidget()->objectName(), "installing_page");
}

} // namespace
