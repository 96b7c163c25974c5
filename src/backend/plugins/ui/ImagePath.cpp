/*
 * Resolves the interface's named resources to strings: form files, pictures and Qt stylesheets.
 * entries() holds a fixed table of names, kinds and relative texts. init() turns the executable's
 * folder into the base folder "<folder>/backend/plugins/ui" and fills a hash from the table, in
 * table order. value() and the named accessors then read that hash. Before init(), only stylesheet
 * names, "path" and "miss_base64" are answered and every other name gives an empty string, so
 * start-up calls init() before loading any form.
 */
#include "backend/plugins/ui/ImagePath.h"

#include <QHash>

namespace
{

// The base folder set by init(), with '/' separators and no trailing separator; empty until
// init().
QString s_path;
// Maps each table name to its resolved value; each init() rebuilds it completely.
QHash<QString, QString> s_values;
// Decides whether value() reads the hash or scans the table, and whether path() returns the base
// folder.
bool s_initialised = false;

// Text spliced in at compile time from MissPicture.inc; miss_base64() hands it out unchanged, read
// as Latin-1.
const char* const miss_base64_text =
#include "backend/plugins/ui/MissPicture.inc"
    ;

// Turns one table entry into its value. For a copy it reads the hash, so it relies on init()
// having already inserted the copied name.
QString resolve(const ImagePath::Entry& e)
{
    switch (e.kind) {
    // Stylesheets are Qt resource paths starting ":/", built into the program, so they do not
    // depend on any folder.
    case ImagePath::Kind::Stylesheet:
        return QString::fromLatin1(e.relative);
    // The text is appended to the base folder as it stands. With base "C:/App/backend/plugins/ui",
    // the install form becomes "C:/App/backend/plugins/ui/ui_file/install.ui".
    case ImagePath::Kind::Form:
    case ImagePath::Kind::Picture:
        return s_path + QString::fromLatin1(e.relative);
    // A copy's text is another entry's name, not a path. The copied entry must come earlier in the
    // table, or the hash holds nothing for it yet and the copy resolves to an empty string.
    // "message_error_icon" follows "login_error_icon" in this way.
    case ImagePath::Kind::CopyOf:
        return s_values.value(QString::fromLatin1(e.relative));
    }
    // Reached only for a kind value outside the four listed, which yields an empty string.
    return {};
}

} // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. The order of its entries matters for copies.
const std::vector<ImagePath::Entry>& ImagePath::entries()
{
    // Several names share one file: "prompt_icon_2" and "not_support_icon" both name prompt2.png,
    // and "info_icon" and "project_environment_logo" both name info.ico. Renaming a file therefore
    // means changing every entry that names it.
    static const std::vector<Entry> table = {
        { "color_ui", Kind::Form, "/ui_file/color.ui" },
        { "login_ui", Kind::Form, "/ui_file/login.ui" },
        { "update_ui", Kind::Form, "/ui_file/update.ui" },
        { "setup_ui", Kind::Form, "/ui_file/setup.ui" },
        { "auto_shutdown_path", Kind::Form, "./ui_file/auto_shutdown.ui" },
        { "asset_management_ui", Kind::Form, "/ui_file/asset_management.ui" },
        { "asset_management_tips_ui", Kind::Form, "/ui_file/asset_management_tips.ui" },
        { "asset_detail_info_ui", Kind::Form, "/ui_file/asset_detailed_information.ui" },
        { "asset_management_select_folder_ui", Kind::Form, "/ui_file/asset_management_select_folder.ui" },
        { "main_window_ui", Kind::Form, "/ui_file/MainWindows.ui" },
        { "save_as_ui", Kind::Form, "/ui_file/save_as_window.ui" },
        { "analyze_error_ui", Kind::Form, "/ui_file/error.ui" },
        { "analyze_result_ui", Kind::Form, "/ui_file/analyze_warning.ui" },
        { "batch_submit_ui", Kind::Form, "/ui_file/batch_submit.ui" },
        { "render_params_machine_ui", Kind::Form, "/ui_file/render_machine_setting.ui" },
        { "render_params_priority_ui", Kind::Form, "/ui_file/render_priority_settings.ui" },
        { "render_params_ui", Kind::Form, "/ui_file/render_params.ui" },
        { "max_render_params_ui", Kind::Form, "/ui_file/max_render_params.ui" },
        { "c4d_render_params_ui", Kind::Form, "/ui_file/c4d_params.ui" },
        { "tips_ui", Kind::Form, "/ui_file/tips.ui" },
        { "select_zone_ui", Kind::Form, "/ui_file/select_zone.ui" },
        { "not_support_ui", Kind::Form, "/ui_file/not_support.ui" },
        { "remark_ui", Kind::Form, "/ui_file/remark.ui" },
        { "delete_confirmation", Kind::Form, "/ui_file/delete_confirmation.ui" },
        { "user_info_ui", Kind::Form, "/ui_file/user_info.ui" },
        { "about_ui", Kind::Form, "/ui_file/about.ui" },
        { "thumbnail_ui", Kind::Form, "/ui_file/Thumbnail.ui" },
        { "add_assets_ui", Kind::Form, "/ui_file/addassets.ui" },
        { "message_ui", Kind::Form, "/ui_file/message.ui" },
        { "message_ui_2", Kind::Form, "/ui_file/message2.ui" },
        { "project_environment_ui", Kind::Form, "/ui_file/project_environment.ui" },
        { "environment_info_ui", Kind::Form, "/ui_file/environment_info.ui" },
        { "project_info_ui", Kind::Form, "/ui_file/project_info.ui" },
        { "submit_ui", Kind::Form, "/ui_file/submit.ui" },
        { "proxy_ui", Kind::Form, "/ui_file/proxy.ui" },
        { "network_ui", Kind::Form, "/ui_file/network_check.ui" },
        { "install_ui", Kind::Form, "/ui_file/install.ui" },
        { "uninstall_confirm_ui", Kind::Form, "/ui_file/uninstall_confirm.ui" },
        { "log_ui", Kind::Form, "/ui_file/log.ui" },
        { "notice_ui", Kind::Form, "/ui_file/notice.ui" },
        { "logo_icon", Kind::Picture, "/image/logo.ico" },
        { "info_icon", Kind::Picture, "/image/info.ico" },
        { "check_box_icon", Kind::Picture, "/image/checkbox_hove.png" },
        { "check_box_pressed_icon", Kind::Picture, "/image/checkbox_pressed.png" },
        { "use_name_icon", Kind::Picture, "/image/use_name.png" },
        { "password_icon", Kind::Picture, "/image/password.png" },
        { "wechat", Kind::Picture, "/image/wechat.png" },
        { "wechat_hover", Kind::Picture, "/image/wechat_hover.png" },
        { "login_close_new_icon", Kind::Picture, "/image/login_close_new.png" },
        { "login_error_icon", Kind::Picture, "/image/login_error.png" },
        { "login_min_icon", Kind::Picture, "/image/login_min.png" },
        { "prompt_icon", Kind::Picture, "/image/prompt.png" },
        { "prompt_icon_2", Kind::Picture, "/image/prompt2.png" },
        { "download_icon", Kind::Picture, "/image/download.png" },
        { "login_close_icon", Kind::Picture, "/image/login_close.png" },
        { "check_box_hover_icon", Kind::Picture, "/image/checkbox_hove.png" },
        { "dcc_path_icon", Kind::Picture, "/image/dcc_path.png" },
        { "project_pressed_icon", Kind::Picture, "/image/project_pressed.png" },
        { "project_open_path", Kind::Picture, "/image/project_open_path.png" },
        { "project_complete_icon", Kind::Picture, "/image/project_complete.png" },
        { "project_max_icon", Kind::Picture, "/image/project_max.png" },
        { "project_maya_icon", Kind::Picture, "/image/project_maya.png" },
        { "project_houdini_icon", Kind::Picture, "/image/project_houdini.png" },
        { "project_clarisse_icon", Kind::Picture, "/image/project_clarisse.png" },
        { "project_c4d_icon", Kind::Picture, "/image/project_c4d.png" },
        { "project_katana_icon", Kind::Picture, "/image/project_katana.png" },
        { "project_blender_icon", Kind::Picture, "/image/project_blender.png" },
        { "project_max_gray_icon", Kind::Picture, "/image/project_max_gray.png" },
        { "project_maya_gray_icon", Kind::Picture, "/image/project_maya_gray.png" },
        { "project_houdini_gray_icon", Kind::Picture, "/image/project_houdini_gray.png" },
        { "project_clarisse_gray_icon", Kind::Picture, "/image/project_clarisse_gray.png" },
        { "project_c4d_gray_icon", Kind::Picture, "/image/project_c4d_gray.png" },
        { "project_katana_gray_icon", Kind::Picture, "/image/project_katana_gray.png" },
        { "project_blender_gray_icon", Kind::Picture, "/image/project_blender_gray.png" },
        { "edit_normal_icon", Kind::Picture, "/image/edit_normal.png" },
        { "edit_hover_icon", Kind::Picture, "/image/edit_hover.png" },
        { "delete_normal_icon", Kind::Picture, "/image/delete_normal.png" },
        { "delete_hover_icon", Kind::Picture, "/image/delete_hover.png" },
        { "save_as_open_folder_icon", Kind::Picture, "/image/save_as_open_folder.png" },
        { "main_window_user_icon", Kind::Picture, "/image/main_window_user.png" },
        { "main_window_setup_icon", Kind::Picture, "/image/main_window_setup.png" },
        { "main_window_project_icon", Kind::Picture, "/image/main_window_project.png" },
        { "main_window_main_message_icon", Kind::Picture, "/image/main_window_main_message.png" },
        { "main_window_main_logo", Kind::Picture, "/image/logo.png" },
        { "main_window_main_search_icon", Kind::Picture, "/image/main_window_main_search.png" },
        { "main_window_main_search_close_icon", Kind::Picture, "/image/main_window_main_search_close.png" },
        { "main_window_upload_icon", Kind::Picture, "/image/main_window_upload.png" },
        { "main_window_upload_hove_icon", Kind::Picture, "/image/main_window_upload_hove.png" },
        { "main_window_download_icon", Kind::Picture, "/image/main_window_download.png" },
        { "main_window_download_hove_icon", Kind::Picture, "/image/main_window_download_hove.png" },
        { "main_window_min_icon", Kind::Picture, "/image/main_window_min.png" },
        { "main_window_max_icon", Kind::Picture, "/image/main_window_max.png" },
        { "main_window_close_icon", Kind::Picture, "/image/main_window_close.png" },
        { "main_window_branch_open", Kind::Picture, "/image/main_window_branch_open.png" },
        { "main_window_branch_closed", Kind::Picture, "/image/main_window_branch_closed.png" },
        { "main_window_thumb_up_icon", Kind::Picture, "/image/main_window_thumb_up.png" },
        { "main_window_thumb_dn_icon", Kind::Picture, "/image/main_window_thumb_dn.png" },
        { "main_window_qq_icon", Kind::Picture, "/image/main_window_qq.png" },
        { "main_window_qq_2_icon", Kind::Picture, "/image/main_window_qq_2.png" },
        { "online_service_icon", Kind::Picture, "/image/online_service.png" },
        { "online_service_hover_icon", Kind::Picture, "/image/online_service_hover.png" },
        { "fold_icon", Kind::Picture, "/image/fold.png" },
        { "off_icon", Kind::Picture, "/image/off.png" },
        { "copy_icon", Kind::Picture, "/image/copy.png" },
        { "analyze_result_check_mark_icon", Kind::Picture, "/image/analyze_result_check_mark.png" },
        { "analyze_result_error_icon", Kind::Picture, "/image/analyze_result_error.png" },
        { "analyze_result_collapse_icon", Kind::Picture, "/image/analyze_result_collapse.png" },
        { "analyze_result_unfold_icon", Kind::Picture, "/image/analyze_result_unfold.png" },
        { "render_params_open_path", Kind::Picture, "/image/render_params_open_path.png" },
        { "render_params_expand_icon", Kind::Picture, "/image/render_params_expand.png" },
        { "render_params_fold_icon", Kind::Picture, "/image/render_params_fold.png" },
        { "size_lock_icon", Kind::Picture, "/image/size_lock.png" },
        { "size_unlock_icon", Kind::Picture, "/image/size_unlock.png" },
        { "not_support_icon", Kind::Picture, "/image/prompt2.png" },
        { "balance_normal", Kind::Picture, "/image/balance_normal.png" },
        { "vouchers_normal", Kind::Picture, "/image/vouchers_normal.png" },
        { "render_list_normal", Kind::Picture, "/image/render_list_normal.png" },
        { "update_pas_normal", Kind::Picture, "/image/update_pas_normal.png" },
        { "update_info_normal", Kind::Picture, "/image/update_info_normal.png" },
        { "customer_normal", Kind::Picture, "/image/customer_normal.png" },
        { "log_out_normal", Kind::Picture, "/image/log_out_normal.png" },
        { "about_logo_icon", Kind::Picture, "/image/about_logo.png" },
        { "play_icon", Kind::Picture, "/image/play.png" },
        { "back_icon", Kind::Picture, "/image/back.png" },
        { "next_icon", Kind::Picture, "/image/next.png" },
        { "back_next_icon", Kind::Picture, "/image/back_next.png" },
        { "last_icon", Kind::Picture, "/image/last.png" },
        { "first_icon", Kind::Picture, "/image/first.png" },
        { "stop", Kind::Picture, "/image/stop.png" },
        { "clear_icon", Kind::Picture, "/image/clear.png" },
        { "clear_hover_icon", Kind::Picture, "/image/clear_hover.png" },
        { "thumbnail_log", Kind::Picture, "/image/thumbnail_log.png" },
        { "layer_default_icon", Kind::Picture, "/image/layer_default.png" },
        { "layer_selected_icon", Kind::Picture, "/image/layer_selected.png" },
        { "current_layer_default_icon", Kind::Picture, "/image/current_layer_default.png" },
        { "current_layer_selected_icon", Kind::Picture, "/image/current_layer_selected.png" },
        { "thumb_refresh_icon", Kind::Picture, "/image/thumb_refresh.png" },
        { "thumb_adaptation_icon", Kind::Picture, "/image/thumb_adaptation.png" },
        { "thumb_origin_icon", Kind::Picture, "/image/thumb_origin.png" },
        { "thumb_minus_sign_icon", Kind::Picture, "/image/thumb_minus_sign.png" },
        { "thumb_plus_sign_icon", Kind::Picture, "/image/thumb_plus_sign.png" },
        { "output_file", Kind::Picture, "/image/output_file.png" },
        { "output_file2", Kind::Picture, "/image/output_file2.png" },
        { "output_dri", Kind::Picture, "/image/output_dri.png" },
        { "add_assets_completed", Kind::Picture, "/image/completed.png" },
        { "message_icon", Kind::Picture, "/image/message.png" },
        { "message_exclamation_icon", Kind::Picture, "/image/message_exclamation.png" },
        { "message_error_icon", Kind::CopyOf, "login_error_icon" },
        { "project_environment_logo", Kind::Picture, "/image/info.ico" },
        { "env_back_icon", Kind::Picture, "/image/env_back.png" },
        { "env_add_icon", Kind::Picture, "/image/env_add.png" },
        { "env_join_icon", Kind::Picture, "/image/env_join.png" },
        { "env_select_icon", Kind::Picture, "/image/env_select.png" },
        { "env_complete_icon", Kind::Picture, "/image/completed.png" },
        { "env_delete_icon", Kind::Picture, "/image/env_delete.png" },
        { "project_setup", Kind::Picture, "/image/project_setup.png" },
        { "asset_management_logo", Kind::Picture, "/image/asset_management/logo.png" },
        { "assets_management_default", Kind::Picture, "/image/asset_management/assets_management_default.png" },
        { "assets_management_hover", Kind::Picture, "/image/asset_management/assets_management_hover.png" },
        { "asset_management_home_pushbutton_normal_icon", Kind::Picture,
          "/image/asset_management/home_pushbutton_normal.png" },
        { "asset_management_home_pushbutton_hover_icon", Kind::Picture,
          "/image/asset_management/home_pushbutton_hover.png" },
        { "asset_management_upload_pushbutton_normal_icon", Kind::Picture,
          "/image/asset_management/upload_pushbutton_normal.png" },
        { "asset_management_upload_pushbutton_hover_icon", Kind::Picture,
          "/image/asset_management/upload_pushbutton_hover.png" },
        { "asset_management_download_pushbutton_normal_icon", Kind::Picture,
          "/image/asset_management/download_pushbutton_normal.png" },
        { "asset_management_download_pushbutton_hover_icon", Kind::Picture,
          "/image/asset_management/download_pushbutton_hover.png" },
        { "asset_management_comp_pushbutton_normal_icon", Kind::Picture,
          "/image/asset_management/comp_pushbutton_normal.png" },
        { "asset_management_comp_pushbutton_hover_icon", Kind::Picture,
          "/image/asset_management/comp_pushbutton_hover.png" },
        { "asset_management_min_icon", Kind::Picture, "/image/asset_management/min.png" },
        { "asset_management_min_hover_icon", Kind::Picture, "/image/asset_management/min_hover.png" },
        { "asset_management_min_disable_icon", Kind::Picture, "/image/asset_management/min_disable.png" },
        { "asset_management_max_icon", Kind::Picture, "/image/asset_management/max.png" },
        { "asset_management_max_hover_icon", Kind::Picture, "/image/asset_management/max_hover.png" },
        { "asset_management_close_icon", Kind::Picture, "/image/asset_management/close.png" },
        { "asset_management_close_hover_icon", Kind::Picture, "/image/asset_management/close_hover.png" },
        { "asset_management_upload_icon", Kind::Picture, "/image/asset_management/upload.png" },
        { "asset_management_new_folder_icon", Kind::Picture, "/image/asset_management/new_folder.png" },
        { "asset_management_btn_delete_icon", Kind::Picture, "/image/asset_management/btn_delete.png" },
        { "asset_management_btn_download_icon", Kind::Picture, "/image/asset_management/btn_download.png" },
        { "asset_management_btn_down_icon", Kind::Picture, "/image/asset_management/btn_down.png" },
        { "asset_management_switch_layout_list_icon", Kind::Picture, "/image/asset_management/switch_layout_list.png" },
        { "asset_management_switch_layout_icon_icon", Kind::Picture, "/image/asset_management/switch_layout_icon.png" },
        { "asset_management_clear_com_list_icon", Kind::Picture, "/image/asset_management/clear_com_list.png" },
        { "asset_management_after_icon", Kind::Picture, "/image/asset_management/after.png" },
        { "asset_management_after_forbid_icon", Kind::Picture, "/image/asset_management/after_forbid.png" },
        { "asset_management_before_icon", Kind::Picture, "/image/asset_management/before.png" },
        { "asset_management_before_forbid_icon", Kind::Picture, "/image/asset_management/before_forbid.png" },
        { "asset_management_refresh_icon", Kind::Picture, "/image/asset_management/refresh.png" },
        { "asset_management_folder_icon", Kind::Picture, "/image/asset_management/folder.png" },
        { "asset_management_folder_icon_list", Kind::Picture, "/image/asset_management/folder_icon_list.png" },
        { "asset_management_folder_icon_transfer", Kind::Picture, "/image/asset_management/folder_icon_transfer.png" },
        { "asset_management_zip_icon", Kind::Picture, "/image/asset_management/zip.png" },
        { "asset_management_zip_icon_list", Kind::Picture, "/image/asset_management/zip_icon_list.png" },
        { "asset_management_zip_icon_transfer", Kind::Picture, "/image/asset_management/zip_icon_transfer.png" },
        { "asset_management_software_max_icon", Kind::Picture, "/image/asset_management/software_max.png" },
        { "asset_management_software_max_icon_list", Kind::Picture,
          "/image/asset_management/software_max_icon_list.png" },
        { "asset_management_software_max_icon_transfer", Kind::Picture,
          "/image/asset_management/software_max_icon_transfer.png" },
        { "asset_management_software_maya_icon", Kind::Picture, "/image/asset_management/software_maya.png" },
        { "asset_management_software_maya_icon_list", Kind::Picture,
          "/image/asset_management/software_maya_icon_list.png" },
        { "asset_management_software_maya_icon_transfer", Kind::Picture,
          "/image/asset_management/software_maya_icon_transfer.png" },
        { "asset_management_software_houdini_icon", Kind::Picture, "/image/asset_management/software_houdini.png" },
        { "asset_management_software_houdini_icon_list", Kind::Picture,
          "/image/asset_management/software_houdini_icon_list.png" },
        { "asset_management_software_houdini_icon_transfer", Kind::Picture,
          "/image/asset_management/software_houdini_icon_transfer.png" },
        { "asset_management_software_houdini_nc_icon", Kind::Picture,
          "/image/asset_management/software_houdini_nc.png" },
        { "asset_management_software_houdini_nc_icon_list", Kind::Picture,
          "/image/asset_management/software_houdini_nc_icon_list.png" },
        { "asset_management_software_c4d_icon", Kind::Picture, "/image/asset_management/software_c4d.png" },
        { "asset_management_software_c4d_icon_list", Kind::Picture,
          "/image/asset_management/software_c4d_icon_list.png" },
        { "asset_management_software_c4d_icon_transfer", Kind::Picture,
          "/image/asset_management/software_c4d_icon_transfer.png" },
        { "asset_management_software_clarisse_icon", Kind::Picture, "/image/asset_management/software_clarisse.png" },
        { "asset_management_software_clarisse_icon_list", Kind::Picture,
          "/image/asset_management/software_clarisse_icon_list.png" },
        { "asset_management_software_clarisse_icon_transfer", Kind::Picture,
          "/image/asset_management/software_clarisse_icon_transfer.png" },
        { "asset_management_software_katana_icon", Kind::Picture, "/image/asset_management/software_katana.png" },
        { "asset_management_software_katana_icon_list", Kind::Picture,
          "/image/asset_management/software_katana_icon_list.png" },
        { "asset_management_software_katana_icon_transfer", Kind::Picture,
          "/image/asset_management/software_katana_icon_transfer.png" },
        { "asset_management_software_picture_icon", Kind::Picture, "/image/asset_management/software_picture.png" },
        { "asset_management_software_picture_icon_list", Kind::Picture,
          "/image/asset_management/software_picture_icon_list.png" },
        { "asset_management_software_picture_icon_transfer", Kind::Picture,
          "/image/asset_management/software_picture_icon_transfer.png" },
        { "asset_management_default_icon", Kind::Picture, "/image/asset_management/default.png" },
        { "asset_management_default_icon_list", Kind::Picture, "/image/asset_management/default_icon_list.png" },
        { "asset_management_default_icon_transfer", Kind::Picture,
          "/image/asset_management/default_icon_transfer.png" },
        { "asset_management_address_bar_icon", Kind::Picture, "/image/asset_management/address_bar.png" },
        { "asset_management_waring", Kind::Picture, "/image/asset_management/waring.png" },
        { "asset_management_job_btn_down", Kind::Picture, "/image/asset_management/job_btn_down.png" },
        { "asset_management_job_btn_delete", Kind::Picture, "/image/asset_management/job_btn_delete.png" },
        { "asset_management_job_btn_more", Kind::Picture, "/image/asset_management/job_btn_more.png" },
        { "asset_management_btn_more", Kind::Picture, "/image/asset_management/btn_more.png" },
        { "asset_management_transfer_stop_hover", Kind::Picture, "/image/asset_management/transfer_stop_hover.png" },
        { "asset_management_transfer_stop", Kind::Picture, "/image/asset_management/transfer_stop.png" },
        { "asset_management_transfer_start_hover", Kind::Picture, "/image/asset_management/transfer_start_hover.png" },
        { "asset_management_transfer_start", Kind::Picture, "/image/asset_management/transfer_start.png" },
        { "asset_management_transfer_delete_hover", Kind::Picture,
          "/image/asset_management/transfer_delete_hover.png" },
        { "asset_management_transfer_delete", Kind::Picture, "/image/asset_management/transfer_delete.png" },
        { "asset_management_transfer_open_hover", Kind::Picture, "/image/asset_management/transfer_open_hover.png" },
        { "asset_management_transfer_open", Kind::Picture, "/image/asset_management/transfer_open.png" },
        { "asset_management_transfer_done_list_delete", Kind::Picture,
          "/image/asset_management/transfer_done_list_delete.png" },
        { "asset_management_transfer_done_list_delete_hover", Kind::Picture,
          "/image/asset_management/transfer_done_list_delete_hover.png" },
        { "asset_management_transfer_done_list_open", Kind::Picture,
          "/image/asset_management/transfer_done_list_open.png" },
        { "asset_management_transfer_done_list_open_hover", Kind::Picture,
          "/image/asset_management/transfer_done_list_open_hover.png" },
        { "asset_management_transfer_done_list_open_disable", Kind::Picture,
          "/image/asset_management/transfer_done_list_open_disable.png" },
        { "asset_management_transfer_done_delete_success", Kind::Picture,
          "/image/asset_management/transfer_done_delete_success.png" },
        { "asset_management_transfer_done_delete_failed", Kind::Picture,
          "/image/asset_management/transfer_done_delete_failed.png" },
        { "asset_management_transfer_done_upload_success", Kind::Picture,
          "/image/asset_management/transfer_done_upload_success.png" },
        { "asset_management_transfer_done_upload_failed", Kind::Picture,
          "/image/asset_management/transfer_done_upload_failed.png" },
        { "asset_management_transfer_done_copy_success", Kind::Picture,
          "/image/asset_management/transfer_done_copy_success.png" },
        { "asset_management_transfer_done_copy_failed", Kind::Picture,
          "/image/asset_management/transfer_done_copy_failed.png" },
        { "asset_management_transfer_done_download_success", Kind::Picture,
          "/image/asset_management/transfer_done_download_success.png" },
        { "asset_management_transfer_done_download_failed", Kind::Picture,
          "/image/asset_management/transfer_done_download_failed.png" },
        { "asset_management_transfer_done_move_success", Kind::Picture,
          "/image/asset_management/transfer_done_move_success.png" },
        { "asset_management_transfer_done_move_failed", Kind::Picture,
          "/image/asset_management/transfer_done_move_failed.png" },
        { "asset_management_transfer_done_replace_success", Kind::Picture,
          "/image/asset_management/transfer_done_replace_success.png" },
        { "asset_management_transfer_done_replace_failed", Kind::Picture,
          "/image/asset_management/transfer_done_replace_failed.png" },
        { "asset_management_transfer_done_unzip_success", Kind::Picture,
          "/image/asset_management/transfer_done_unzip_success.png" },
        { "asset_management_transfer_done_unzip_failed", Kind::Picture,
          "/image/asset_management/transfer_done_unzip_failed.png" },
        { "asset_management_header_sort_icon", Kind::Picture, "/image/asset_management/header_sort.png" },
        { "asset_management_transfer_btn_stop", Kind::Picture, "/image/asset_management/transfer_btn_stop.png" },
        { "asset_management_transfer_btn_stop_hover", Kind::Picture,
          "/image/asset_management/transfer_btn_stop_hover.png" },
        { "asset_management_transfer_btn_start", Kind::Picture, "/image/asset_management/transfer_btn_start.png" },
        { "asset_management_transfer_btn_start_hover", Kind::Picture,
          "/image/asset_management/transfer_btn_start_hover.png" },
        { "asset_management_transfer_btn_delete", Kind::Picture, "/image/asset_management/transfer_btn_delete.png" },
        { "asset_management_transfer_btn_delete_hover", Kind::Picture,
          "/image/asset_management/transfer_btn_delete_hover.png" },
        { "asset_management_search_log_btn", Kind::Picture, "/image/asset_management/search_log_btn.png" },
        { "asset_management_search_close_hover", Kind::Picture, "/image/asset_management/search_close_hover.png" },
        { "asset_management_search_close_normal", Kind::Picture, "/image/asset_management/search_close_normal.png" },
        { "asset_management_check_box_hover", Kind::Picture, "/image/asset_management/check_box_hover.png" },
        { "asset_management_check_box_checked", Kind::Picture, "/image/asset_management/check_box_checked.png" },
        { "asset_management_check_box_unchecked", Kind::Picture, "/image/asset_management/check_box_unchecked.png" },
        { "about_qss_path", Kind::Stylesheet, ":/qss/about.qss" },
        { "action_qss_path", Kind::Stylesheet, ":/qss/action.qss" },
        { "addassets_qss_path", Kind::Stylesheet, ":/qss/addassets.qss" },
        { "add_project_qss_path", Kind::Stylesheet, ":/qss/add_project.qss" },
        { "analyze_warning_qss_path", Kind::Stylesheet, ":/qss/analyze_warning.qss" },
        { "asset_detailed_information_qss_path", Kind::Stylesheet, ":/qss/asset_detailed_information.qss" },
        { "asset_management_qss_path", Kind::Stylesheet, ":/qss/asset_management.qss" },
        { "asset_management_select_folder_qss_path", Kind::Stylesheet, ":/qss/asset_management_select_folder.qss" },
        { "asset_management_tips_qss_path", Kind::Stylesheet, ":/qss/asset_management_tips.qss" },
        { "auto_shutdown_qss_path", Kind::Stylesheet, ":/qss/auto_shutdown.qss" },
        { "c4d_params_qss_path", Kind::Stylesheet, ":/qss/c4d_params.qss" },
        { "tips_qss_path", Kind::Stylesheet, ":/qss/tips.qss" },
        { "color_qss_path", Kind::Stylesheet, ":/qss/color.qss" },
        { "delete_confirmation_qss_path", Kind::Stylesheet, ":/qss/delete_confirmation.qss" },
        { "environment_info_qss_path", Kind::Stylesheet, ":/qss/environment_info.qss" },
        { "error_qss_path", Kind::Stylesheet, ":/qss/error.qss" },
        { "install_qss_path", Kind::Stylesheet, ":/qss/install.qss" },
        { "login_qss_path", Kind::Stylesheet, ":/qss/login.qss" },
        { "MainWindows_qss_path", Kind::Stylesheet, ":/qss/MainWindows.qss" },
        { "max_render_params_qss_path", Kind::Stylesheet, ":/qss/max_render_params.qss" },
        { "message_qss_path", Kind::Stylesheet, ":/qss/message.qss" },
        { "message2_qss_path", Kind::Stylesheet, ":/qss/message2.qss" },
        { "network_check_qss_path", Kind::Stylesheet, ":/qss/network_check.qss" },
        { "new_project_qss_path", Kind::Stylesheet, ":/qss/new_project.qss" },
        { "not_support_qss_path", Kind::Stylesheet, ":/qss/not_support.qss" },
        { "project_qss_path", Kind::Stylesheet, ":/qss/project.qss" },
        { "project2_qss_path", Kind::Stylesheet, ":/qss/project2.qss" },
        { "project_environment_qss_path", Kind::Stylesheet, ":/qss/project_environment.qss" },
        { "project_info_qss_path", Kind::Stylesheet, ":/qss/project_info.qss" },
        { "project_item_qss_path", Kind::Stylesheet, ":/qss/project_item.qss" },
        { "proxy_qss_path", Kind::Stylesheet, ":/qss/proxy.qss" },
        { "remark_qss_path", Kind::Stylesheet, ":/qss/remark.qss" },
        { "render_params_qss_path", Kind::Stylesheet, ":/qss/render_params.qss" },
        { "save_as_window_qss_path", Kind::Stylesheet, ":/qss/save_as_window.qss" },
        { "select_zone_qss_path", Kind::Stylesheet, ":/qss/select_zone.qss" },
        { "setup_qss_path", Kind::Stylesheet, ":/qss/setup.qss" },
        { "submit_qss_path", Kind::Stylesheet, ":/qss/submit.qss" },
        { "Thumbnail_qss_path", Kind::Stylesheet, ":/qss/Thumbnail.qss" },
        { "uninstall_confirm_qss_path", Kind::Stylesheet, ":/qss/uninstall_confirm.qss" },
        { "update_qss_path", Kind::Stylesheet, ":/qss/update.qss" },
        { "user_info_qss_path", Kind::Stylesheet, ":/qss/user_info.qss" },
        { "log_qss_path", Kind::Stylesheet, ":/qss/log.qss" },
        { "notification_qss_path", Kind::Stylesheet, ":/qss/NotificationWindow.qss" },
        { "batch_submit_qss_path", Kind::Stylesheet, ":/qss/batch_submit.qss" },
    };
    return table;
}

// May be called again. The hash is cleared first, so a second folder replaces every earlier value,
// and later calls to value() see only the new folder.
void ImagePath::init(const QString& executable_folder)
{
    QString folder = executable_folder;
    // Windows separators become '/', so "C:\Apps\Vt" becomes "C:/Apps/Vt".
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A drive root ("C:\") must not leave a doubled separator before "backend".
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    // A bare "/" survives the loop because of its size check. Emptying it makes the base
    // "/backend/plugins/ui" instead of "//backend/plugins/ui". An empty folder gives the same
    // base.
    if (folder == QLatin1String("/"))
        folder.clear();
    // Worked example: "C:\" becomes "C:/", then "C:" after the loop, giving
    // "C:/backend/plugins/ui". "/opt/vt/" gives "/opt/vt/backend/plugins/ui".
    s_path = folder + QStringLiteral("/backend/plugins/ui");

    // Without this, names from an earlier call would keep values resolved against the old folder.
    s_values.clear();
    // QHash::insert replaces an existing key, so if a name appeared twice in the table, the later
    // entry would win.
    for (const Entry& e : entries())
        s_values.insert(QString::fromLatin1(e.name), resolve(e)); // copies follow what they copy
    // Set last: until this point value() still takes the table-scan path.
    s_initialised = true;
}

// Answers in this order: the two computed names first, then the hash once init() has run,
// otherwise a scan of the table that yields only stylesheet values.
QString ImagePath::value(const QString& name)
{
    // "path" and "miss_base64" are not table entries, so they are checked before anything else.
    // "path" is empty before init(), and "miss_base64" is available at any time.
    if (name == QLatin1String("path"))
        return path();
    if (name == QLatin1String("miss_base64"))
        return miss_base64();
    // After init(), a name not in the table gives an empty string, QHash's default value.
    if (s_initialised)
        return s_values.value(name);
    // Stylesheet values do not depend on the executable's folder, so they answer before init().
    for (const Entry& e : entries()) {
        // Before init(), a form, picture or copy name gives an empty string, the same as an
        // unknown name, because those values need init().
        if (name == QLatin1String(e.name))
            return e.kind == Kind::Stylesheet ? resolve(e) : QString();
    }
    // A name that is not in the table at all.
    return {};
}

// Empty before init(); afterwards, the folder that form and picture values are built on.
QString ImagePath::path()
{
    return s_initialised ? s_path : QString();
}

// A form entry, so it stays empty until init(). Start-up calls init() before load_forms() reads
// this accessor and uninstall_confirm_ui().
QString ImagePath::install_ui()
{
    return value(QStringLiteral("install_ui"));
}

QString ImagePath::uninstall_confirm_ui()
{
    return value(QStringLiteral("uninstall_confirm_ui"));
}

// A stylesheet entry, so it answers even before init(), as does uninstall_confirm_qss_path().
QString ImagePath::install_qss_path()
{
    return value(QStringLiteral("install_qss_path"));
}

QString ImagePath::uninstall_confirm_qss_path()
{
    return value(QStringLiteral("uninstall_confirm_qss_path"));
}

// Builds a new QString from the included text on every call; nothing is cached, and init() has no
// effect on the result.
QString ImagePath::miss_base64()
{
    return QString::fromLatin1(miss_base64_text);
}
