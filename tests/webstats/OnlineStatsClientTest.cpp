#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "foundation/JsonObject.h"
#include "webstats/OnlineStatsClient.h"
#include "webstats/StatsKeys.h"

namespace {

const char* const kUrl = "https://stats.tarnix.example/api/common_json_post/";

// Profile fetches go to a closed loopback port, never out.
struct ClosedProxy {
    ClosedProxy() { _putenv("https_proxy=http://127.0.0.1:9"); }
};

SetupStatsConfig Config()
{
    SetupStatsConfig config;
    config.uuid = "0123456789ABCDEF0123456789ABCDEF";
    config.product_code = "rillvane_dazad";
    config.version = "1072";
    config.domain = "tarnix.example";
    config.install_type = "new";
    return config;
}

std::vector<std::string> Keys(const CJsonObject& object)
{
    std::vector<std::string> keys;
    std::string text = object.ToString();
    // Member names of the top level only: walk the compact text.
    int depth = 0;
    bool inString = false;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (inString) {
            if (ch == '\\') {
                current += text[++i];
            } else if (ch == '"') {
                inString = false;
                if (depth == 1 && i + 1 < text.size() && text[i + 1] == ':')
                    keys.push_back(current);
            } else {
                current += ch;
            }
            continue;
        }
        if (ch == '"') {
            inString = true;
            current.clear();
        } else if (ch == '{' || ch == '[') {
            ++depth;
        } else if (ch == '}' || ch == ']') {
            --depth;
        }
    }
    return keys;
}

CJsonObject Member(const std::string& document, const char* key)
{
    CJsonObject doc(document), member;
    doc.Get(key, member);
    return member;
}

DownloadMirrorInfo Mirror(const char* domain)
{
    DownloadMirrorInfo mirror;
    mirror.strDomain = domain;
    mirror.nPing = 12;
    mirror.nCfgFileSizeKb = 5000000000LL;
    mirror.nDownloadFileSizeKb = 42;
    return mirror;
}

}  // namespace

TEST(OnlineStatsClient, ResultWordFollowsTheRun)
{
    ClosedProxy proxy;
    DownloadOutcome ok;
    ok.bSucceeded = true;
    DownloadOutcome failed;
    struct Case {
        const char* expected;
        std::function<void(OnlineStatsClient&)> run;
        OnlineRunOptions options;
    };
    OnlineRunOptions uacRefused;
    uacRefused.bUacShow = true;
    OnlineRunOptions uacAccepted = uacRefused;
    uacAccepted.bUacDlgContinue = true;
    const Case cases[] = {
        {"cancel", [](OnlineStatsClient&) {}, {}},
        {"donwload_cancel", [](OnlineStatsClient& c) { c.OnStarted(); c.OnDownloadStarted(); }, {}},
        {"downLoad_fail", [&](OnlineStatsClient& c) { c.OnStarted(); c.OnDownloadFinished(failed); }, {}},
        {"install_fail",
         [&](OnlineStatsClient& c) {
             c.OnStarted();
             c.OnDownloadFinished(ok);
             c.OnInstallStarted();
             c.OnInstallFinished(false, 10007, "ReadFileError", false);
         },
         {}},
        {"success",
         [&](OnlineStatsClient& c) {
             c.OnStarted();
             c.OnDownloadFinished(ok);
             c.OnInstallStarted();
             c.OnInstallFinished(true, 0, "", true);
         },
         {}},
        {"uac_cancel", [&](OnlineStatsClient& c) { c.OnStarted(); c.OnDownloadFinished(ok); c.OnInstallStarted(); },
         uacRefused},
        {"install_cancel",
         [&](OnlineStatsClient& c) { c.OnStarted(); c.OnDownloadFinished(ok); c.OnInstallStarted(); }, uacAccepted},
    };
    for (const Case& c : cases) {
        OnlineStatsClient client(kUrl, Config());
        c.run(client);
        std::string word;
        Member(client.BuildResultReportText(c.options), "install").Get(StatsKeys::install_status, word);
        EXPECT_EQ(word, c.expected);
    }
}

TEST(OnlineStatsClient, FailedInstallResultMembersInOrder)
{
    ClosedProxy proxy;
    OnlineStatsClient client(kUrl, Config());
    client.OnStarted();
    client.OnDownloadStarted();
    client.OnDownloadProgress(55, 2048, 1024, true);
    client.OnDownloadProgress(60, 0, 900, true);   // a zero speed keeps the last one
    DownloadOutcome outcome;
    outcome.bSucceeded = true;
    outcome.vecAllMirrors = {Mirror("m1.example"), Mirror("m2.example")};
    outcome.vecUsedMirrors = {Mirror("m2.example")};
    outcome.dMirrorSizeKb = 12.9;
    client.OnDownloadFinished(outcome);
    client.OnInstallStarted();
    client.OnInstallFinished(false, 10007, "ReadFileError", false);
    client.AddExtraInt("z_count", 3);
    client.AddExtraText("a_note", "n");
    OnlineRunOptions options;
    options.nShellExeReturn = 42;
    options.strCloseWay = "close_button";

    const CJsonObject report = Member(client.BuildResultReportText(options), "install");
    const std::vector<std::string> expected = {
        "data_version", "uuid", "option", "source", "system_language", "system_type", "install_status", "localtime",
        "amazon_download", "show_thankyou", "download_last_error", "install_last_error", "download_second",
        "download_time_string", "install_second", "install_time_string", "app_run_second", "app_runtime_string",
        "progress_rate", "speed_string", "average_speed_string", "speed", "average_speed", "auto_install", "run_app",
        "auto_run_app", "install_type", "uac_contine", "uac_show", "uac_dlg_contine", "uac_dlg_show",
        "shellexe_return", "silent", "use_cookies_token", "use_cookies_token_error", "has_tarnix_cookie",
        "has_rillvane_cookie",
        "change_install_path", "add_plan", "create_desktop", "version", "n_version", "download_amazom_size_kb",
        "average_speed_with_amazon_kb", "repair_use_amazom", "fail_use_amazom", "timeout_use_amazom",
        "success_use_amazom", "repair_link", "close_way", "detail_failure_reason", "all_url_infos",
        "all_url_infos_str", "used_url_infos", "used_url_infos_str", "z_count", "a_note"};
    EXPECT_EQ(Keys(report), expected);   // no profile came, so the cookie check result goes too
    EXPECT_EQ(report(StatsKeys::detail_failure_reason), "10007 - ReadFileError");
    EXPECT_EQ(report(StatsKeys::speed), "2048");
    EXPECT_EQ(report(StatsKeys::progress_rate), "60");
    EXPECT_EQ(report(StatsKeys::download_amazom_size_kb), "12");
    EXPECT_EQ(report(StatsKeys::amazon_download), "true");
    EXPECT_EQ(report(StatsKeys::all_url_infos_str),
              "(domain-m1.example,invalid-false,ping_time-0,ping-12,is_full-false)"
              "(domain-m2.example,invalid-false,ping_time-0,ping-12,is_full-false)");
    CJsonObject used, first;
    ASSERT_TRUE(report.Get(StatsKeys::used_url_infos, used));
    ASSERT_EQ(used.GetArraySize(), 1);
    ASSERT_TRUE(used.Get(0, first));
    EXPECT_EQ(first("cfg_file_size_kb"), "5000000000") << "sizes in 64 bits";
    EXPECT_EQ(first("download_file_size_kb"), "42");
}

TEST(OnlineStatsClient, DownloadFailureCarriesTheCurlError)
{
    ClosedProxy proxy;
    OnlineStatsClient client(kUrl, Config());
    client.OnStarted();
    DownloadOutcome outcome;
    outcome.nErrorCode = 7;
    outcome.strErrorText = "connect";
    outcome.nCurlErrorCode = 28;
    outcome.strLastFailLink = "https://m1.example/p.7z";
    client.OnDownloadFinished(outcome);
    const CJsonObject report = Member(client.BuildResultReportText({}), "install");
    EXPECT_EQ(report(StatsKeys::curl_error), "28");
    EXPECT_EQ(report(StatsKeys::last_fail_link), "https://m1.example/p.7z");
    EXPECT_EQ(report(StatsKeys::detail_failure_reason), "7 - connect");
}

TEST(OnlineStatsClient, StartCrashAndRangeDocuments)
{
    ClosedProxy proxy;
    SetupStatsConfig config = Config();
    config.silent = true;
    OnlineStatsClient client(kUrl, config);
    client.GetTokenFromCookies("C:\\");

    const std::string start = client.BuildStartReportText(false);
    EXPECT_EQ(Keys(Member(start, "install")),
              (std::vector<std::string>{"data_version", "uuid", "option", "source", "system_type", "localtime",
                                        "install_status", "install_type", "silent", "has_tarnix_cookie",
                                        "has_rillvane_cookie"}));
    EXPECT_EQ(Member(start, "app")(StatsKeys::install_way), "online");
    EXPECT_EQ(Member(start, "app")(StatsKeys::start_mode), "");

    const std::string crash = client.BuildCrashReportText("rillvane_dazad", "");
    const CJsonObject report = Member(crash, "install");
    EXPECT_EQ(Keys(report), (std::vector<std::string>{"data_version", "machine_id", "language", "uuid", "id",
                                                      "install_status"}));
    EXPECT_EQ(report(StatsKeys::uuid), "0000");
    EXPECT_EQ(report(StatsKeys::install_status), "crash");
    EXPECT_EQ(Member(crash, "app")(StatsKeys::install_way), "") << "a crash report says nothing of the way";
    EXPECT_EQ(Member(client.BuildCrashReportText("p", "RUN1"), "install")(StatsKeys::uuid), "RUN1");

    EXPECT_EQ(Keys(Member(client.BuildRangeErrorReportText(), "install")),
              std::vector<std::string>{"install_status"});
}
