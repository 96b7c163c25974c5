// The finishing steps that make the installed client known to the Windows shell.
#include "VantoraInstall.h"

#include "HostFile.h"
#include "InstallConfig.h"
#include "installer/InstallJob.h"
#include "platform/Entry.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <string>

namespace
{

const std::string kUninstallKeyPrefix = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string kRegsvr32 = "C:\\Windows\\System32\\regsvr32.exe";

std::string uninstall_key()
{
    return kUninstallKeyPrefix + config().company_name;
}

QString start_menu_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + "/"
        + QString::fromStdString(config().company_name);
}

/// Creates the Start-menu folder unless something is already there; throws platform::Error, also when it cannot
/// be looked at.
void ensure_start_menu_folder(const QString& folder)
{
    const std::string path = folder.toStdString();
    if (platform::examine(path).kind == platform::PathKind::None) {
        platform::create_folders(path);
    }
}

/// A QFile on the Windows-form path, written with "/" and made usable on this host.
QString qt_file_path(const std::string& windows_form)
{
    return host_file(winpath::to_slashes(windows_form));
}

/// Links `target` at `shortcut`. A shortcut left by an earlier install into another folder would
/// keep pointing there, since the link operation never replaces a file, so it goes first.
void link_shortcut(QFile& target, const QString& shortcut)
{
    const QFileInfo existing(shortcut);
    if (existing.isSymLink() || existing.isFile()) {
        QFile::remove(shortcut);
    }
    target.link(shortcut);
}

void print_error(const std::string& text)
{
    InstallJob::print_line(text);
}

platform::RegValue sz(const std::string& text)
{
    platform::RegValue v;
    v.type = platform::RegType::String;
    v.text = text;
    return v;
}

platform::RegValue dword(std::uint32_t value)
{
    platform::RegValue v;
    v.type = platform::RegType::DWord;
    v.dword = value;
    return v;
}

} // namespace

void VantoraInstall::create_desktop_shortcut(const QString& _exe_path, const QString& _exe_name)
{
    QFile launcher(qt_file_path(winpath::join(_exe_path.toStdString(), _exe_name.toStdString())));
    const QString lnk_name = QString::fromStdString(config().lnk_name);

    exe_link = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/" + lnk_name;
    link_shortcut(launcher, host_file(exe_link));

    const QString start_menu = start_menu_folder();
    ensure_start_menu_folder(start_menu);
    link_shortcut(launcher, host_file(start_menu + "/" + lnk_name));
}

void VantoraInstall::create_uninstall_shortcut(const QString& _exe_path, const QString& _exe_name,
                                               const QString& _uninst_name)
{
    try {
        const std::string folder = _exe_path.toStdString();
        QFile uninstaller(qt_file_path(winpath::join(folder, _uninst_name.toStdString())));
        const QString start_menu = start_menu_folder();
        ensure_start_menu_folder(start_menu);
        link_shortcut(uninstaller, host_file(start_menu + "/" + QString::fromStdString(config().uninst_lnk_name)));

        // The key closes when it leaves this scope, also when a write throws.
        platform::RegKey key = platform::RegKey::create(uninstall_key());
        const std::string& lnk = config().lnk_name;
        const std::string display_name = lnk.substr(0, lnk.rfind('.'));
        const std::string display_icon = winpath::join(folder, _exe_name.toStdString());

        const std::pair<const char*, platform::RegValue> values[] = {
            { "DisplayName", sz(display_name) },
            { "InstallLocation", sz(folder) },
            { "UninstallString", sz(winpath::join(folder, _uninst_name.toStdString())) },
            { "DisplayIcon", sz(display_icon) },
            { "Publisher", sz(config().publisher) },
            { "DisplayVersion", sz(config().display_version) },
            { "HelpLink", sz(config().company_website) },
            { "NoModify", dword(1) },
            { "NoRepair", dword(1) },
            { "EstimatedSize", dword(static_cast<std::uint32_t>(config().estimated_size)) },
        };
        for (const auto& [name, value] : values) {
            seams.write_reg_value(key, name, value);
        }
        key.close();
    } catch (const std::exception& e) {
        print_error(platform::text_of(e));
    }
}

bool VantoraInstall::is_install_client()
{
    try {
        const platform::RegKey key = platform::RegKey::open(uninstall_key());
        const std::string uninstaller = key.query("UninstallString").text;
        // What keeps the uninstaller from being looked at is printed, as a missing entry is.
        if (platform::examine(uninstaller).kind == platform::PathKind::File) {
            uninstall_exe_path = QString::fromStdString(uninstaller);
            return true;
        }
    } catch (const std::exception& e) {
        print_error(platform::text_of(e));
    }
    return false;
}

void VantoraInstall::install_shell_ext()
{
    // Any doubt about the rights counts as none: the elevation prompt then asks the user.
    const auto is_admin = [this] {
        try {
            return seams.is_admin();
        } catch (...) {
            return false;
        }
    };
    try {
        const std::string dll = winpath::join(current_user_set_path.toStdString(), config().shell_ext_name);
        const std::string parameters = "/s \"" + dll + "\"";
        if (is_admin()) {
            seams.run_and_wait(kRegsvr32 + " " + parameters);
        } else {
            seams.shell_execute("runas", kRegsvr32, parameters, 1);
        }
    } catch (const std::exception& e) {
        print_error("install_shell_ext error " + platform::text_of(e));
    }
}
