#include "webstats/OnlineStatsClient.h"

#include <cstdio>

#include <boost/format.hpp>

#include "foundation/DebugIni.h"
#include "foundation/MachineId.h"
#include "foundation/TextConv.h"
#include "skinui/LangText.h"
#include "webstats/StatsFormat.h"
#include "webstats/StatsKeys.h"
#include "webstats/StatsReportParts.h"

namespace {

int NowSeconds()
{
    return static_cast<int>(GetTickCount() / 1000u);
}

std::string Flag(bool b)
{
    return StatsBoolText(b);
}

CJsonObject MirrorObject(const DownloadMirrorInfo& mirror, bool bUsed)
{
    CJsonObject item;
    item.Add("invalid", Flag(mirror.bInvalid));
    item.Add("domain", mirror.strDomain);
    item.Add("ping_time", static_cast<int32_t>(mirror.nPingTime));
    item.Add("ping", static_cast<int32_t>(mirror.nPing));
    item.Add("is_full", Flag(mirror.bIsFull));
    item.Add("cfg_file_size_kb", mirror.nCfgFileSizeKb);
    item.Add("web_file_size_kb", mirror.nWebFileSizeKb);
    if (bUsed) {
        item.Add("download_file_size_kb", mirror.nDownloadFileSizeKb);
        item.Add("average_speed_kb", static_cast<uint32_t>(mirror.nAverageSpeedKb));
        item.Add("switch_amazon", Flag(mirror.bSwitchAmazon));
        item.Add("switch_amazon_reason", mirror.strSwitchAmazonReason);
        item.Add("has_download_error", Flag(mirror.bHasDownloadError));
        item.Add("curl_error_code", static_cast<int32_t>(mirror.nCurlErrorCode));
        item.Add("curl_error_msg", mirror.strCurlErrorMsg);
        item.Add("download_error_occur_time_ms", mirror.nDownloadErrorOccurTimeMs);
    }
    return item;
}

std::string MirrorText(const DownloadMirrorInfo& mirror, bool bUsed)
{
    if (!bUsed)
        return (boost::format("(domain-%1%,invalid-%2%,ping_time-%3%,ping-%4%,is_full-%5%)") % mirror.strDomain %
                Flag(mirror.bInvalid) % mirror.nPingTime % mirror.nPing % Flag(mirror.bIsFull))
            .str();
    return (boost::format("(domain-%1%,invalid-%2%,ping_time-%3%,ping-%4%,is_full-%5%,download_size-%6%,"
                          "switch_amazon-%7%,switch_amazon_reason-%8%)") %
            mirror.strDomain % Flag(mirror.bInvalid) % mirror.nPingTime % mirror.nPing % Flag(mirror.bIsFull) %
            mirror.nDownloadFileSizeKb % Flag(mirror.bSwitchAmazon) % mirror.strSwitchAmazonReason)
        .str();
}

void AddMirrorList(CJsonObject& report, const char* szArrayKey, const char* szTextKey,
                   const std::vector<DownloadMirrorInfo>& mirrors, bool bUsed)
{
    std::string strText;
    report.AddEmptySubArray(szArrayKey);
    for (const DownloadMirrorInfo& mirror : mirrors) {
        report[szArrayKey].Add(MirrorObject(mirror, bUsed));
        strText += MirrorText(mirror, bUsed);
    }
    report.Add(szTextKey, strText);
}

}  // namespace

OnlineStatsClient::OnlineStatsClient() = default;

OnlineStatsClient::OnlineStatsClient(const std::string& strStatsUrl, SetupStatsConfig config)
    : StatsRunInfo(strStatsUrl, config), m_bSilent(config.silent)
{
}

// -- events -----------------------------------------------------------------------

void OnlineStatsClient::OnStarted()
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_bStarted = true;
}

void OnlineStatsClient::OnDownloadStarted()
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_nDownloadStart = NowSeconds();
    m_bDownloadFinished = false;
}

void OnlineStatsClient::OnDownloadProgress(int nProgress, int nSpeed, int nAverageSpeed, bool bMirrorDownload)
{
    {
        boost::mutex::scoped_lock lock(m_stateMutex);
        m_nProgress = nProgress;
        if (nSpeed != 0)
            m_nSpeed = nSpeed;
        m_nAverageSpeed = nAverageSpeed;
        m_bMirrorDownload = bMirrorDownload;
    }
    std::printf("nSpeed=%d,m_nAverageSpeed=%d\n", nSpeed, nAverageSpeed);
}

void OnlineStatsClient::OnDownloadFinished(const DownloadOutcome& outcome)
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_nDownloadEnd = NowSeconds();
    m_vecAllMirrors = outcome.vecAllMirrors;
    m_vecUsedMirrors = outcome.vecUsedMirrors;
    m_dMirrorSizeKb = outcome.dMirrorSizeKb;
    m_nMirrorAverageSpeedKb = outcome.nMirrorAverageSpeedKb;
    m_bDownloadSucceeded = outcome.bSucceeded;
    m_nDownloadErrorCode = outcome.nErrorCode;
    m_strDownloadErrorText = outcome.strErrorText;
    m_nCurlErrorCode = outcome.nCurlErrorCode;
    m_strRepairLink = outcome.strRepairLink;
    m_strLastFailLink = outcome.strLastFailLink;
    m_bRepairUseMirror = outcome.bRepairUseMirror;
    m_bFailUseMirror = outcome.bFailUseMirror;
    m_bTimeoutUseMirror = outcome.bTimeoutUseMirror;
    m_bSuccessUseMirror = outcome.bSuccessUseMirror;
    m_bDownloadFinished = true;
}

void OnlineStatsClient::OnInstallStarted()
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_nInstallStart = NowSeconds();
    m_bInstallStarted = true;
}

void OnlineStatsClient::OnInstallFinished(bool bSuccess, int nErrorCode, const std::string& strErrorName,
                                          bool bThankYou)
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_nInstallEnd = NowSeconds();
    m_bInstallSucceeded = bSuccess;
    m_nInstallErrorCode = nErrorCode;
    m_strInstallErrorName = strErrorName;
    m_bThankYou = bThankYou;
    m_bInstallStarted = false;
}

void OnlineStatsClient::AddExtraText(const std::string& strKey, const std::string& strText)
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_mapExtraText.insert(std::make_pair(strKey, strText));
}

void OnlineStatsClient::AddExtraInt(const std::string& strKey, int nValue)
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_mapExtraInt.insert(std::make_pair(strKey, nValue));
}

std::string OnlineStatsClient::TakeResultWord()
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    if (!m_bStarted)
        return "cancel";
    if (!m_bDownloadFinished) {
        m_nDownloadEnd = NowSeconds();
        return "donwload_cancel";
    }
    if (m_bInstallSucceeded)
        return "success";
    if (m_bInstallStarted) {
        m_nInstallEnd = NowSeconds();
        return m_bUacCancelled ? "uac_cancel" : "install_cancel";
    }
    return m_bDownloadSucceeded ? "install_fail" : "downLoad_fail";
}

// -- documents ----------------------------------------------------------------------

std::string OnlineStatsClient::Profile(bool bAlwaysFetch)
{
    // The fetch runs without any lock; only the cached text is guarded.
    {
        boost::mutex::scoped_lock lock(m_stateMutex);
        if (!bAlwaysFetch && !m_strProfileText.empty())
            return m_strProfileText;
    }
    const std::string strProfile =
        FetchUserProfile(m_strCompanyDomain, m_strConfigClientId, m_strProductCode, m_bPackageX64);
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_strProfileText = strProfile;
    return strProfile;
}

CJsonObject OnlineStatsClient::BuildDocument(const std::string& strProfile, const CJsonObject& report,
                                             bool bOnlineApp)
{
    CJsonObject root = BuildProfileRoot(strProfile, m_strRegisteredUser);
    CJsonObject app =
        BuildAppJson(m_strProductCode, m_strVersion, m_strProductName, m_strConfigClientId, m_bPackageX64);
    if (bOnlineApp)
        app.Add(StatsKeys::install_way, std::string("online"));
    root.Add("app", app);
    root.Add("install", report);
    return root;
}

CJsonObject OnlineStatsClient::BuildStartObject()
{
    CJsonObject start = StartMembers();
    start.Add(StatsKeys::install_type, m_strInstallType);
    start.Add(StatsKeys::silent, Flag(m_bSilent));
    for (int nTry = 0; nTry < kStatsCookieWaitTries && !m_bCookieCheckDone; ++nTry)
        Sleep(kStatsCookieWaitStepMs);
    const int nFlags = m_nCookieFlags;
    start.Add(StatsKeys::has_tarnix_cookie, Flag(nFlags & 1));
    start.Add(StatsKeys::has_rillvane_cookie, Flag(nFlags & 2));
    return start;
}

CJsonObject OnlineStatsClient::BuildResultObject(const OnlineRunOptions& options, const std::string& strWord)
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    const int nDownload = m_nDownloadEnd - m_nDownloadStart;
    const int nInstall = m_nInstallEnd - m_nInstallStart;
    const int nRun = m_nClientEnd - m_nClientStart;
    CJsonObject r;
    r.Add(StatsKeys::data_version, kStatsDataVersion);
    r.Add(StatsKeys::uuid, m_strUuid);
    r.Add(StatsKeys::option, m_strOption);
    r.Add(StatsKeys::source, m_strSource);
    r.Add(StatsKeys::system_language, m_strSystemLanguage);
    r.Add(StatsKeys::system_type, std::string(m_bOs64 ? "x64" : "x86"));
    r.Add(StatsKeys::install_status, strWord);
    r.Add(StatsKeys::localtime, FormatLocalTime());
    r.Add(StatsKeys::amazon_download, Flag(m_bMirrorDownload));
    r.Add(StatsKeys::show_thankyou, Flag(m_bThankYou));
    r.Add(StatsKeys::download_last_error, m_strDownloadErrorText);
    r.Add(StatsKeys::install_last_error, m_strInstallErrorName);
    r.Add(StatsKeys::download_second, static_cast<int32_t>(nDownload));
    r.Add(StatsKeys::download_time_string, FormatDuration(nDownload));
    r.Add(StatsKeys::install_second, static_cast<int32_t>(nInstall));
    r.Add(StatsKeys::install_time_string, FormatDuration(nInstall));
    r.Add(StatsKeys::app_run_second, static_cast<int32_t>(nRun));
    r.Add(StatsKeys::app_runtime_string, FormatDuration(nRun));
    r.Add(StatsKeys::progress_rate, static_cast<int32_t>(m_nProgress));
    r.Add(StatsKeys::speed_string, FormatSizeText(m_nSpeed));
    r.Add(StatsKeys::average_speed_string, FormatSizeText(m_nAverageSpeed));
    r.Add(StatsKeys::speed, static_cast<int32_t>(m_nSpeed));
    r.Add(StatsKeys::average_speed, static_cast<int32_t>(m_nAverageSpeed));
    r.Add(StatsKeys::auto_install, Flag(options.bAutoInstall));
    r.Add(StatsKeys::run_app, Flag(options.bRunApp));
    r.Add(StatsKeys::auto_run_app, Flag(options.bAutoRunApp));
    r.Add(StatsKeys::install_type, m_strInstallType);
    r.Add(StatsKeys::uac_contine, Flag(options.bUacContinue));
    r.Add(StatsKeys::uac_show, Flag(options.bUacShow));
    r.Add(StatsKeys::uac_dlg_contine, Flag(options.bUacDlgContinue));
    r.Add(StatsKeys::uac_dlg_show, Flag(options.bUacDlgShow));
    if (options.nShellExeReturn != -1)
        r.Add(StatsKeys::shellexe_return, static_cast<int32_t>(options.nShellExeReturn));
    r.Add(StatsKeys::silent, Flag(m_bSilent));
    r.Add(StatsKeys::use_cookies_token, Flag(m_bUseCookiesToken));
    if (m_bUseCookiesToken)
        r.Add(StatsKeys::use_cookies_token_error, static_cast<int32_t>(m_nCookieCheckResult));
    const int nFlags = m_nCookieFlags;
    r.Add(StatsKeys::has_tarnix_cookie, Flag(nFlags & 1));
    r.Add(StatsKeys::has_rillvane_cookie, Flag(nFlags & 2));
    r.Add(StatsKeys::change_install_path, Flag(options.bChangeInstallPath));
    r.Add(StatsKeys::add_plan, Flag(options.bAddPlan));
    r.Add(StatsKeys::create_desktop, Flag(options.bCreateDesktop));
    r.Add(StatsKeys::version, m_strVersion);
    r.Add(StatsKeys::n_version, static_cast<int32_t>(ParseVersionNumber(m_strVersion)));
    r.Add(StatsKeys::download_amazom_size_kb, static_cast<int64_t>(m_dMirrorSizeKb));
    r.Add(StatsKeys::average_speed_with_amazon_kb, static_cast<uint32_t>(m_nMirrorAverageSpeedKb));
    r.Add(StatsKeys::repair_use_amazom, Flag(m_bRepairUseMirror));
    r.Add(StatsKeys::fail_use_amazom, Flag(m_bFailUseMirror));
    r.Add(StatsKeys::timeout_use_amazom, Flag(m_bTimeoutUseMirror));
    r.Add(StatsKeys::success_use_amazom, Flag(m_bSuccessUseMirror));
    r.Add(StatsKeys::repair_link, m_strRepairLink);
    r.Add(StatsKeys::close_way, options.strCloseWay);
    if (strWord == "downLoad_fail") {
        r.Add(StatsKeys::curl_error, static_cast<int32_t>(m_nCurlErrorCode));
        r.Add(StatsKeys::last_fail_link, m_strLastFailLink);
        r.Add(StatsKeys::detail_failure_reason,
              (boost::format("%1% - %2%") % m_nDownloadErrorCode % m_strDownloadErrorText).str());
    } else if (strWord == "install_fail") {
        r.Add(StatsKeys::detail_failure_reason,
              (boost::format("%1% - %2%") % m_nInstallErrorCode % m_strInstallErrorName).str());
    }
    AddMirrorList(r, StatsKeys::all_url_infos.c_str(), StatsKeys::all_url_infos_str.c_str(), m_vecAllMirrors, false);
    AddMirrorList(r, StatsKeys::used_url_infos.c_str(), StatsKeys::used_url_infos_str.c_str(), m_vecUsedMirrors,
                  true);
    for (const auto& entry : m_mapExtraInt)
        r.Add(entry.first, static_cast<int32_t>(entry.second));
    for (const auto& entry : m_mapExtraText)
        r.Add(entry.first, entry.second);
    return r;
}

std::string OnlineStatsClient::BuildStartReportText(bool bFetchProfile)
{
    const std::string strProfile = bFetchProfile ? Profile(true) : std::string();
    return BuildDocument(strProfile, BuildStartObject(), true).ToString();
}

std::string OnlineStatsClient::BuildResultReportText(const OnlineRunOptions& options)
{
    {
        boost::mutex::scoped_lock lock(m_stateMutex);
        if (options.bUacShow)
            m_bUacCancelled = !options.bUacContinue && !options.bUacDlgContinue;
    }
    const std::string strWord = TakeResultWord();
    {
        boost::mutex::scoped_lock lock(m_stateMutex);
        if (m_nDownloadEnd == 0)
            m_nDownloadEnd = NowSeconds();
        m_nClientEnd = NowSeconds();
    }
    const std::string strProfile = Profile(false);
    return BuildDocument(strProfile, BuildResultObject(options, strWord), true).ToString();
}

std::string OnlineStatsClient::BuildRangeErrorReportText()
{
    CJsonObject report;
    report.Add(StatsKeys::install_status, std::string("download_curl_range_error"));
    return BuildDocument(Profile(false), report, true).ToString();
}

std::string OnlineStatsClient::BuildCrashReportText(const std::string& strProductId, const std::string& strRunId)
{
    const std::vector<std::string> macs = GetMacAddresses();
    CJsonObject report;
    report.Add(StatsKeys::data_version, kStatsDataVersion);
    report.Add(StatsKeys::machine_id, macs.empty() ? std::string() : macs.front());
    report.Add(StatsKeys::language, GetLanguageCode());
    report.Add(StatsKeys::uuid, strRunId.empty() ? std::string("0000") : strRunId);
    report.Add(StatsKeys::id, strProductId);
    report.Add(StatsKeys::install_status, std::string("crash"));
    return BuildDocument(Profile(false), report, false).ToString();
}

// -- reports -------------------------------------------------------------------------

bool OnlineStatsClient::SendStartReport()
{
    {
        boost::mutex::scoped_lock lock(m_stateMutex);
        m_nClientStart = NowSeconds();
    }
    return UploadReport(m_strStatsUrl, StatsKeys::common_soft_install, BuildStartReportText(true), "", "",
                        kUploadEncoded);
}

bool OnlineStatsClient::SendResultReport(const OnlineRunOptions& options)
{
    const std::string strJson = BuildResultReportText(options);
    std::string strWord;
    {
        CJsonObject doc(strJson), report;
        doc.Get("install", report);
        report.Get(StatsKeys::install_status, strWord);
    }
    const bool bLogs = strWord == "install_fail" || strWord == "downLoad_fail" || strWord == "donwload_cancel" ||
                       IsTestTokenFromCookies();
    if (!bLogs)
        return UploadReport(m_strStatsUrl, StatsKeys::common_soft_install, strJson, "", "", kUploadPlain);
    return UploadWithRunLogs(m_strStatsUrl, strJson, strWord, m_strLogPath);
}

bool OnlineStatsClient::SendRangeErrorReport()
{
    return UploadWithRunLogs(m_strStatsUrl, BuildRangeErrorReportText(), "download_curl_range_error", m_strLogPath);
}

bool OnlineStatsClient::SendCrashReport(const std::string& strUrl, const std::string& strProductId,
                                        const std::string& strDumpFile, const std::string& strRunId)
{
    return UploadReport(strUrl, StatsKeys::common_soft_install, BuildCrashReportText(strProductId, strRunId),
                        "crash", strDumpFile, kUploadPlain);
}
