/*
 * Checks the ImagePath table of resource locations. init sets the base folder; path() and each
 * named value are then read back. Form and picture values are built from the folder given to init,
 * written with forward slashes and ending in backend/plugins/ui, while stylesheet values point
 * into the :/qss/ resource tree whatever the folder. Tests whose expectations involve the folder
 * call init first, so they do not depend on run order. The final part lists every name in its
 * expected order by kind and derives each value from its name, with short tables for the names
 * that break the rule.
 */
#include "backend/plugins/ui/ImagePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace
{

// One folder case: name becomes the test name, executable_folder is passed to init, and path is
// what path() must return afterwards.
struct FolderCase {
    const char* name;
    const char* executable_folder;
    const char* path;
};

// Prints a failing row by its case name rather than as raw pointers.
void PrintTo(const FolderCase& row, std::ostream* os)
{
    *os << row.name;
}

class ImagePathFolder : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(ImagePathFolder, PathAndEveryFileValueUseOnlyForwardSlashes)
{
    const FolderCase c = GetParam();
    // For example C:\Apps\Setup gives C:/Apps/Setup/backend/plugins/ui: separators become forward
    // slashes and the plugin folder is appended.
    ImagePath::init(QString::fromUtf8(c.executable_folder));
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(ImagePath::path(), path);
    EXPECT_EQ(ImagePath::install_ui(), path + "/ui_file/install.ui");
    EXPECT_EQ(ImagePath::uninstall_confirm_ui(), path + "/ui_file/uninstall_confirm.ui");
    // Every entry is free of backslashes. Only non-stylesheet values must lie under path, because
    // stylesheets live in the :/qss/ resource tree.
    for (const auto& e : ImagePath::entries()) {
        const QString v = ImagePath::value(e.name);
        EXPECT_FALSE(v.contains('\\')) << e.name;
        if (e.kind != ImagePath::Kind::Stylesheet) {
            EXPECT_TRUE(v.startsWith(path)) << e.name << " = " << v.toStdString();
        }
    }
}

// The trailing-separator and drive-root rows pin that the appended part follows exactly one slash,
// giving D:/Setup/backend and C:/backend rather than a doubled slash.
INSTANTIATE_TEST_SUITE_P(
    Folders, ImagePathFolder,
    ::testing::Values(FolderCase{ "Windows", "C:\\Apps\\Setup", "C:/Apps/Setup/backend/plugins/ui" },
                      FolderCase{ "TrailingSeparator", "D:\\Setup\\", "D:/Setup/backend/plugins/ui" },
                      FolderCase{ "DriveRoot", "C:\\", "C:/backend/plugins/ui" },
                      FolderCase{ "MixedSeparators", "C:/Program Files\\Vantora",
                                  "C:/Program Files/Vantora/backend/plugins/ui" },
                      FolderCase{ "Posix", "/opt/vantora", "/opt/vantora/backend/plugins/ui" },
                      FolderCase{ "NonAscii", "D:\\安装\\Setup", "D:/安装/Setup/backend/plugins/ui" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ImagePath, ValuesThatTheInstallerReads)
{
    ImagePath::init("C:\\Apps\\Setup");
    EXPECT_EQ(ImagePath::install_ui(), "C:/Apps/Setup/backend/plugins/ui/ui_file/install.ui");
    EXPECT_EQ(ImagePath::install_qss_path(), ":/qss/install.qss");
    EXPECT_EQ(ImagePath::uninstall_confirm_qss_path(), ":/qss/uninstall_confirm.qss");
    // path is readable by name too, and unknown or differently cased names give an empty string
    // instead of failing.
    EXPECT_EQ(ImagePath::value("path"), ImagePath::path());
    EXPECT_EQ(ImagePath::value("no_such_value"), "");
    EXPECT_EQ(ImagePath::value("Install_ui"), "") << "names are case-sensitive";
}

TEST(ImagePath, IrregularValues)
{
    ImagePath::init("C:\\Apps\\Setup");
    const QString p = ImagePath::path();
    // Each value is pinned exactly as the table holds it, including the ones whose text differs
    // from the pattern most names follow.
    const QMap<QString, QString> expected = {
        { "auto_shutdown_path", p + "./ui_file/auto_shutdown.ui" },
        { "main_window_ui", p + "/ui_file/MainWindows.ui" },
        { "delete_confirmation", p + "/ui_file/delete_confirmation.ui" },
        { "message_ui_2", p + "/ui_file/message2.ui" },
        { "notification_qss_path", ":/qss/NotificationWindow.qss" },
        { "MainWindows_qss_path", ":/qss/MainWindows.qss" },
        { "login_error_icon", p + "/image/login_error.png" },
        { "message_error_icon", p + "/image/login_error.png" },
        { "logo_icon", p + "/image/logo.ico" },
        { "main_window_main_logo", p + "/image/logo.png" },
        { "login_min_icon", p + "/image/login_min.png" },
        { "login_close_icon", p + "/image/login_close.png" },
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(ImagePath::value(it.key()), it.value()) << it.key().toStdString();
}

TEST(ImagePath, OnlyTheKnownPicturesShareAFile)
{
    ImagePath::init("C:\\Apps\\Setup");
    // Groups names by the value they resolve to; a list longer than one means several names share
    // one file.
    QMap<QString, QStringList> by_value;
    for (const auto& e : ImagePath::entries())
        by_value[ImagePath::value(e.name)].append(e.name);
    QSet<QString> shared;
    for (auto it = by_value.begin(); it != by_value.end(); ++it) {
        // The names are joined in table order, so each expected pair lists the earlier table name
        // first, as login_error_icon comes before message_error_icon.
        if (it.value().size() > 1)
            shared.insert(it.value().join(','));
    }
    const QSet<QString> expected = {
        "login_error_icon,message_error_icon",    "check_box_icon,check_box_hover_icon",
        "info_icon,project_environment_logo",     "prompt_icon_2,not_support_icon",
        "add_assets_completed,env_complete_icon",
    };
    // Set equality: a newly shared file fails the test, and so does a pair that stops sharing.
    EXPECT_EQ(shared, expected);
}

TEST(ImagePath, TableHoldsThreeHundredTenValuesBesidesPath)
{
    QSet<QString> names;
    QMap<ImagePath::Kind, int> kinds;
    // Every entry's name goes into a set and its kind is counted, so the checks below cover
    // uniqueness and the share of each kind.
    for (const auto& e : ImagePath::entries()) {
        names.insert(e.name);
        ++kinds[e.kind];
    }
    // A duplicate name would shrink the set below the entry count.
    EXPECT_EQ(names.size(), int(ImagePath::entries().size())) << "names are unique";
    // 40 forms, 225 pictures (copies included) and 44 stylesheets make 309 entries; with
    // miss_base64 that is 310.
    EXPECT_EQ(ImagePath::entries().size() + 1, 310u) << "the table plus miss_base64";
    EXPECT_EQ(kinds[ImagePath::Kind::Form], 40);
    EXPECT_EQ(kinds[ImagePath::Kind::Picture] + kinds[ImagePath::Kind::CopyOf], 225);
    EXPECT_EQ(kinds[ImagePath::Kind::Stylesheet], 44);
    // The first and last names pin where the table begins and ends, ahead of the full order check
    // below.
    EXPECT_EQ(ImagePath::entries().front().name, std::string("color_ui"));
    EXPECT_EQ(ImagePath::entries().back().name, std::string("batch_submit_qss_path"));
}

// Reads every stylesheet value under two unrelated folders; equal lists show no stylesheet value
// uses the folder. The second init leaves the folder at /somewhere/else, which later tests replace
// with their own init.
TEST(ImagePath, StylesheetValuesDoNotDependOnTheFolder)
{
    QStringList first, second;
    ImagePath::init("C:\\Apps\\Setup");
    for (const auto& e : ImagePath::entries()) {
        if (e.kind == ImagePath::Kind::Stylesheet)
            first << ImagePath::value(e.name);
    }
    ImagePath::init("/somewhere/else");
    for (const auto& e : ImagePath::entries()) {
        if (e.kind == ImagePath::Kind::Stylesheet)
            second << ImagePath::value(e.name);
    }
    EXPECT_EQ(first, second);
    // Each stylesheet value must also point into the :/qss/ resource tree and end in .qss.
    for (const QString& v : first)
        EXPECT_TRUE(v.startsWith(":/qss/") && v.endsWith(".qss")) << v.toStdString();
}

// --- the whole table against its rules ------------------------------------------------------------

// Only the names, in their order of definition and by kind: every value follows from its name by the
// rules of its kind, so a misspelt, swapped, moved or reordered value breaks a rule.
// clang-format off
const char* const k_form_names[] = {
    "color_ui", "login_ui", "update_ui", "setup_ui", "auto_shutdown_path", "asset_management_ui",
    "asset_management_tips_ui", "asset_detail_info_ui", "asset_management_select_folder_ui", "main_window_ui",
    "save_as_ui", "analyze_error_ui", "analyze_result_ui", "batch_submit_ui", "render_params_machine_ui",
    "render_params_priority_ui", "render_params_ui", "max_render_params_ui", "c4d_render_params_ui", "tips_ui",
    "select_zone_ui", "not_support_ui", "remark_ui", "delete_confirmation", "user_info_ui", "about_ui",
    "thumbnail_ui", "add_assets_ui", "message_ui", "message_ui_2", "project_environment_ui",
    "environment_info_ui", "project_info_ui", "submit_ui", "proxy_ui", "network_ui", "install_ui",
    "uninstall_confirm_ui", "log_ui", "notice_ui"
};

// Pictures expected directly in /image/; with the asset list below they are the 225 picture
// entries.
const char* const k_picture_names[] = {
    "logo_icon", "info_icon", "check_box_icon", "check_box_pressed_icon", "use_name_icon", "password_icon",
    "wechat", "wechat_hover", "login_close_new_icon", "login_error_icon", "login_min_icon", "prompt_icon",
    "prompt_icon_2", "download_icon", "login_close_icon", "check_box_hover_icon", "dcc_path_icon",
    "project_pressed_icon", "project_open_path", "project_complete_icon", "project_max_icon",
    "project_maya_icon", "project_houdini_icon", "project_clarisse_icon", "project_c4d_icon",
    "project_katana_icon", "project_blender_icon", "project_max_gray_icon", "project_maya_gray_icon",
    "project_houdini_gray_icon", "project_clarisse_gray_icon", "project_c4d_gray_icon",
    "project_katana_gray_icon", "project_blender_gray_icon", "edit_normal_icon", "edit_hover_icon",
    "delete_normal_icon", "delete_hover_icon", "save_as_open_folder_icon", "main_window_user_icon",
    "main_window_setup_icon", "main_window_project_icon", "main_window_main_message_icon",
    "main_window_main_logo", "main_window_main_search_icon", "main_window_main_search_close_icon",
    "main_window_upload_icon", "main_window_upload_hove_icon", "main_window_download_icon",
    "main_window_download_hove_icon", "main_window_min_icon", "main_window_max_icon", "main_window_close_icon",
    "main_window_branch_open", "main_window_branch_closed", "main_window_thumb_up_icon",
    "main_window_thumb_dn_icon", "main_window_qq_icon", "main_window_qq_2_icon", "online_service_icon",
    "online_service_hover_icon", "fold_icon", "off_icon", "copy_icon", "analyze_result_check_mark_icon",
    "analyze_result_error_icon", "analyze_result_collapse_icon", "analyze_result_unfold_icon",
    "render_params_open_path", "render_params_expand_icon", "render_params_fold_icon", "size_lock_icon",
    "size_unlock_icon", "not_support_icon", "balance_normal", "vouchers_normal", "render_list_normal",
    "update_pas_normal", "update_info_normal", "customer_normal", "log_out_normal", "about_logo_icon",
    "play_icon", "back_icon", "next_icon", "back_next_icon", "last_icon", "first_icon", "stop", "clear_icon",
    "clear_hover_icon", "thumbnail_log", "layer_default_icon", "layer_selected_icon",
    "current_layer_default_icon", "current_layer_selected_icon", "thumb_refresh_icon", "thumb_adaptation_icon",
    "thumb_origin_icon", "thumb_minus_sign_icon", "thumb_plus_sign_icon", "output_file", "output_file2",
    "output_dri", "add_assets_completed", "message_icon", "message_exclamation_icon", "message_error_icon",
    "project_environment_logo", "env_back_icon", "env_add_icon", "env_join_icon", "env_select_icon",
    "env_complete_icon", "env_delete_icon", "project_setup"
};

// Pictures expected directly in /image/asset_management/.
const char* const k_asset_picture_names[] = {
    "asset_management_logo", "assets_management_default", "assets_management_hover",
    "asset_management_home_pushbutton_normal_icon", "asset_management_home_pushbutton_hover_icon",
    "asset_management_upload_pushbutton_normal_icon", "asset_management_upload_pushbutton_hover_icon",
    "asset_management_download_pushbutton_normal_icon", "asset_management_download_pushbutton_hover_icon",
    "asset_management_comp_pushbutton_normal_icon", "asset_management_comp_pushbutton_hover_icon",
    "asset_management_min_icon", "asset_management_min_hover_icon", "asset_management_min_disable_icon",
    "asset_management_max_icon", "asset_management_max_hover_icon", "asset_management_close_icon",
    "asset_management_close_hover_icon", "asset_management_upload_icon", "asset_management_new_folder_icon",
    "asset_management_btn_delete_icon", "asset_management_btn_download_icon", "asset_management_btn_down_icon",
    "asset_management_switch_layout_list_icon", "asset_management_switch_layout_icon_icon",
    "asset_management_clear_com_list_icon", "asset_management_after_icon", "asset_management_after_forbid_icon",
    "asset_management_before_icon", "asset_management_before_forbid_icon", "asset_management_refresh_icon",
    "asset_management_folder_icon", "asset_management_folder_icon_list",
    "asset_management_folder_icon_transfer", "asset_management_zip_icon", "asset_management_zip_icon_list",
    "asset_management_zip_icon_transfer", "asset_management_software_max_icon",
    "asset_management_software_max_icon_list", "asset_management_software_max_icon_transfer",
    "asset_management_software_maya_icon", "asset_management_software_maya_icon_list",
    "asset_management_software_maya_icon_transfer", "asset_management_software_houdini_icon",
    "asset_management_software_houdini_icon_list", "asset_management_software_houdini_icon_transfer",
    "asset_management_software_houdini_nc_icon", "asset_management_software_houdini_nc_icon_list",
    "asset_management_software_c4d_icon", "asset_management_software_c4d_icon_list",
    "asset_management_software_c4d_icon_transfer", "asset_management_software_clarisse_icon",
    "asset_management_software_clarisse_icon_list", "asset_management_software_clarisse_icon_transfer",
    "asset_management_software_katana_icon", "asset_management_software_katana_icon_list",
    "asset_management_software_katana_icon_transfer", "asset_management_software_picture_icon",
    "asset_management_software_picture_icon_list", "asset_management_software_picture_icon_transfer",
    "asset_management_default_icon", "asset_management_default_icon_list",
    "asset_management_default_icon_transfer", "asset_management_address_bar_icon", "asset_management_waring",
    "asset_management_job_btn_down", "asset_management_job_btn_delete", "asset_management_job_btn_more",
    "asset_management_btn_more", "asset_management_transfer_stop_hover", "asset_management_transfer_stop",
    "asset_management_transfer_start_hover", "asset_management_transfer_start",
    "asset_management_transfer_delete_hover", "asset_management_transfer_delete",
    "asset_management_transfer_open_hover", "asset_management_transfer_open",
    "asset_management_transfer_done_list_delete", "asset_management_transfer_done_list_delete_hover",
    "asset_management_transfer_done_list_open", "asset_management_transfer_done_list_open_hover",
    "asset_management_transfer_done_list_open_disable", "asset_management_transfer_done_delete_success",
    "asset_management_transfer_done_delete_failed", "asset_management_transfer_done_upload_success",
    "asset_management_transfer_done_upload_failed", "asset_management_transfer_done_copy_success",
    "asset_management_transfer_done_copy_failed", "asset_management_transfer_done_download_success",
    "asset_management_transfer_done_download_failed", "asset_management_transfer_done_move_success",
    "asset_management_transfer_done_move_failed", "asset_management_transfer_done_replace_success",
    "asset_management_transfer_done_replace_failed", "asset_management_transfer_done_unzip_success",
    "asset_management_transfer_done_unzip_failed", "asset_management_header_sort_icon",
    "asset_management_transfer_btn_stop", "asset_management_transfer_btn_stop_hover",
    "asset_management_transfer_btn_start", "asset_management_transfer_btn_start_hover",
    "asset_management_transfer_btn_delete", "asset_management_transfer_btn_delete_hover",
    "asset_management_search_log_btn", "asset_management_search_close_hover",
    "asset_management_search_close_normal", "asset_management_check_box_hover",
    "asset_management_check_box_checked", "asset_management_check_box_unchecked"
};

// The 44 stylesheets, each expected under :/qss/.
const char* const k_stylesheet_names[] = {
    "about_qss_path", "action_qss_path", "addassets_qss_path", "add_project_qss_path",
    "analyze_warning_qss_path", "asset_detailed_information_qss_path", "asset_management_qss_path",
    "asset_management_select_folder_qss_path", "asset_management_tips_qss_path", "auto_shutdown_qss_path",
    "c4d_params_qss_path", "tips_qss_path", "color_qss_path", "delete_confirmation_qss_path",
    "environment_info_qss_path", "error_qss_path", "install_qss_path", "login_qss_path", "MainWindows_qss_path",
    "max_render_params_qss_path", "message_qss_path", "message2_qss_path", "network_check_qss_path",
    "new_project_qss_path", "not_support_qss_path", "project_qss_path", "project2_qss_path",
    "project_environment_qss_path", "project_info_qss_path", "project_item_qss_path", "proxy_qss_path",
    "remark_qss_path", "render_params_qss_path", "save_as_window_qss_path", "select_zone_qss_path",
    "setup_qss_path", "submit_qss_path", "Thumbnail_qss_path", "uninstall_confirm_qss_path", "update_qss_path",
    "user_info_qss_path", "log_qss_path", "notification_qss_path", "batch_submit_qss_path"
};
// clang-format on

// Form files whose file is not the name's stem + ".ui"; the text after path.
const std::pair<const char*, const char*> k_form_exceptions[] = {
    { "auto_shutdown_path", "./ui_file/auto_shutdown.ui" },
    { "asset_detail_info_ui", "/ui_file/asset_detailed_information.ui" },
    { "main_window_ui", "/ui_file/MainWindows.ui" },
    { "save_as_ui", "/ui_file/save_as_window.ui" },
    { "analyze_error_ui", "/ui_file/error.ui" },
    { "analyze_result_ui", "/ui_file/analyze_warning.ui" },
    { "render_params_machine_ui", "/ui_file/render_machine_setting.ui" },
    { "render_params_priority_ui", "/ui_file/render_priority_settings.ui" },
    { "c4d_render_params_ui", "/ui_file/c4d_params.ui" },
    { "delete_confirmation", "/ui_file/delete_confirmation.ui" },
    { "thumbnail_ui", "/ui_file/Thumbnail.ui" },
    { "add_assets_ui", "/ui_file/addassets.ui" },
    { "message_ui_2", "/ui_file/message2.ui" },
    { "network_ui", "/ui_file/network_check.ui" },
};

// Stylesheets whose file is not the name's stem + ".qss".
const std::pair<const char*, const char*> k_stylesheet_exceptions[] = {
    { "notification_qss_path", ":/qss/NotificationWindow.qss" },
};

// Pictures whose file is fixed, read elsewhere or shared by two names; the text after path. Any other
// picture only has to lie directly in its folder.
const std::pair<const char*, const char*> k_fixed_pictures[] = {
    { "logo_icon", "/image/logo.ico" },
    { "main_window_main_logo", "/image/logo.png" },
    { "login_min_icon", "/image/login_min.png" },
    { "login_close_icon", "/image/login_close.png" },
    { "login_error_icon", "/image/login_error.png" },
    { "message_error_icon", "/image/login_error.png" },
    { "check_box_icon", "/image/checkbox_hove.png" },
    { "check_box_hover_icon", "/image/checkbox_hove.png" },
    { "info_icon", "/image/info.ico" },
    { "project_environment_logo", "/image/info.ico" },
    { "prompt_icon_2", "/image/prompt2.png" },
    { "not_support_icon", "/image/prompt2.png" },
    { "add_assets_completed", "/image/completed.png" },
    { "env_complete_icon", "/image/completed.png" },
};

// Linear search by exact name that returns the first match's text, or nothing. Taking the array by
// reference lets N be deduced, so any of the tables fits.
template <std::size_t N>
std::optional<std::string> exception_for(const std::pair<const char*, const char*> (&table)[N], const std::string& name)
{
    for (const auto& [n, value] : table) {
        if (name == n)
            return std::string(value);
    }
    return std::nullopt;
}

/// The name without its suffix, or nothing when it does not end in it.
std::optional<std::string> stem_of(const std::string& name, const std::string& suffix)
{
    // The size test rejects a name equal to its suffix, so stem_of("install_ui", "_ui") gives
    // install, while stem_of("_ui", "_ui") gives nothing rather than an empty stem.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    return name.substr(0, name.size() - suffix.size());
}

// Looks up a name held as std::string and returns its value as std::string, the type the checks
// below compare.
std::string value_of(const std::string& name)
{
    return ImagePath::value(QString::fromStdString(name)).toStdString();
}

TEST(ImagePath, EveryValueFollowsTheRuleOfItsKind)
{
    ImagePath::init("C:\\Apps\\Setup");
    const std::string p = ImagePath::path().toStdString();

    // The expected order joins the lists in kind order: forms, pictures, asset pictures,
    // stylesheets. The table must therefore hold its entries in that same sequence.
    std::vector<std::string> expected_order;
    const auto append
        = [&](const auto& names) { expected_order.insert(expected_order.end(), std::begin(names), std::end(names)); };
    append(k_form_names);
    append(k_picture_names);
    append(k_asset_picture_names);
    append(k_stylesheet_names);
    std::vector<std::string> order;
    for (const auto& e : ImagePath::entries())
        order.emplace_back(e.name);
    // Sizes are checked on their own because the mismatch below reports only where the two
    // sequences first differ.
    EXPECT_EQ(order.size(), expected_order.size());
    // The four-iterator form stops at the shorter end; for example, swapping two names at position
    // 12 reports position 12, with the table's name and the one that belongs there.
    const auto [at, expected_at]
        = std::mismatch(order.begin(), order.end(), expected_order.begin(), expected_order.end());
    if (at != order.end() || expected_at != expected_order.end()) {
        ADD_FAILURE() << "names out of order from position " << (at - order.begin()) << ": "
                      << (at != order.end() ? *at : "(end)") << " where "
                      << (expected_at != expected_order.end() ? *expected_at : "(end)") << " belongs";
    }

    // Each name becomes a std::string, so == against the tables' const char* compares text, not
    // pointers.
    for (const std::string name : k_form_names) {
        // Exceptions are looked up first, since some of them also end in _ui but name another
        // file. Otherwise the stem rule applies: install_ui gives p + /ui_file/install.ui.
        if (const auto exception = exception_for(k_form_exceptions, name)) {
            EXPECT_EQ(value_of(name), p + *exception) << name;
        } else if (const auto stem = stem_of(name, "_ui")) {
            EXPECT_EQ(value_of(name), p + "/ui_file/" + *stem + ".ui") << name;
        } else {
            // A name that fits neither rule fails here instead of going unchecked.
            ADD_FAILURE() << name << " ends in neither _ui nor is a listed exception";
        }
    }

    for (const std::string name : k_stylesheet_names) {
        if (const auto exception = exception_for(k_stylesheet_exceptions, name)) {
            // The stylesheet exception is a full resource path, so it is compared without p in
            // front.
            EXPECT_EQ(value_of(name), *exception) << name;
        } else if (const auto stem = stem_of(name, "_qss_path")) {
            // The stem keeps its case: MainWindows_qss_path gives :/qss/MainWindows.qss.
            EXPECT_EQ(value_of(name), ":/qss/" + *stem + ".qss") << name;
        } else {
            ADD_FAILURE() << name << " ends in neither _qss_path nor is a listed exception";
        }
    }

    // The escaped prefix makes the path's colon and dots match literally, and [^/]+ allows no
    // further folder. So an asset picture listed under /image/ fails, because its file lies in
    // asset_management/.
    const auto check_pictures = [&](const auto& names, const std::string& folder) {
        const QRegularExpression file_in_folder("^" + QRegularExpression::escape(QString::fromStdString(p + folder))
                                                + "[^/]+\\.(png|ico)$");
        for (const std::string name : names) {
            const std::string v = value_of(name);
            EXPECT_TRUE(file_in_folder.match(QString::fromStdString(v)).hasMatch()) << name << " = " << v;
            // Fixed pictures must also equal their exact text, on top of lying in the right
            // folder.
            if (const auto fixed = exception_for(k_fixed_pictures, name)) {
                EXPECT_EQ(v, p + *fixed) << name;
            }
        }
    };
    check_pictures(k_picture_names, "/image/");
    check_pictures(k_asset_picture_names, "/image/asset_management/");
}

TEST(ImagePath, MissingPictureIsOneLineOfBase64OfTheDescribedPng)
{
    const QString text = ImagePath::miss_base64();
    // The anchors and alphabet allow no line breaks or other characters, and at most two '=' of
    // padding at the end.
    ASSERT_TRUE(QRegularExpression("^[A-Za-z0-9+/]+={0,2}$").match(text).hasMatch()) << "one line, standard alphabet";
    // 19129 bytes are 3 × 6376 + 1, so they take 6377 groups of four characters, 25508 in all, and
    // the last group carries one byte and two '='.
    EXPECT_EQ(text.size(), 25508);
    EXPECT_TRUE(text.endsWith("==")) << "a byte count one more than a multiple of three";
    // With AbortOnBase64DecodingErrors, any invalid input makes the result test false instead of
    // being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(decoded);
    const QByteArray png = *decoded;
    ASSERT_EQ(png.size(), 19129);
    // The first chunk's type sits at offset 12, after the 8-byte signature and the chunk's 4-byte
    // length.
    EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    // PNG stores integers big-endian; casting each char to quint8 first keeps bytes of 0x80 and
    // above from being sign-extended into the higher bits.
    auto be32 = [&](int at) {
        return (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16)
            | (quint32(quint8(png[at + 2])) << 8) | quint32(quint8(png[at + 3]));
    };
    // IHDR holds the width at offset 16 and the height at 20.
    EXPECT_EQ(be32(16), 1212u);
    EXPECT_EQ(be32(20), 654u);
    // Offsets 24, 25 and 28 are bit depth, colour type (6 is truecolour with alpha) and interlace
    // method; compression and filter at 26 and 27 are not checked.
    EXPECT_EQ(int(png[24]), 8) << "bit depth";
    EXPECT_EQ(int(png[25]), 6) << "RGBA";
    EXPECT_EQ(int(png[28]), 0) << "not interlaced";

    // Decoding the image shows the bytes form a PNG that Qt can load, not only a valid header.
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_FALSE(image.isNull());
    // Opaque near-black corners, a lighter symbol in the middle.
    const QColor corner = image.pixelColor(0, 0);
    EXPECT_EQ(corner.alpha(), 255);
    EXPECT_LT(corner.lightness(), 40);
    int lighter = 0;
    // The window spans 100 pixels either side of the centre x 606 and 70 either side of y 327 in
    // the 1212 by 654 image. Sampling every fourth pixel gives 50 by 35, or 1750 points, of which
    // more than 50 must be lighter than 60.
    for (int x = 506; x < 706; x += 4) {
        for (int y = 257; y < 397; y += 4)
            lighter += image.pixelColor(x, y).lightness() > 60;
    }
    EXPECT_GT(lighter, 50);
}

} // namespace
