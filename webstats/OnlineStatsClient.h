#pragma once
// Usage-statistics client of a setup that downloads its package from mirror
// servers before installing it: download timing, speed, mirror and crash
// reports beside the start and result reports.  No flow of this program
// creates one; the setup's own runs use SetupStatsClient.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/thread/mutex.hpp>

#include "webstats/SetupStatsClient.h"
#include "webstats/StatsClientBase.h"

// One download mirror; a used mirror also fills the download members.
struct DownloadMirrorInfo {
    std::string strDomain;
    bool bInvalid = false;
    int nPingTime = 0;
    int nPing = 0;
    bool bIsFull = false;
    int64_t nCfgFileSizeKb = 0;
    int64_t nWebFileSizeKb = 0;
    int64_t nDownloadFileSizeKb = 0;
    unsigned nAverageSpeedKb = 0;
    bool bSwitchAmazon = false;
    std::string strSwitchAmazonReason;
    bool bHasDownloadError = false;
    int nCurlErrorCode = 0;
    std::string strCurlErrorMsg;
    int64_t nDownloadErrorOccurTimeMs = 0;
};

// What the download hands over when it ends.
struct DownloadOutcome {
    std::vector<DownloadMirrorInfo> vecAllMirrors;
    std::vector<DownloadMirrorInfo> vecUsedMirrors;
    double dMirrorSizeKb = 0;
    unsigned nMirrorAverageSpeedKb = 0;
    bool bSucceeded = false;
    int nErrorCode = 0;
    std::string strErrorText;
    int nCurlErrorCode = 0;
    std::string strRepairLink;
    std::string strLastFailLink;
    bool bRepairUseMirror = false;
    bool bFailUseMirror = false;
    bool bTimeoutUseMirror = false;
    bool bSuccessUseMirror = false;
};

// The run's choices that the result report carries.
struct OnlineRunOptions {
    bool bAutoInstall = true;
    bool bRunApp = false;
    bool bAutoRunApp = true;
    bool bChangeInstallPath = false;
    bool bAddPlan = true;
    bool bCreateDesktop = true;
    bool bUacContinue = false;
    bool bUacShow = false;
    bool bUacDlgContinue = false;
    bool bUacDlgShow = false;
    int nShellExeReturn = -1;
    std::string strCloseWay;
};

class OnlineStatsClient : public StatsClientBase {
public:
    OnlineStatsClient();
    OnlineStatsClient(const std::string& strStatsUrl, SetupStatsConfig config);
    OnlineStatsClient(const OnlineStatsClient&) = delete;
    OnlineStatsClient& operator=(const OnlineStatsClient&) = delete;

    void OnStarted();
    void OnDownloadStarted();
    void OnDownloadProgress(int nProgress, int nSpeed, int nAverageSpeed, bool bMirrorDownload);
    void OnDownloadFinished(const DownloadOutcome& outcome);
    void OnInstallStarted();
    void OnInstallFinished(bool bSuccess, int nErrorCode, const std::string& strErrorName, bool bThankYou);
    void AddExtraText(const std::string& strKey, const std::string& strText);
    void AddExtraInt(const std::string& strKey, int nValue);

    bool SendStartReport();
    bool SendResultReport(const OnlineRunOptions& options);
    bool SendRangeErrorReport();
    bool SendCrashReport(const std::string& strUrl, const std::string& strProductId, const std::string& strDumpFile,
                         const std::string& strRunId);

    // The run's outcome word; sets the end times that it implies.
    std::string TakeResultWord();

    // The documents as the reports send them (for the reports and tests).
    std::string BuildStartReportText(bool bFetchProfile);
    std::string BuildResultReportText(const OnlineRunOptions& options);
    std::string BuildRangeErrorReportText();
    std::string BuildCrashReportText(const std::string& strProductId, const std::string& strRunId);

private:
    std::string Profile(bool bAlwaysFetch);
    CJsonObject BuildDocument(const std::string& strProfile, const CJsonObject& report, bool bOnlineApp);
    CJsonObject BuildStartObject();
    CJsonObject BuildResultObject(const OnlineRunOptions& options, const std::string& strResultWord);
    bool UploadWithLogs(const std::string& strJson, const std::string& strUploadType);

    std::string m_strStatsUrl;
    std::string m_strUuid;
    std::string m_strProductCode;
    std::string m_strOption;
    std::string m_strSource;
    std::string m_strLogPath;
    std::string m_strSystemLanguage;
    std::string m_strVersion;
    std::string m_strProductName;
    std::string m_strCompanyDomain;
    std::string m_strConfigClientId;
    std::string m_strRegisteredUser;
    std::string m_strInstallType;
    bool m_bPackageX64 = false;
    bool m_bOs64 = false;
    bool m_bSilent = false;

    // Everything below is written by the download and install events and
    // read by the reports, under m_stateMutex.
    mutable boost::mutex m_stateMutex;
    std::string m_strProfileText;
    std::string m_strDownloadErrorText;
    std::string m_strInstallErrorName;
    std::string m_strRepairLink;
    std::string m_strLastFailLink;
    bool m_bMirrorDownload = false;
    bool m_bThankYou = false;
    bool m_bDownloadSucceeded = false;
    bool m_bInstallSucceeded = false;
    bool m_bStarted = false;
    bool m_bInstallStarted = false;
    bool m_bUacCancelled = false;
    bool m_bDownloadFinished = false;
    bool m_bRepairUseMirror = false;
    bool m_bFailUseMirror = false;
    bool m_bTimeoutUseMirror = false;
    bool m_bSuccessUseMirror = false;
    int m_nDownloadErrorCode = 0;
    int m_nCurlErrorCode = 0;
    int m_nInstallErrorCode = 0;
    int m_nProgress = 0;
    int m_nSpeed = 0;
    int m_nAverageSpeed = 0;
    int m_nClientStart = 0;
    int m_nClientEnd = 0;
    int m_nDownloadStart = 0;
    int m_nDownloadEnd = 0;
    int m_nInstallStart = 0;
    int m_nInstallEnd = 0;
    double m_dMirrorSizeKb = 0;
    unsigned m_nMirrorAverageSpeedKb = 0;
    std::vector<DownloadMirrorInfo> m_vecAllMirrors;
    std::vector<DownloadMirrorInfo> m_vecUsedMirrors;
    std::map<std::string, std::string> m_mapExtraText;
    std::map<std::string, int> m_mapExtraInt;
};
