/*
 * Redirects HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and APPDATA into one fresh
 * folder under the system temp folder. It then builds the install config from the source tree,
 * creates the one QApplication, and loads both form types, all inside a googletest global
 * environment that runs before every test. Teardown destroys the application and deletes the
 * folder. The UiTest fixture empties the per-test subfolders again in each SetUp. Its helpers hand
 * out page controllers whose worker shell runs only "rd" lines, wait for the failure label, and
 * write the pointer file under the scratch APPDATA.
 */
#include "UiTestEnvironment.h"

#include "OSThreadTestApi.h"
#include "TestSupport.h"

#include "FormClasses.h"
#include "InstallConfig.h"
#include "backend/plugins/ui/ImagePath.h"
#include "backend/plugins/ui/LoadUi.h"
#include "installer/OSThread.h"
#include "installer_ui/FailureMessageLabel.h"
#include "installer_ui/VantoraInstall.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdlib>
#include <stdexcept>

namespace
{

// Set once in UiEnvironment::SetUp and read by every helper below; it stays empty until that SetUp
// has run.
std::string g_scratch;

/// Everything the installer reads from the user's environment points into one scratch folder,
/// set before anything reads it, so no test touches the real home folder or registry stand-in.
class UiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // mkdtemp replaces the six trailing X's in place, so after the call the buffer itself
        // holds the created path; QByteArray keeps a terminating NUL, so data() is a valid C
        // string.
        QByteArray pattern = QDir::tempPath().toUtf8() + "/vt-ui-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder");
        }
        g_scratch = pattern.toStdString();
        for (const char* sub : { "home", "config", "data", "appdata", "runtime" }) {
            QDir().mkpath(QString::fromStdString(g_scratch + "/" + sub));
        }
        // Qt's standard paths check the runtime folder and warn unless only its owner may read,
        // write and enter it.
        QFile::setPermissions(QString::fromStdString(g_scratch + "/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The last argument 1 overwrites whatever the calling shell set; all five variables are in
        // place before the config is built and before QApplication exists.
        setenv("HOME", (g_scratch + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (g_scratch + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (g_scratch + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (g_scratch + "/runtime").c_str(), 1);
        setenv("APPDATA", (g_scratch + "/appdata").c_str(), 1);

        // The inputs come from the now redirected environment, except the executable folder, which
        // becomes the source tree so forms and images are found there.
        ConfigInputs inputs = ConfigInputs::from_platform();
        inputs.executable_folder = source_dir();
        fix_config(make_config(inputs));
        ImagePath::init(QString::fromStdString(source_dir()));

        // Static because QApplication keeps referring to argc and argv for its whole life; locals
        // would dangle once SetUp returns.
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = { name, nullptr };
        m_app = std::make_unique<QApplication>(argc, argv);

        const QString forms = QString::fromStdString(source_dir()) + "/backend/plugins/ui/ui_file/";
        // Each .ui file yields a pair assigned through std::tie to two globals; loading happens
        // once here, after the application exists, so every test finds them ready.
        std::tie(UnInstallConfirmationWidget, UnInstallConfirmationWindowWidget)
            = load_ui_type(forms + "uninstall_confirm.ui");
        std::tie(InstallWidget, InstallWindowWidget) = load_ui_type(forms + "install.ui");
    }

    void TearDown() override
    {
        // The application goes first, while the scratch folder still exists, then the folder and
        // everything in it is removed.
        m_app.reset();
        QDir(QString::fromStdString(g_scratch)).removeRecursively();
    }

private:
    std::unique_ptr<QApplication> m_app;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

} // namespace

const std::string& scratch_folder()
{
    return g_scratch;
}

// The runtime folder is not recreated here, so the owner-only permission given at environment
// setup stays.
void UiTest::SetUp()
{
    for (const char* sub : { "home", "config", "data", "appdata" }) {
        const QString folder = QString::fromStdString(g_scratch + "/" + sub);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    // A user's desktop exists; the Start-menu tree may not.
    QDir().mkpath(QString::fromStdString(g_scratch + "/home/Desktop"));
}

std::unique_ptr<VantoraInstall> UiTest::make_install()
{
    auto install = std::make_unique<VantoraInstall>();
    confine(*install);
    return install;
}

void UiTest::confine(VantoraInstall& install)
{
    // The old client folder is really removed, but ending processes by image name would reach
    // programs of this machine that no test started.
    OSThreadTestApi::set_shell(*install.os_work, [](const std::string& line) {
        // rfind with start 0 is a prefix test: only lines beginning "rd " reach the real shell,
        // and every other line is reported as exit code 0 without running anything.
        return line.rfind("rd ", 0) == 0 ? platform::run_shell(line) : 0;
    });
}

FailureMessageLabel* UiTest::shown_failure_line(VantoraInstall* install)
{
    FailureMessageLabel* line = nullptr;
    // qWaitFor keeps processing events between polls, so the label, which may be created late, is
    // re-read on each try, for at most 30000 ms.
    const bool shown = QTest::qWaitFor(
        [&] {
            line = install->install_failed_label;
            return line != nullptr && !line->isHidden();
        },
        30000);
    EXPECT_TRUE(shown) << "no failure line is shown";
    // A label that exists but stays hidden also yields null here.
    return shown ? line : nullptr;
}

void UiTest::write_pointer(const std::string& bytes)
{
    // This is the same file CloseAfterTheRunTest deletes to force a failure; Truncate makes
    // shorter contents replace longer old ones completely.
    const QString folder = QString::fromStdString(g_scratch + "/appdata/VtClient");
    QDir().mkpath(folder);
    QFile file(folder + "/tmp.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}
