#pragma once
// Names of the members of the statistics documents, spelled exactly as the
// statistics service reads them (its misspellings included), and the upload
// index of the start and result reports ("common_soft_install").  Report
// builders use these constants, never copies of the texts.

#include <string>
#include <vector>

// X(name): every key, in table order; each constant's text is its name.
#define STATS_KEYS(X) \
    X(id) \
    X(n_version) \
    X(type) \
    X(version) \
    X(add_plan) \
    X(all_url_infos) \
    X(all_url_infos_str) \
    X(download_amazom_size_kb) \
    X(average_speed_with_amazon_kb) \
    X(amazon_download) \
    X(app_from) \
    X(install_way) \
    X(app_name) \
    X(auto_install) \
    X(auto_run_app) \
    X(average_speed) \
    X(average_speed_string) \
    X(change_install_path) \
    X(client_id) \
    X(close_way) \
    X(use_cookies_token_error) \
    X(use_cookies_token) \
    X(create_desktop) \
    X(curl_error) \
    X(detail_failure_reason) \
    X(uac_dlg_contine) \
    X(download_second) \
    X(download_time_string) \
    X(download_last_error) \
    X(common_soft_install) \
    X(fail_use_amazom) \
    X(full_uninstall) \
    X(has_tarnix_cookie) \
    X(has_rillvane_cookie) \
    X(install_last_error) \
    X(install_status) \
    X(install_step) \
    X(install_second) \
    X(install_time_string) \
    X(install_type) \
    X(language) \
    X(last_fail_link) \
    X(localtime) \
    X(mail) \
    X(option) \
    X(progress_rate) \
    X(repair_link) \
    X(repair_use_amazom) \
    X(run_app) \
    X(app_run_second) \
    X(app_runtime_string) \
    X(shellexe_return) \
    X(uac_dlg_show) \
    X(uac_show) \
    X(silent) \
    X(source) \
    X(speed) \
    X(speed_string) \
    X(start_mode) \
    X(success_use_amazom) \
    X(system_language) \
    X(system_type) \
    X(system_version) \
    X(show_thankyou) \
    X(timeout_use_amazom) \
    X(token_id) \
    X(uac_contine) \
    X(uuid) \
    X(uninstall_detail_reason) \
    X(uninstall_reason) \
    X(used_url_infos) \
    X(used_url_infos_str) \
    X(machine_id) \
    X(data_version) \

namespace StatsKeys {
#define STATS_KEY_DECLARE(name) inline const std::string name = #name;
STATS_KEYS(STATS_KEY_DECLARE)
#undef STATS_KEY_DECLARE

// All keys in table order.
const std::vector<std::string>& All();
}  // namespace StatsKeys
