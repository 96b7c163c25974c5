// The finishing steps: shortcuts, the uninstall entry, reading it back, and the shell-extension registration.
#include "UiTestEnvironment.h"

#include "InstallConfig.h"
#include "TestSupport.h"
#include "installer_ui/VantoraInstall.h"
#include "platform/Error.h"
#include "platform/HostPath.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStackedWidget>
#include <QStandardPaths>

#include <filesystem>
#include <optional>
#include <vector>

namespace
{

// Registry path of the uninstall entry. The tests open it directly through platform::RegKey to
// read back what create_uninstall_shortcut wrote, and IsInstallClientTest writes its
// UninstallString here as the only input.
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantora";

// Start-menu program folder that the installer's shortcuts go into: the writable applications
// location plus the product subfolder, in host form so QFileInfo can inspect the links there.
QString start_menu_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + "/Vantora";
}

// Maps a drive-letter path to the host path it stands for via platform::host_path, so expected
// targets compare equal to what QFileInfo::symLinkTarget reports.
QString host(const QString& windows_form)
{
    return QString::fromStdString(platform::host_path(windows_form.toStdString()));
}

// Replaces the installer's seams so no process is ever started. The admin check answers true,
// run_and_wait records each command line and returns 0, and shell_execute records its arguments.
// Tests then assert on run_lines and shell_calls.
class IntegrationTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        install = make_install();
        // True by default, so install_shell_ext takes the direct run_and_wait path unless a test
        // overrides the check, as ShellExtTest does.
        install->seams.is_admin = [] { return true; };
        // Captures the fixture so every command line lands in run_lines in call order; tests count
        // them to see how many registrations ran.
        install->seams.run_and_wait = [this](const std::string& line) {
            run_lines.push_back(line);
            return 0;
        };
        // Stores verb, file, parameters and the show flag as text, so one whole call compares as a
        // single vector; a show value of 1 is recorded as "1".
        install->seams.shell_execute
            = [this](const std::string& verb, const std::string& file, const std::string& parameters, int show) {
                  shell_calls.push_back({ verb, file, parameters, std::to_string(show) });
                  return std::intptr_t{ 42 };
              };
    }

    std::unique_ptr<VantoraInstall> install;
    // Command lines passed to run_and_wait, oldest first.
    std::vector<std::string> run_lines;
    // One entry per shell_execute call: {verb, file, parameters, show}.
    std::vector<std::vector<std::string>> shell_calls;
};

// One expected uninstall value. For String only text is checked and for DWord only dword, so the
// unused member is left empty or zero.
struct Expected {
    const char* name;
    platform::RegType type;
    std::string text;
    std::uint32_t dword;
};

std::vector<Expected> entry_for(const std::string& folder)
{
    using platform::RegType;
    return {
        { "DisplayName", RegType::String, "Vantora渲染农场", 0 },
        { "InstallLocation", RegType::String, folder, 0 },
        { "UninstallString", RegType::String, folder + "\\uninst.exe", 0 },
        { "DisplayIcon", RegType::String, folder + "\\VtLauncher.exe", 0 },
        { "Publisher", RegType::String, "Kelvane科技有限公司", 0 },
        { "DisplayVersion", RegType::String, "2.10.0", 0 },
        { "HelpLink", RegType::String, config().company_website, 0 },
        { "NoModify", RegType::DWord, "", 1 },
        { "NoRepair", RegType::DWord, "", 1 },
        { "EstimatedSize", RegType::DWord, "", 204800 },
    };
}

// create_uninstall_shortcut runs twice with different folders. Both the shortcut target and every
// registry value must follow the second folder.
TEST_F(IntegrationTest, UninstallEntryHoldsTenValuesInOrderAndALaterInstallRewritesThem)
{
    install->create_uninstall_shortcut("D:\\Program Files\\Vantora\\VtClient", "VtLauncher.exe", "uninst.exe");
    // On this host the shortcut is a symbolic link, so its target is read with symLinkTarget and
    // compared in host form.
    const QFileInfo shortcut(start_menu_folder() + "/卸载Vantora渲染农场.lnk");
    EXPECT_TRUE(shortcut.isSymLink());
    EXPECT_EQ(shortcut.symLinkTarget(), host("D:/Program Files/Vantora/VtClient/uninst.exe"));

    // The second folder contains a blank, which InstallLocation, UninstallString and DisplayIcon
    // must keep verbatim.
    const std::string folder = "E:\\Games Folder\\VtClient";
    install->create_uninstall_shortcut(QString::fromStdString(folder), "VtLauncher.exe", "uninst.exe");
    EXPECT_EQ(QFileInfo(start_menu_folder() + "/卸载Vantora渲染农场.lnk").symLinkTarget(),
              host("E:/Games Folder/VtClient/uninst.exe"))
        << "the shortcut follows the latest install";

    // The type is asserted before the content, so a DWord stored as text stops at ASSERT_EQ
    // instead of comparing a meaningless field.
    const platform::RegKey key = platform::RegKey::open(kUninstallKey);
    for (const Expected& value : entry_for(folder)) {
        SCOPED_TRACE(value.name);
        const platform::RegValue stored = key.query(value.name);
        ASSERT_EQ(stored.type, value.type);
        if (value.type == platform::RegType::String) {
            // The blanks stay and no quotes are added: the path is read back as a file path.
            EXPECT_EQ(stored.text, value.text);
        } else {
            EXPECT_EQ(stored.dword, value.dword);
        }
    }

    // Second check on the raw hive file: each name must occur as "\"Name\"=" after the previous
    // one, so values written in another order fail even though every query succeeds. Because last
    // starts at 0 and the check is EXPECT_GT, the first name must not sit at offset 0.
    const std::string hive = read_utf16_file(platform::registry_file());
    std::size_t last = 0;
    for (const Expected& value : entry_for(folder)) {
        const std::size_t at = hive.find(std::string("\"") + value.name + "\"=");
        ASSERT_NE(at, std::string::npos) << value.name;
        EXPECT_GT(at, last) << value.name << " is out of order";
        last = at;
    }
}

// The fourth registry write fails. create_uninstall_shortcut must print the message with a
// newline, attempt no fifth write, keep the three values already written and still leave the
// shortcut in place.
TEST_F(IntegrationTest, FailingFourthValueKeepsTheFirstThreeAndWritesNoMore)
{
    int writes = 0;
    // The original seam is copied into the wrapper by value, so after the assignment the wrapper
    // calls the real writer and not itself.
    const auto write = install->seams.write_reg_value;
    install->seams.write_reg_value
        = [&, write](platform::RegKey& key, const std::string& name, const platform::RegValue& value) {
              // In entry_for order the fourth write is DisplayIcon, so DisplayName,
              // InstallLocation and UninstallString are the values that must survive.
              if (++writes == 4) {
                  throw platform::Error("Access is denied.");
              }
              write(key, name, value);
          };
    const std::string folder = "D:\\Games\\VtClient";

    testing::internal::CaptureStdout();
    install->create_uninstall_shortcut(QString::fromStdString(folder), "VtLauncher.exe", "uninst.exe");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Access is denied.\n");

    EXPECT_EQ(writes, 4);
    const platform::RegKey key = platform::RegKey::open(kUninstallKey);
    const std::vector<Expected> values = entry_for(folder);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].name);
        if (i < 3) {
            EXPECT_EQ(key.query(values[i].name).text, values[i].text);
        } else {
            // Values from the fourth on were never written; querying a missing value throws
            // platform::Error.
            EXPECT_THROW(key.query(values[i].name), platform::Error);
        }
    }
    EXPECT_TRUE(QFileInfo(start_menu_folder() + "/卸载Vantora渲染农场.lnk").isSymLink());
}

// The write seam stores nothing and throws on the fourth call. install_success must still print
// the error, run one registration through run_and_wait (the admin check from SetUp is true) and
// end on the success page.
TEST_F(IntegrationTest, FailingFourthValueStillRegistersTheShellExtensionAndShowsSuccess)
{
    install->current_user_set_path = "D:\\Games\\VtClient";
    // The counter lives in the lambda itself; mutable lets each call increase it.
    install->seams.write_reg_value = [n = 0](platform::RegKey&, const std::string&, const platform::RegValue&) mutable {
        if (++n == 4) {
            throw platform::Error("Access is denied.");
        }
    };
    testing::internal::CaptureStdout();
    install->install_success();
    // Searched for rather than compared, since install_success may print other lines as well.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Access is denied.\n"), std::string::npos);
    EXPECT_EQ(run_lines.size(), 1u);
    EXPECT_EQ(install->stackedWidget->currentWidget()->objectName(), "installer_success_page");
}

// Starts with no applications folder at all. create_desktop_shortcut must make the Start-menu
// folder, put a launcher link there and one on the desktop, and record the desktop one in
// exe_link.
TEST_F(IntegrationTest, DesktopShortcutStepMakesBothLauncherShortcutsAndTheMissingFolders)
{
    // A user whose Start-menu tree does not exist yet.
    ASSERT_FALSE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation)));

    install->create_desktop_shortcut("D:\\Games\\VtClient", "VtLauncher.exe");

    const QString launcher = host("D:/Games/VtClient/VtLauncher.exe");
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/Vantora渲染农场.lnk";
    EXPECT_EQ(install->exe_link, desktop);
    EXPECT_EQ(QFileInfo(desktop).symLinkTarget(), launcher);
    EXPECT_EQ(QFileInfo(start_menu_folder() + "/Vantora渲染农场.lnk").symLinkTarget(), launcher);

    // A later install into another folder moves both launcher shortcuts with it.
    install->create_desktop_shortcut("E:\\Apps\\VtClient", "VtLauncher.exe");
    // Both links now point at the second folder's launcher.
    const QString moved = host("E:/Apps/VtClient/VtLauncher.exe");
    EXPECT_EQ(QFileInfo(desktop).symLinkTarget(), moved);
    EXPECT_EQ(QFileInfo(start_menu_folder() + "/Vantora渲染农场.lnk").symLinkTarget(), moved);

    // The uninstaller shortcut goes into the folder the first step made, unchanged.
    install->create_uninstall_shortcut("D:\\Games\\VtClient", "VtLauncher.exe", "uninst.exe");
    // Exactly two entries, the launcher link and the uninstaller link; QDir::System is included so
    // that dangling links are also counted.
    EXPECT_EQ(QDir(start_menu_folder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 2);
}

// A plain file sits at the applications path, so no Start-menu folder can be created.
// install_success must print one line per shortcut it could not make, still create the desktop
// shortcut, run one registration and reach the success page.
TEST_F(IntegrationTest, StartMenuThatCannotBeMadeIsPrintedAndTheRemainingStepsRun)
{
    // A file where the Start-menu program folder should be: no folder can be made below it.
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    // Only the parent is created, so the blocking file can take the applications path itself.
    QDir().mkpath(QFileInfo(applications).path());
    QFile blocker(applications);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    install->current_user_set_path = "D:\\Games\\VtClient";

    testing::internal::CaptureStdout();
    install->install_success();
    const std::string printed = testing::internal::GetCapturedStdout();

    // Once for the launcher shortcut, once for the uninstaller shortcut.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
    EXPECT_TRUE(QFileInfo(install->exe_link).isSymLink());
    EXPECT_EQ(run_lines.size(), 1u);
    EXPECT_EQ(install->stackedWidget->currentWidget()->objectName(), "installer_success_page");
}

// entry picks what UninstallString holds: no value, the written uninstaller, the temp folder, a
// path to nothing, or a link to itself. installed is the expected answer, and printed says whether
// anything should reach stdout.
struct ClientCase {
    const char* name;
    enum { NoEntry, File, Folder, Nothing, LinkToItself } entry;
    bool installed;
    bool printed; ///< a line says why there is no client to uninstall
};

// gtest calls this to name the row in failure messages, so the row name is shown instead of a byte
// dump.
void PrintTo(const ClientCase& row, std::ostream* os)
{
    *os << row.name;
}

class IsInstallClientTest : public IntegrationTest, public ::testing::WithParamInterface<ClientCase>
{
};

// The uninstall entry is the only input. uninstall_exe_path is preset to "unchanged", so the test
// can see that is_install_client overwrites it only when it answers true, and then with the stored
// path.
TEST_P(IsInstallClientTest, AnswersFromTheUninstallEntry)
{
    TempDir client;
    const std::string file = client.write("uninst.exe", "uninstaller");
    // File gives the written uninstaller and Folder gives the temp folder itself. Every other kind
    // points at "gone.exe" inside the folder, which is not created as a file.
    const std::string value = GetParam().entry == ClientCase::File ? file
        : GetParam().entry == ClientCase::Folder                   ? client.path()
                                                                   : client.path() + "/gone.exe";
    if (GetParam().entry == ClientCase::LinkToItself) {
        // A relative link named gone.exe pointing at "gone.exe" resolves to itself, so the file's
        // type cannot be determined.
        std::filesystem::create_symlink("gone.exe", value);
    }
    // For NoEntry nothing is written, and the key itself may be absent.
    if (GetParam().entry != ClientCase::NoEntry) {
        platform::RegKey::create(kUninstallKey).set_string("UninstallString", value);
    }
    install->uninstall_exe_path = "unchanged";

    testing::internal::CaptureStdout();
    EXPECT_EQ(install->is_install_client(), GetParam().installed);
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(install->uninstall_exe_path, GetParam().installed ? QString::fromStdString(file) : "unchanged");
    // Only the missing entry and the self-link print a line; a folder or a missing file answer
    // false silently.
    EXPECT_EQ(!printed.empty(), GetParam().printed) << printed;
}

INSTANTIATE_TEST_SUITE_P(Entries, IsInstallClientTest,
                         ::testing::Values(ClientCase{ "NoEntry", ClientCase::NoEntry, false, true },
                                           ClientCase{ "ExistingFile", ClientCase::File, true, false },
                                           ClientCase{ "Folder", ClientCase::Folder, false, false },
                                           ClientCase{ "Nothing", ClientCase::Nothing, false, false },
                                           // The system cannot say what the uninstaller is: that is an error.
                                           ClientCase{ "LinkToItself", ClientCase::LinkToItself, false, true }),
                         [](const auto& info) { return std::string(info.param.name); });

// target becomes current_user_set_path and rights decides what the admin check does. dll is the
// path install_shell_ext must build: the folder plus VtShellExt.dll with one backslash, even when
// target already ends in one.
struct ShellExtCase {
    const char* name;
    const char* target;
    enum { Admin, User, CheckFails } rights;
    std::string dll;
};

void PrintTo(const ShellExtCase& row, std::ostream* os)
{
    *os << row.name;
}

class ShellExtTest : public IntegrationTest, public ::testing::WithParamInterface<ShellExtCase>
{
};

// An administrator runs regsvr32 /s on the quoted DLL through run_and_wait. Anyone else, including
// a failing admin check, goes through shell_execute with the "runas" verb and show 1. In every
// case nothing is printed.
TEST_P(ShellExtTest, RegistersTheQuotedDllDirectlyOrThroughElevation)
{
    install->current_user_set_path = GetParam().target;
    install->seams.is_admin = [rights = GetParam().rights]() -> bool {
        if (rights == ShellExtCase::CheckFails) {
            throw platform::Error("shell32 cannot be loaded");
        }
        return rights == ShellExtCase::Admin;
    };

    testing::internal::CaptureStdout();
    install->install_shell_ext();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Quoting keeps a path with blanks, such as "D:\\My Games\\VtClient\\VtShellExt.dll", together
    // as one argument.
    const std::string quoted = "\"" + GetParam().dll + "\"";
    if (GetParam().rights == ShellExtCase::Admin) {
        EXPECT_EQ(run_lines, std::vector<std::string>{ "C:\\Windows\\System32\\regsvr32.exe /s " + quoted });
        EXPECT_TRUE(shell_calls.empty());
    } else {
        EXPECT_TRUE(run_lines.empty());
        EXPECT_EQ(shell_calls,
                  (std::vector<std::vector<std::string>>{
                      { "runas", "C:\\Windows\\System32\\regsvr32.exe", "/s " + quoted, "1" } }));
    }
}

INSTANTIATE_TEST_SUITE_P(Rights, ShellExtTest,
                         ::testing::Values(ShellExtCase{ "Admin", "D:\\Games\\VtClient", ShellExtCase::Admin,
                                                         "D:\\Games\\VtClient\\VtShellExt.dll" },
                                           ShellExtCase{ "AdminBlanks", "D:\\My Games\\VtClient", ShellExtCase::Admin,
                                                         "D:\\My Games\\VtClient\\VtShellExt.dll" },
                                           ShellExtCase{ "AdminTrailingSeparator", "D:\\Games\\VtClient\\",
                                                         ShellExtCase::Admin, "D:\\Games\\VtClient\\VtShellExt.dll" },
                                           ShellExtCase{ "UserBlanks", "D:\\My Games\\VtClient", ShellExtCase::User,
                                                         "D:\\My Games\\VtClient\\VtShellExt.dll" },
                                           ShellExtCase{ "CheckFailsCountsAsUser", "D:\\Games\\VtClient",
                                                         ShellExtCase::CheckFails,
                                                         "D:\\Games\\VtClient\\VtShellExt.dll" }),
                         [](const auto& info) { return std::string(info.param.name); });

// When run_and_wait throws, install_shell_ext prints "install_shell_ext error " followed by the
// message and a newline.
TEST_F(IntegrationTest, RegistrationToolThatCannotStartIsPrintedWithThePrefix)
{
    install->current_user_set_path = "D:\\Games\\VtClient";
    install->seams.run_and_wait
        = [](const std::string&) -> int { throw platform::Error("The system cannot find the file specified."); };
    testing::internal::CaptureStdout();
    install->install_shell_ext();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "install_shell_ext error The system cannot find the file specified.\n");
}

} // namespace
