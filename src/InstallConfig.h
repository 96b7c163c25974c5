#pragma once

#include <functional>
#include <optional>
#include <string>

/// The installer's configuration values, fixed once at start-up and read by name afterwards.
struct InstallConfig {
    std::string appdata_path;
    std::string display_version;
    int estimated_size = 0; ///< kilobytes
    std::string publisher;
    std::string company_name;
    std::string company_website;
    std::string exe_name;
    std::string uninst_name;
    std::string lnk_name;
    std::string uninst_lnk_name;
    std::string shell_ext_name;
    std::string exe_install_path;
    std::string path; ///< the interface-file folder, "/" separated
    std::string logo_icon;
    std::string render_icon;
    std::string submit_icon;
    std::string main_window_main_logo;
    std::string login_min_icon;
    std::string login_close_icon;
    std::string tips_icon;
    std::string current_exe_path;
    std::string taskkill_exe_path;
};

/// What the values depend on; the defaults ask the platform.
struct ConfigInputs {
    std::optional<std::string> appdata; ///< the APPDATA variable
    std::function<bool(const std::string&)> is_folder; ///< does the text name a folder that can be looked at
    std::function<std::string()> login_name; ///< throws when it cannot be read
    std::function<std::string(const std::string&)> full_path;
    std::string executable_folder; ///< Windows or host form

    static ConfigInputs from_platform();
};

/// Computes every value in order. Throws platform::Error when the APPDATA fallback needs a
/// login name that cannot be read.
InstallConfig make_config(const ConfigInputs& inputs);

/// Fixes the program-wide values; called once by start-up.
void fix_config(const InstallConfig& values);

/// The program-wide values.
const InstallConfig& config();
