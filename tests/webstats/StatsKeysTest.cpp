#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "webstats/StatsKeys.h"

namespace {
// The member names as the statistics service reads them off the wire, in
// table order, its misspellings ("contine", "amazom") included.
const std::vector<std::string> kWireNames = {
    "id", "n_version", "type", "version", "add_plan", "all_url_infos", "all_url_infos_str",
    "download_amazom_size_kb", "average_speed_with_amazon_kb", "amazon_download", "app_from", "install_way",
    "app_name", "auto_install", "auto_run_app", "average_speed", "average_speed_string", "change_install_path",
    "client_id", "close_way", "use_cookies_token_error", "use_cookies_token", "create_desktop", "curl_error",
    "detail_failure_reason", "uac_dlg_contine", "download_second", "download_time_string",
    "download_last_error", "common_soft_install", "fail_use_amazom", "full_uninstall", "has_tarnix_cookie",
    "has_rillvane_cookie", "install_last_error", "install_status", "install_step", "install_second",
    "install_time_string", "install_type", "language", "last_fail_link", "localtime", "mail", "option",
    "progress_rate", "repair_link", "repair_use_amazom", "run_app", "app_run_second", "app_runtime_string",
    "shellexe_return", "uac_dlg_show", "uac_show", "silent", "source", "speed", "speed_string", "start_mode",
    "success_use_amazom", "system_language", "system_type", "system_version", "show_thankyou",
    "timeout_use_amazom", "token_id", "uac_contine", "uuid", "uninstall_detail_reason", "uninstall_reason",
    "used_url_infos", "used_url_infos_str", "machine_id", "data_version"
};
}  // namespace

TEST(StatsKeys, TableHoldsTheWireNamesOnceInOrder)
{
    ASSERT_EQ(kWireNames.size(), 74u);
    EXPECT_EQ(std::set<std::string>(kWireNames.begin(), kWireNames.end()).size(), kWireNames.size());
    EXPECT_EQ(StatsKeys::All(), kWireNames);
}
