#include "Startup.h"

#include "CommandLine.h"
#include "FormClasses.h"
#include "InstallConfig.h"
#include "backend/plugins/ui/ImagePath.h"
#include "backend/plugins/ui/LoadUi.h"
#include "installer/ControlSpelling.h"
#include "installer/InstallJob.h"
#include "installer/OSThread.h"
#include "installer_ui/VantoraInstall.h"
#include "installer_ui/VantoraInstallFrameLessWindow.h"
#include "platform/Error.h"
#include "platform/System.h"
#include "platform/WinPath.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{

void load_forms()
{
    const UiTypePair confirm = load_ui_type(ImagePath::uninstall_confirm_ui());
    UnInstallConfirmationWidget = confirm.first;
    UnInstallConfirmationWindowWidget = confirm.second;
    const UiTypePair install = load_ui_type(ImagePath::install_ui());
    InstallWidget = install.first;
    InstallWindowWidget = install.second;
}

const char* const k_platform_variable = "QT_QPA_PLATFORM";

QtMessageHandler g_qt_messages = nullptr;

/// Qt's messages name what they were given (the display's name, a plugin's path), so they are written out as every
/// message is. A fatal one (no platform plugin, no connection to the display) ends the program with exit code 1 and
/// its message, where Qt would abort with a core dump.
void end_on_fatal_message(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const std::string text = spelling::printable_lines(message.toStdString());
    if (type != QtFatalMsg) {
        if (g_qt_messages != nullptr) {
            g_qt_messages(type, context, QString::fromStdString(text));
        }
        return;
    }
    std::cout << std::flush;
    std::cerr << text << std::endl;
    std::_Exit(1);
}

/// The user chose Qt's platform: in the environment, or with Qt's own -platform option.
bool platform_chosen(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty(k_platform_variable)) {
        return true;
    }
    // Qt reads its options with one dash or two, and a last "-platform" with no name after it chooses nothing.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
            return true;
        }
    }
    return false;
}

/// The application object; on a host with no display it comes up on Qt's offscreen platform, so the help,
/// a usage error and a quiet install work there. The choice is not left in the environment, where the
/// programs that the installer starts would inherit it.
std::unique_ptr<QApplication> make_application(int& argc, char** argv, bool offscreen)
{
    if (!offscreen) {
        return std::make_unique<QApplication>(argc, argv);
    }
    const QByteArray before = qgetenv(k_platform_variable);
    const bool was_set = qEnvironmentVariableIsSet(k_platform_variable);
    qputenv(k_platform_variable, "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    if (was_set) {
        qputenv(k_platform_variable, before);
    } else {
        qunsetenv(k_platform_variable);
    }
    return app;
}

/// Ends a run whose window was never shown without tearing the interface and the application down: nothing
/// would observe it (no clipboard to hand over, no files left open), and it costs more than a tenth of a
/// start that only prints the help. The worker is waited for, so a copy is never cut off, and the output is
/// flushed, since the streams' own teardown is skipped as well.
[[noreturn]] void end_unshown_run(int code, OSThread* worker)
{
    if (worker != nullptr) {
        worker->wait();
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

/// The process's words that the application object left in argv, as the platform gave them:
/// QCoreApplication::arguments() would decode them, and a word that is no UTF-8 would reach the
/// parser as another word.
std::vector<std::string> remaining_arguments(const std::vector<std::string>& words, const std::vector<char*>& given,
                                             int argc, char** argv)
{
    // The application takes its own options out by moving the pointers that stay, so a pointer
    // tells which of the given words it is.
    std::vector<std::string> remaining;
    for (int k = 0; k < argc; ++k) {
        const auto at = std::find(given.begin(), given.end(), argv[k]);
        remaining.push_back(at == given.end() ? std::string(argv[k]) : words[at - given.begin()]);
    }
    return remaining;
}

int run(int argc, char** argv)
{
    ImagePath::init(QString::fromStdString(winpath::folder_of(platform::executable_path())));
    load_forms();

    fix_config(make_config(ConfigInputs::from_platform()));

    // The agreement text is a class-level value: formed once, before any window exists.
    VantoraInstall::user_agreement();

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    g_qt_messages = qInstallMessageHandler(end_on_fatal_message);
    const bool no_display = !platform::has_display() && !platform_chosen(argc, argv);
    const std::vector<std::string> words = platform::program_arguments(argc, argv);
    const std::vector<char*> given(argv, argv + argc);
    int qt_argc = argc; // QApplication keeps a reference to it for its whole life
    const std::unique_ptr<QApplication> app = make_application(qt_argc, argv, no_display);

    // Where the program tears down, destroyed before the application; the worker it holds waits for
    // a copy still running, so the program never ends half way through one.
    auto install_window = std::make_unique<VantoraInstallFrameLessWindow>();
    VantoraInstall* page = install_window->install_window;

    const CommandLine::Result parsed = CommandLine::parse(remaining_arguments(words, given, qt_argc, argv));
    switch (parsed.outcome) {
    case CommandLine::Outcome::Help:
        // Help that never reached its reader is no success (a full disk, a closed pipe).
        if (!(std::cout << spelling::printable_lines(parsed.output) << std::flush)) {
            std::cerr << "InstallSetup: the help could not be written to standard output\n";
            end_unshown_run(1, page->os_work.get());
        }
        end_unshown_run(parsed.exit_code, page->os_work.get());
    case CommandLine::Outcome::UsageError:
        std::cerr << spelling::printable_lines(parsed.output);
        end_unshown_run(parsed.exit_code, page->os_work.get());
    case CommandLine::Outcome::Run:
        break;
    }
    const CommandLineArgs& args = parsed.args;

    if (args.mode == "update") {
        page->is_update = true;
    }
    if (args.install_dir && !args.install_dir->empty()) {
        const auto target = CommandLine::target_folder(*args.install_dir);
        if (!target) {
            InstallJob::print_line(CommandLine::invalid_path_message(*args.install_dir));
            end_unshown_run(CommandLine::invalid_path_exit_code, page->os_work.get());
        }
        page->downloadPath->setText(QString::fromStdString(*target));
    }

    if (args.quiet) {
        // The exit follows the page controller's own handling of the end, so the shortcuts, the
        // uninstall entry and the shell extension are done (or their failure reported) first.
        install_window->end_with_install();
        page->start_install();
        end_unshown_run(app->exec(), page->os_work.get());
    }
    if (no_display) {
        std::cerr << "InstallSetup: no display to show the installer on (neither DISPLAY nor WAYLAND_DISPLAY is "
                     "set); run it with --quiet to install without a window\n";
        end_unshown_run(1, page->os_work.get());
    }
    // A window that was shown is torn down: the platform hands the clipboard over on the way out.
    install_window->show();
    return app->exec();
}

} // namespace

int installer_main(int argc, char** argv)
{
    platform::set_up_console();
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cout << std::flush;
        InstallJob::print_error_line(platform::text_of(e));
        return 1;
    } catch (...) {
        std::cout << std::flush;
        InstallJob::print_error_line("start-up failed with an unknown error");
        return 1;
    }
}
