#include "webstats/SetupStatsClient.h"

#include <windows.h>

#include <boost/format.hpp>

#include "foundation/DebugIni.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "webstats/CurlTransfer.h"
#include "webstats/RouteProbe.h"
#include "webstats/StatsFormat.h"
#include "webstats/StatsKeys.h"
#include "webstats/StatsReportParts.h"

// A well-known public DNS resolver: it answers from almost every network,
// so the trace says how far the machine's route reaches.
const char* const kRouteProbeTarget = "8.8.8.8";

const DWORD kReportUploadMaxMs = kTransferTimeoutSeconds * 1000;

namespace {

const char* const kMainProductCode = "rillvane";
const char* const kStartInfoIndex = "orvo_start_info_rillvane";

int NowSeconds()
{
    return static_cast<int>(GetTickCount() / 1000u);
}

}  // namespace

// A consistent copy of the values the workers and the close worker hand over.
struct SetupStatsClient::WorkState {
    bool bStarted;
    int nStartTime;
    int nEndTime;
    std::map<std::string, std::string> mapExtraText;
    std::map<std::string, int> mapExtraInt;
    bool bAddPlan;
    bool bDesktop;
    bool bAutoInstall;
    bool bRunApp;
    bool bAutoRun;
    bool bSilent;
    int nShellExeReturn;
    bool bPathChanged;
    bool bSuccess;
    int nErrorCode;
    std::string strErrorName;
    bool bThankYou;
    bool bKeepConfig;
    std::string strUninstallReason;
    std::string strUninstallDetail;

    std::string ResultWord() const
    {
        if (!bStarted)
            return "cancel";
        return bSuccess ? "success" : "failed";
    }
};

SetupStatsClient::SetupStatsClient() = default;

StatsRunInfo::StatsRunInfo(const std::string& strStatsUrl, const SetupStatsConfig& config)
    : m_strStatsUrl(strStatsUrl), m_strUuid(config.uuid), m_strProductCode(config.product_code),
      m_strOption(config.option), m_strSource(config.source), m_strLogPath(config.log_path),
      m_strVersion(config.version), m_strProductName(config.product_name), m_strCompanyDomain(config.domain),
      m_strConfigClientId(config.client_id), m_strRegisteredUser(config.registered_user),
      m_strStartMode(config.start_mode), m_strInstallType(config.install_type), m_bPackageX64(config.x64),
      m_bOs64(config.os64)
{
    char szLanguage[32] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, szLanguage, sizeof(szLanguage)) > 0)
        m_strSystemLanguage = szLanguage;
}

CJsonObject StatsRunInfo::StartMembers() const
{
    CJsonObject start;
    start.Add(StatsKeys::data_version, kStatsDataVersion);
    start.Add(StatsKeys::uuid, m_strUuid);
    start.Add(StatsKeys::option, m_strOption);
    start.Add(StatsKeys::source, m_strSource);
    start.Add(StatsKeys::system_type, std::string(m_bOs64 ? "x64" : "x86"));
    start.Add(StatsKeys::localtime, FormatLocalTime());
    start.Add(StatsKeys::install_status, std::string("start"));
    return start;
}

SetupStatsClient::SetupStatsClient(const std::string& strStatsUrl, bool bInstallMode, SetupStatsConfig config)
    : StatsRunInfo(strStatsUrl, config), m_bInstallMode(bInstallMode)
{
}

// -- work state ---------------------------------------------------------------

void SetupStatsClient::OnWorkStarted()
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_bStarted = true;
    m_nStartTime = NowSeconds();
}

void SetupStatsClient::OnWorkFinished(bool bSuccess, int nErrorCode, const std::string& strErrorName, bool bThankYou)
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_nEndTime = NowSeconds();
    m_bSuccess = bSuccess;
    m_nErrorCode = nErrorCode;
    m_strErrorName = strErrorName;
    m_bThankYou = bThankYou;
}

void SetupStatsClient::SetInstallOptions(bool bAddPlan, bool bDesktop, bool bAutoInstall, bool bRunApp,
                                         bool bPathChanged, bool bAutoRun, bool bSilent, int nShellExeReturn)
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_bAddPlan = bAddPlan;
    m_bDesktop = bDesktop;
    m_bAutoInstall = bAutoInstall;
    m_bRunApp = bRunApp;
    m_bPathChanged = bPathChanged;
    m_bAutoRun = bAutoRun;
    m_bSilent = bSilent;
    m_nShellExeReturn = nShellExeReturn;
}

void SetupStatsClient::SetUninstallInfo(UninstallStatsInfo info)
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_bKeepConfig = info.keep_config;
    m_bSilent = info.silent;
    m_strUninstallReason = info.reason;
    m_strUninstallDetail = info.detail;
    m_nShellExeReturn = info.shellexe_return;
}

void SetupStatsClient::SetStartInfoDone()
{
    m_bStartInfoDone = true;
}

bool SetupStatsClient::IsStartInfoDone() const
{
    return m_bStartInfoDone;
}

void SetupStatsClient::SetStartReportDone()
{
    m_bStartReportDone = true;
}

bool SetupStatsClient::IsStartReportDone() const
{
    return m_bStartReportDone;
}

void SetupStatsClient::SetRouteProbeTarget(const std::string& strIpText)
{
    m_strRouteProbeTarget = strIpText;
}

std::string SetupStatsClient::GetResultWord()
{
    return SnapshotState().ResultWord();
}

SetupStatsClient::WorkState SetupStatsClient::SnapshotState() const
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    return WorkState{m_bStarted,     m_nStartTime,    m_nEndTime,       m_mapExtraText,
                     m_mapExtraInt,  m_bAddPlan,      m_bDesktop,       m_bAutoInstall,
                     m_bRunApp,      m_bAutoRun,      m_bSilent,        m_nShellExeReturn,
                     m_bPathChanged, m_bSuccess,      m_nErrorCode,     m_strErrorName,
                     m_bThankYou,    m_bKeepConfig,   m_strUninstallReason, m_strUninstallDetail};
}

// -- documents ------------------------------------------------------------------

std::string SetupStatsClient::CachedProfile()
{
    // The lock guards the text only, never a fetch: a report must not wait
    // behind another report's fetch, which takes as long as the profile
    // service makes it.  Two reports may then fetch at once; the first text
    // stored stays.
    {
        boost::mutex::scoped_lock lock(g_StatsFetchMutex);
        if (!m_strProfileText.empty())
            return m_strProfileText;
    }
    if (!HasFetchTimeLeft()) {
        LogPrintf("No time left for the user profile; the report goes without it.\n");
        return {};
    }
    const std::string strFetched =
        FetchUserProfile(m_strCompanyDomain, m_strConfigClientId, m_strProductCode, m_bPackageX64);
    boost::mutex::scoped_lock lock(g_StatsFetchMutex);
    if (m_strProfileText.empty())
        m_strProfileText = strFetched;
    return m_strProfileText;
}

template <typename BuildReport>
CJsonObject SetupStatsClient::BuildDocument(BuildReport buildReport, bool bAttachReport)
{
    CJsonObject root = BuildProfileRoot(CachedProfile(), m_strRegisteredUser);
    CJsonObject app = BuildAppJson(m_strProductCode, m_strVersion, m_strProductName, m_strConfigClientId,
                                   m_bPackageX64);
    CJsonObject report = buildReport();
    app.Add(StatsKeys::install_way, std::string("offline"));
    app.Add(StatsKeys::start_mode, m_strStartMode);
    root.Add("app", app);
    if (bAttachReport)
        root.Add(m_bInstallMode ? "install" : "uninstall", report);
    return root;
}

void SetupStatsClient::AddCookieMembers(CJsonObject& report)
{
    int nFlags = m_nCookieFlags;
    report.Add(StatsKeys::has_tarnix_cookie, std::string(StatsBoolText(nFlags & 1)));
    report.Add(StatsKeys::has_rillvane_cookie, std::string(StatsBoolText(nFlags & 2)));
}

CJsonObject SetupStatsClient::BuildStartObject()
{
    CJsonObject start = StartMembers();
    if (m_bInstallMode) {
        start.Add(StatsKeys::install_type, m_strInstallType);
        // The cookie members wait for the cookie check, 30 seconds at most.
        for (int nTry = 0; nTry < kStatsCookieWaitTries && !m_bCookieCheckDone; ++nTry)
            Sleep(kStatsCookieWaitStepMs);
        AddCookieMembers(start);
    }
    return start;
}

CJsonObject SetupStatsClient::BuildResultObject()
{
    const WorkState state = SnapshotState();
    const int nDuration = state.nEndTime - state.nStartTime;
    const std::string strLocalTime = FormatLocalTime();
    const std::string strResultWord = state.ResultWord();

    CJsonObject result;
    result.Add(StatsKeys::data_version, kStatsDataVersion);
    result.Add(StatsKeys::uuid, m_strUuid);
    result.Add(StatsKeys::version, m_strVersion);
    result.Add(StatsKeys::n_version, static_cast<int32_t>(ParseVersionNumber(m_strVersion)));
    result.Add(StatsKeys::system_language, m_strSystemLanguage);
    result.Add(StatsKeys::system_type, std::string(m_bOs64 ? "x64" : "x86"));
    result.Add(StatsKeys::localtime, strLocalTime);
    result.Add(StatsKeys::install_status, strResultWord);
    result.Add(StatsKeys::use_cookies_token, std::string(StatsBoolText(m_bUseCookiesToken)));
    if (m_bUseCookiesToken)
        result.Add(StatsKeys::use_cookies_token_error, static_cast<int32_t>(m_nCookieCheckResult));
    if (m_bInstallMode) {
        AddCookieMembers(result);
        result.Add(StatsKeys::option, m_strOption);
        result.Add(StatsKeys::source, m_strSource);
        result.Add(StatsKeys::auto_install, std::string(StatsBoolText(state.bAutoInstall)));
        result.Add(StatsKeys::run_app, std::string(StatsBoolText(state.bRunApp)));
        result.Add(StatsKeys::silent, std::string(StatsBoolText(state.bSilent)));
        result.Add(StatsKeys::install_type, m_strInstallType);
        if (state.nShellExeReturn != -1)
            result.Add(StatsKeys::shellexe_return, static_cast<int32_t>(state.nShellExeReturn));
        if (!state.bSilent)
            result.Add(StatsKeys::auto_run_app, std::string(StatsBoolText(state.bAutoRun)));
        result.Add(StatsKeys::change_install_path, std::string(StatsBoolText(state.bPathChanged)));
        result.Add(StatsKeys::add_plan, std::string(StatsBoolText(state.bAddPlan)));
        result.Add(StatsKeys::create_desktop, std::string(StatsBoolText(state.bDesktop)));
        result.Add(StatsKeys::show_thankyou, std::string(StatsBoolText(state.bThankYou)));
        if (strResultWord == "failed")
            result.Add(StatsKeys::detail_failure_reason,
                       (boost::format("%1% - %2%") % state.nErrorCode % state.strErrorName).str());
    } else {
        result.Add(StatsKeys::silent, std::string(StatsBoolText(state.bSilent)));
        result.Add(StatsKeys::full_uninstall, std::string(StatsBoolText(!state.bKeepConfig)));
        if (state.nShellExeReturn != -1)
            result.Add(StatsKeys::shellexe_return, static_cast<int32_t>(state.nShellExeReturn));
        if (!state.bSilent) {
            result.Add(StatsKeys::uninstall_reason, state.strUninstallReason);
            if (!state.strUninstallDetail.empty())
                result.Add(StatsKeys::uninstall_detail_reason, state.strUninstallDetail);
        }
    }
    if (state.bStarted) {
        result.Add(StatsKeys::install_second, static_cast<int32_t>(nDuration));
        result.Add(StatsKeys::install_time_string, FormatDuration(nDuration));
    }
    result.Add(StatsKeys::install_last_error, state.strErrorName);
    for (const auto& entry : state.mapExtraInt)
        result.Add(entry.first, static_cast<int32_t>(entry.second));
    for (const auto& entry : state.mapExtraText)
        result.Add(entry.first, entry.second);
    return result;
}

std::string SetupStatsClient::BuildStartReportText()
{
    return BuildDocument([this] { return BuildStartObject(); }, true).ToString();
}

std::string SetupStatsClient::BuildResultReportText()
{
    return BuildDocument([this] { return BuildResultObject(); }, true).ToString();
}

// -- reports --------------------------------------------------------------------

bool SetupStatsClient::SendStartReport()
{
    return UploadReport(m_strStatsUrl, StatsKeys::common_soft_install, BuildStartReportText(), "", "",
                        kUploadPlain);
}

bool SetupStatsClient::SendResultReport()
{
    const WorkState state = SnapshotState();
    const bool bDebugKeep = IsTestTokenFromCookies();
    const bool bAttach = (state.bStarted && !state.bSuccess) || bDebugKeep;
    const std::string strJson = BuildResultReportText();
    if (!bAttach)
        return UploadReport(m_strStatsUrl, StatsKeys::common_soft_install, strJson, "", "", kUploadPlain);
    return SendResultWithLogs(strJson);
}

bool SetupStatsClient::SendResultWithLogs(const std::string& strJson)
{
    return UploadWithRunLogs(m_strStatsUrl, strJson, GetResultWord(), m_strLogPath);
}

bool SetupStatsClient::SendStartInfoReport()
{
    if (m_strProductCode != kMainProductCode)
        return true;

    CJsonObject root = BuildDocument([this] { return BuildStartObject(); }, false);
    const DWORD dwStart = GetTickCount();
    // The route is traced once per process; later tries resend it.
    static boost::mutex s_routeMutex;
    static std::string s_strRoute;
    static int s_nRouteResult = 0;
    std::string strRoute;
    int nRouteResult;
    {
        boost::mutex::scoped_lock lock(s_routeMutex);
        if (s_strRoute.empty())
            s_nRouteResult = Traceroute(m_strRouteProbeTarget, s_strRoute);
        strRoute = s_strRoute;
        nRouteResult = s_nRouteResult;
    }
    root.Add("op_code", strRoute);
    root.Add("error_code", static_cast<int32_t>(nRouteResult));
    OutputDebugStringA("elapse time :\n");
    OutputDebugStringA(FormatUnsigned(GetTickCount() - dwStart).c_str());
    return UploadReport(m_strStatsUrl, kStartInfoIndex, root.ToString(), "", "", kUploadEncoded);
}
