/*
 * Builds the installer's configuration from a set of inputs and keeps one copy of it for the whole
 * program. from_platform() gathers the inputs from the environment and the system. make_config()
 * derives every value from those inputs alone, without touching the stored copy. fix_config()
 * stores the result, and config() hands it out by reference. Until fix_config() runs, config()
 * returns default values: empty strings and an estimated size of 0.
 */
#include "InstallConfig.h"

#include "platform/FileSystem.h"
#include "platform/System.h"
#include "platform/WinPath.h"

namespace
{

InstallConfig g_config;

} // namespace

ConfigInputs ConfigInputs::from_platform()
{
    ConfigInputs in;
    in.appdata = platform::environment("APPDATA");
    in.is_folder = [](const std::string& p) { return platform::kind_or_none(p) == platform::PathKind::Folder; };
    in.login_name = platform::login_name;
    in.full_path = platform::full_path;
    in.executable_folder = winpath::folder_of(platform::executable_path());
    return in;
}

InstallConfig make_config(const ConfigInputs& in)
{
    InstallConfig c;
    if (in.appdata && !in.appdata->empty() && in.is_folder(*in.appdata)) {
        c.appdata_path = *in.appdata;
    } else {
        c.appdata_path = in.full_path(winpath::join("c:\\users", in.login_name(), "APPDATA\\Roaming"));
    }
    c.display_version = "2.10.0";
    c.estimated_size = 204800;
    c.publisher = "Kelvane科技有限公司";
    c.company_name = "Vantora";
    c.company_website = "https://www.vantora-render.com";
    c.exe_name = "VtLauncher.exe";
    c.uninst_name = "uninst.exe";
    c.lnk_name = "Vantora渲染农场.lnk";
    c.uninst_lnk_name = "卸载Vantora渲染农场.lnk";
    c.shell_ext_name = "VtShellExt.dll";
    // Depends on appdata_path and company_name, so it must be set after both.
    c.exe_install_path = winpath::to_backslashes(winpath::join(c.appdata_path, c.company_name, "VtClient"));
    // The icon paths below append "/..." to this value, so it must keep '/' separators.
    c.path = winpath::to_slashes(in.executable_folder) + "/backend/plugins/ui";
    c.logo_icon = c.path + "/image/logo.ico";
    c.render_icon = c.path + "/image/render.png";
    c.submit_icon = c.path + "/image/submit.png";
    c.main_window_main_logo = c.path + "/image/logo.png";
    c.login_min_icon = c.path + "/image/login_min.png";
    c.login_close_icon = c.path + "/image/login_close.png";
    c.tips_icon = c.path + "/image/tips.png";
    c.current_exe_path = "C:\\Windows\\System32";
    c.taskkill_exe_path = winpath::join(c.current_exe_path, "taskkill.exe");
    return c;
}

void fix_config(const InstallConfig& values)
{
    // A later call replaces the values in the same object, so references already taken from
    // config() see the new ones.
    g_config = values;
}

const InstallConfig& config()
{
    return g_config;
}
