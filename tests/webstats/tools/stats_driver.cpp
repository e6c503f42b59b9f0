// Test tool: drives the statistics client the way the setup's flows do, so
// that end-to-end tests can check what reaches the (loopback) service.
//
//   stats_driver.exe <command> [name=value ...]
//
// Commands: start, result, start-info (one report each, retried "tries"
// times 500 ms apart), upload (one raw upload), profile (fetch the user
// profile), traceroute (the route probe to "ip"), online (one report of the
// online client: "report" start, result, range or crash, after the events of
// the outcome "run"), http (the in-house HTTP client, see
// http_commands.cpp).  Results are printed as name=value lines.
//
// The cookie check runs before the report (cookie_check=1, the default),
// never (0), or on a thread of its own after cookie_delay_ms (late); then
// cookie_check_done= tells whether it had ended when the report returned.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "http_commands.h"
#include "webstats/OnlineStatsClient.h"
#include "webstats/RouteProbe.h"
#include "webstats/SetupStatsClient.h"

namespace {

std::map<std::string, std::string> g_args;

std::string Arg(const std::string& name, const std::string& fallback = "")
{
    auto it = g_args.find(name);
    return it == g_args.end() ? fallback : it->second;
}

bool Flag(const std::string& name, bool fallback)
{
    std::string v = Arg(name, fallback ? "1" : "0");
    return v == "1" || v == "true";
}

int Int(const std::string& name, int fallback)
{
    std::string v = Arg(name);
    return v.empty() ? fallback : std::atoi(v.c_str());
}

SetupStatsConfig MakeConfig()
{
    SetupStatsConfig config;
    config.uuid = Arg("uuid", "0123456789ABCDEF0123456789ABCDEF");
    config.product_code = Arg("product_code", "rillvane_dazad");
    config.option = Arg("option");
    config.source = Arg("source");
    config.version = Arg("version", "1072");
    config.log_path = Arg("log_path");
    config.domain = Arg("domain", "tarnix.example");
    config.client_id = Arg("client_id");
    config.product_name = Arg("product_name", "Rillvane Dazad");
    config.registered_user = Arg("user");
    config.start_mode = Arg("start_mode", "offline");
    config.x64 = Flag("x64", false);
    config.os64 = Flag("os64", true);
    config.silent = Flag("silent", false);
    config.install_type = Arg("install_type", Arg("mode", "install") == "install" ? "new" : "");
    return config;
}

template <typename Report>
bool Retry(Report report, int nTries)
{
    for (int i = 0; i < nTries; ++i) {
        if (report())
            return true;
        if (i + 1 < nTries)
            Sleep(500);
    }
    return false;
}

void PrepareWorkState(SetupStatsClient& client)
{
    if (Flag("started", false))
        client.OnWorkStarted();
    if (g_args.count("success"))
        client.OnWorkFinished(Flag("success", false), Int("error_code", 0), Arg("error_name"), Flag("thankyou", false));
    if (Arg("mode", "install") == "install") {
        client.SetInstallOptions(Flag("add_plan", true), Flag("desktop", true), Flag("auto_install", true),
                                 Flag("run_app", false), Flag("path_changed", false), Flag("auto_run", true),
                                 Flag("silent", false), Int("shellexe", -1));
    } else {
        UninstallStatsInfo info;
        info.keep_config = Flag("keep_config", true);
        info.silent = Flag("silent", false);
        info.reason = Arg("reason");
        info.detail = Arg("detail");
        info.shellexe_return = Int("shellexe", -1);
        client.SetUninstallInfo(info);
    }
}

// The online client's events that lead to the outcome word "run", and the
// options of its result report.
OnlineRunOptions PrepareOnlineRun(OnlineStatsClient& client, const std::string& run)
{
    OnlineRunOptions options;
    if (run == "cancel")
        return options;
    client.OnStarted();
    client.OnDownloadStarted();
    if (run == "donwload_cancel")
        return options;
    DownloadOutcome download;
    download.bSucceeded = run != "downLoad_fail";
    download.nErrorCode = download.bSucceeded ? 0 : 7;
    download.strErrorText = download.bSucceeded ? "" : "connect";
    client.OnDownloadFinished(download);
    if (run == "downLoad_fail")
        return options;
    client.OnInstallStarted();
    if (run == "install_cancel" || run == "uac_cancel") {
        options.bUacShow = run == "uac_cancel";
        return options;
    }
    client.OnInstallFinished(run == "success", run == "success" ? 0 : 10007,
                             run == "success" ? "NoError" : "ReadFileError", false);
    return options;
}

int RunOnlineCommand()
{
    OnlineStatsClient client(Arg("url"), MakeConfig());
    client.SetAppFrom(Arg("app_from"));
    if (Flag("cookie_check", true))
        client.GetTokenFromCookies(Arg("folder", "C:\\"));
    const OnlineRunOptions options = PrepareOnlineRun(client, Arg("run", "cancel"));
    const std::string report = Arg("report", "result");
    bool bAccepted = false;
    if (report == "start")
        bAccepted = client.SendStartReport();
    else if (report == "result")
        bAccepted = client.SendResultReport(options);
    else if (report == "range")
        bAccepted = client.SendRangeErrorReport();
    else if (report == "crash")
        bAccepted = client.SendCrashReport(Arg("crash_url"), Arg("product_id", "rillvane_dazad"), Arg("dump"),
                                           Arg("run_id"));
    std::printf("\naccepted=%d\n", bAccepted ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: stats_driver <command> [name=value ...]\n");
        return 2;
    }
    const std::string command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        size_t eq = a.find('=');
        if (eq != std::string::npos)
            g_args[a.substr(0, eq)] = a.substr(eq + 1);
    }
    const int nTries = Int("tries", 1);

    if (command == "http")
        return RunHttpCommand(DriverArgs{g_args});
    if (command == "token-upload")
        return RunTokenUploadCommand(DriverArgs{g_args});
    if (command == "traceroute") {
        std::string report;
        int result = Traceroute(Arg("ip", "127.0.0.1"), report);
        std::string escaped;
        for (char ch : report)
            escaped += ch == '\n' ? std::string("\\n") : ch == '\t' ? std::string("\\t") : std::string(1, ch);
        std::printf("\nresult=%d\nreport=%s\n", result, escaped.c_str());
        return 0;
    }

    if (command == "online")
        return RunOnlineCommand();

    SetupStatsClient client(Arg("url"), Arg("mode", "install") == "install", MakeConfig());
    client.SetAppFrom(Arg("app_from"));
    // A test's route report never traces a public address.
    client.SetRouteProbeTarget(Arg("route_target", "127.0.0.1"));
    std::atomic<bool> bCheckDone{false};
    std::thread lateCheck;
    if (Arg("cookie_check") == "late") {
        lateCheck = std::thread([&] {
            Sleep(static_cast<DWORD>(Int("cookie_delay_ms", 3000)));
            client.GetTokenFromCookies(Arg("folder", "C:\\"));
            bCheckDone = true;
        });
    } else if (Flag("cookie_check", true)) {
        client.GetTokenFromCookies(Arg("folder", "C:\\"));
        bCheckDone = true;
    }

    bool bAccepted = false;
    if (command == "start") {
        bAccepted = Retry([&] { return client.SendStartReport(); }, nTries);
    } else if (command == "result") {
        PrepareWorkState(client);
        bAccepted = Retry([&] { return client.SendResultReport(); }, nTries);
    } else if (command == "start-info") {
        bAccepted = Retry([&] { return client.SendStartInfoReport(); }, nTries);
        client.SetStartInfoDone();
    } else if (command == "upload") {
        bAccepted = client.UploadReport(Arg("url"), Arg("index", "common_soft_install"), Arg("json", "{}"),
                                        Arg("upload_type"), Arg("file"), Int("upload_mode", 0));
    } else if (command == "profile") {
        std::string profile = client.FetchUserProfile(Arg("domain", "tarnix.example"), Arg("client_id"),
                                                      Arg("product_code", "rillvane_dazad"), Flag("x64", false));
        std::printf("profile=%s\n", profile.c_str());
        bAccepted = !profile.empty();
    } else {
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        if (lateCheck.joinable())
            lateCheck.join();
        return 2;
    }
    const bool bCheckDoneAtReturn = bCheckDone;
    if (lateCheck.joinable())
        lateCheck.join();
    std::printf("\naccepted=%d\ntoken=%s\nresult_word=%s\ncookie_check_done=%d\n", bAccepted ? 1 : 0,
                GetStatsTokenId().c_str(), client.GetResultWord().c_str(), bCheckDoneAtReturn ? 1 : 0);
    std::fflush(stdout);
    return 0;
}
