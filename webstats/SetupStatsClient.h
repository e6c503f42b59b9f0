#pragma once
// Usage-statistics client of one setup run: the start report, the start-info
// report (main product only) and the result report with the zipped logs
// after a failure.

#include <windows.h>

#include <atomic>
#include <map>
#include <string>

#include <boost/thread/mutex.hpp>

#include "webstats/StatsClientBase.h"

// Start data of the reports, filled once by the dialog's initialisation.
// Narrow texts are in the ANSI code page (the log path is opened with the
// ANSI file functions).
struct SetupStatsConfig {
    std::string uuid;            // run id: a new GUID as 32 upper-case hex digits
    std::string product_code;    // product key of the configuration
    std::string option;          // "/option" value
    std::string source;          // "/app_from" value, empty when none was given
    std::string version;         // package version without dots
    std::string log_path;        // full path of install.log
    std::string unused;          // nothing fills or reads it; always empty
    std::string domain;          // company domain
    std::string client_id;       // client id (64-bit variant for a 64-bit package)
    std::string product_name;
    std::string registered_user; // identity stored by the main product
    std::string start_mode;      // "online" or "offline"
    bool x64 = false;            // the package is the 64-bit build
    bool os64 = false;           // Windows is 64-bit
    bool silent = false;
    std::string install_type;    // "new", "reinstall", "overwrite"; empty at uninstall
};

// The run's identity texts that every report of a statistics client
// carries, taken from the start data.
struct StatsRunInfo {
    StatsRunInfo() = default;
    StatsRunInfo(const std::string& strStatsUrl, const SetupStatsConfig& config);

    // The members every start report opens with, up to its "start" status.
    CJsonObject StartMembers() const;

    std::string m_strStatsUrl;
    std::string m_strUuid;
    std::string m_strProductCode;
    std::string m_strOption;
    std::string m_strSource;
    std::string m_strLogPath;
    std::string m_strSystemLanguage;   // the user's language, in English
    std::string m_strVersion;
    std::string m_strProductName;
    std::string m_strCompanyDomain;
    std::string m_strConfigClientId;
    std::string m_strRegisteredUser;
    std::string m_strStartMode;
    std::string m_strInstallType;
    bool m_bPackageX64 = false;
    bool m_bOs64 = false;
};

// What the close worker of an uninstall run hands over.
struct UninstallStatsInfo {
    bool keep_config = true;
    bool silent = false;
    std::string reason;          // English text of the chosen reason
    std::string detail;          // free-text comment, UTF-8
    int shellexe_return = -1;    // result of opening the feedback page; -1 none
};

// The longest one upload of a report takes (its transfer's time-out).
extern const DWORD kReportUploadMaxMs;

// The public DNS resolver the start-info report traces the route to.
extern const char* const kRouteProbeTarget;

class SetupStatsClient : public StatsClientBase, private StatsRunInfo {
public:
    SetupStatsClient();
    SetupStatsClient(const std::string& strStatsUrl, bool bInstallMode, SetupStatsConfig config);
    SetupStatsClient(const SetupStatsClient&) = delete;
    SetupStatsClient& operator=(const SetupStatsClient&) = delete;

    bool SendStartReport();
    bool SendStartInfoReport();
    bool SendResultReport();
    // The address the start-info report traces the route to
    // (kRouteProbeTarget unless set; tests trace loopback).
    void SetRouteProbeTarget(const std::string& strIpText);

    void OnWorkStarted();
    void OnWorkFinished(bool bSuccess, int nErrorCode, const std::string& strErrorName, bool bThankYou);
    void SetInstallOptions(bool bAddPlan, bool bDesktop, bool bAutoInstall, bool bRunApp,
                           bool bPathChanged, bool bAutoRun, bool bSilent, int nShellExeReturn);
    void SetUninstallInfo(UninstallStatsInfo info);

    void SetStartInfoDone();
    bool IsStartInfoDone() const;
    // Raised by the start report's thread once its tries are over, so that
    // the close can let it finish before the result report goes out.
    void SetStartReportDone();
    bool IsStartReportDone() const;
    std::string GetResultWord();

private:
    // The report documents as they are sent now (the profile is fetched
    // first when none is cached).
    std::string BuildStartReportText();
    std::string BuildResultReportText();
    struct WorkState;
    WorkState SnapshotState() const;
    // The cached profile text, fetched first when empty.
    std::string CachedProfile();
    CJsonObject BuildStartObject();
    CJsonObject BuildResultObject();
    // The document around a report object: profile, "user_info", "app" and
    // the report under "install" or "uninstall" (none when empty).
    template <typename BuildReport>
    CJsonObject BuildDocument(BuildReport buildReport, bool bAttachReport);
    void AddCookieMembers(CJsonObject& report);
    bool SendResultWithLogs(const std::string& strJson);

    std::string m_strProfileText;      // copied and stored under g_StatsFetchMutex
    bool m_bInstallMode = true;
    std::string m_strRouteProbeTarget = kRouteProbeTarget;

    // Work state, options and uninstall values: written by the workers and the
    // close worker, read by the report threads; guarded by m_stateMutex.
    mutable boost::mutex m_stateMutex;
    bool m_bStarted = false;
    int m_nStartTime = 0;
    int m_nEndTime = 0;
    std::map<std::string, std::string> m_mapExtraText;
    std::map<std::string, int> m_mapExtraInt;
    bool m_bAddPlan = true;
    bool m_bDesktop = true;
    bool m_bAutoInstall = true;
    bool m_bRunApp = false;
    bool m_bAutoRun = true;
    bool m_bSilent = false;
    int m_nShellExeReturn = -1;
    bool m_bPathChanged = false;
    bool m_bSuccess = false;
    int m_nErrorCode = 0;
    std::string m_strErrorName;
    bool m_bThankYou = false;
    bool m_bKeepConfig = true;
    std::string m_strUninstallReason;
    std::string m_strUninstallDetail;

    std::atomic<bool> m_bStartInfoDone{false};
    std::atomic<bool> m_bStartReportDone{false};
};
