#include "webstats/StatsClientBase.h"

#include <windows.h>

#include <iostream>
#include <stdexcept>

#include "foundation/DebugIni.h"
#include "foundation/Log.h"
#include "foundation/MachineId.h"
#include "foundation/TextConv.h"
#include "foundation/WinVersion.h"
#include "skinui/LangText.h"
#include "webstats/StatsKeys.h"
#include "webstats/StatsReportParts.h"

boost::mutex g_StatsFetchMutex;
boost::mutex g_WebStatsFactoryMutex;

namespace {
// The token text is written by a report thread and read by the UI thread.
boost::mutex g_StatsTokenMutex;
std::string g_StatsTokenId;

constexpr DWORD kCheckPollMs = 200;

void SetStatsTokenId(const std::string& strToken)
{
    boost::mutex::scoped_lock lock(g_StatsTokenMutex);
    g_StatsTokenId = strToken;
}
}  // namespace

std::string GetStatsTokenId()
{
    boost::mutex::scoped_lock lock(g_StatsTokenMutex);
    return g_StatsTokenId;
}

bool CreateWebStatsManagerLocked(const WebStatsConfig& config, boost::shared_ptr<IWebStatsManager>& pManager)
{
    boost::mutex::scoped_lock lock(g_WebStatsFactoryMutex);
    return CreateWebStatsManager(config, pManager);
}

int ParseVersionNumber(const std::string& strVersion)
{
    try {
        return std::stoi(strVersion);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 0;
    }
}

std::string ProfileLanguageFor(unsigned short nLangId)
{
    switch (nLangId & 0x3FF) {
    case 0x11:
        return "JPN";
    case 0x07:
        return "GER";
    default:
        return "ENU";
    }
}

StatsClientBase::StatsClientBase() = default;
StatsClientBase::~StatsClientBase() = default;

void StatsClientBase::SetAppFrom(const std::string& strAppFrom)
{
    boost::mutex::scoped_lock lock(m_identityMutex);
    m_strAppFrom = strAppFrom;
}

CJsonObject StatsClientBase::BuildAppJson(std::string strId, std::string strVersion, std::string strAppName,
                                          std::string strClientId, bool bX64)
{
    std::string strAppFrom;
    {
        boost::mutex::scoped_lock lock(m_identityMutex);
        strAppFrom = m_strAppFrom;
    }
    CJsonObject app;
    app.Add(StatsKeys::language, GetLanguageCode());
    app.Add(StatsKeys::system_version, GetWindowsVersionName());
    app.Add(StatsKeys::id, strId);
    app.Add(StatsKeys::type, std::string(bX64 ? "x64" : "x86"));
    app.Add(StatsKeys::version, strVersion);
    app.Add(StatsKeys::n_version, static_cast<int32_t>(ParseVersionNumber(strVersion)));
    app.Add(StatsKeys::client_id, strClientId);
    app.Add(StatsKeys::app_name, strAppName);
    app.Add(StatsKeys::app_from, strAppFrom);
    app.Add(StatsKeys::machine_id, GetMachineId());
    return app;
}

CJsonObject StatsClientBase::BuildUserInfoJson(std::string strMail, std::string strTokenId)
{
    CJsonObject userInfo;
    userInfo.Add(StatsKeys::machine_id, GetMachineId());
    userInfo.Add(StatsKeys::mail, strMail);
    userInfo.Add(StatsKeys::token_id, strTokenId);
    return userInfo;
}

CJsonObject StatsClientBase::BuildProfileRoot(const std::string& strProfile, const std::string& strMail)
{
    CJsonObject root;
    if (!strProfile.empty() && (!root.Parse(strProfile) || !IsJsonObject(root)))
        root.Clear();
    CJsonObject userInfo;
    if (!root.Get("user_info", userInfo) || !IsJsonObject(userInfo))
        root.Add("user_info", BuildUserInfoJson(strMail, ""));
    return root;
}

namespace {
DWORD TimeLeftMs(TimeLeftFunc pfnTimeLeft)
{
    return pfnTimeLeft ? pfnTimeLeft() : INFINITE;
}
}  // namespace

void StatsClientBase::SetTimeLimits(TimeLeftFunc pfnFetch, TimeLeftFunc pfnUpload)
{
    m_pfnFetchTimeLeft = pfnFetch;
    m_pfnUploadTimeLeft = pfnUpload;
}

DWORD StatsClientBase::FetchTimeLeftMs() const
{
    return TimeLeftMs(m_pfnFetchTimeLeft);
}

DWORD StatsClientBase::UploadTimeLeftMs() const
{
    return TimeLeftMs(m_pfnUploadTimeLeft);
}

bool StatsClientBase::HasFetchTimeLeft() const
{
    return FetchTimeLeftMs() > 0;
}

bool StatsClientBase::HasUploadTimeLeft() const
{
    return UploadTimeLeftMs() > 0;
}

WebStatsConfig StatsClientBase::MakeWebStatsConfig()
{
    WebStatsConfig config;
    {
        boost::mutex::scoped_lock lock(m_identityMutex);
        config.app_id = m_strAppId;
        config.app_platform = m_bX64 ? "x64" : "x86";
        config.domain = m_strDomain;
    }
    config.machine_id = GetMachineId();
    config.language = ProfileLanguageFor(GetSystemDefaultLangID());
    return config;
}

std::string StatsClientBase::FetchUserProfile(std::string strDomain, std::string strClientId, std::string strAppId,
                                              bool bX64)
{
    {
        boost::mutex::scoped_lock lock(m_identityMutex);
        m_strDomain = strDomain;
        m_strClientId = strClientId;
        m_strAppId = strAppId;
        m_bX64 = bX64;
    }
    boost::shared_ptr<IWebStatsManager> pManager;
    if (!CreateWebStatsManagerLocked(MakeWebStatsConfig(), pManager))
        return {};
    pManager->SetLogCallback(LogPrintf);
    if (!pManager->Init())
        return {};
    pManager->StartCheckNewVersion();
    // The client bounds its own requests (tries and time-outs); the caller
    // may bound the whole fetch tighter, and the report then goes without it.
    while (!pManager->IsCheckDone()) {
        const DWORD dwLeft = FetchTimeLeftMs();
        if (dwLeft == 0) {
            LogPrintf("User profile fetch given up: no time left.\n");
            pManager->StopAllThreads();
            return {};
        }
        Sleep(dwLeft < kCheckPollMs ? dwLeft : kCheckPollMs);
    }
    std::string strProfile = pManager->GetUserInfo();
    m_bProfileFetched = true;
    std::string strToken = pManager->GetTokenId();
    SetStatsTokenId(strToken);
    pManager->StopAllThreads();
    if (strToken.empty())
        m_bUseCookiesToken = true;
    return strProfile;
}

int StatsClientBase::GetTokenFromCookies(const std::string& strFolder)
{
    boost::shared_ptr<IWebStatsManager> pManager;
    if (CreateWebStatsManagerLocked(MakeWebStatsConfig(), pManager)) {
        pManager->SetLogCallback(LogPrintf);
        if (pManager->Init()) {
            int nFlags = m_nCookieFlags;
            m_nCookieCheckResult = pManager->GetTokenFromCookies(strFolder, 0, &nFlags);
            m_nCookieFlags = nFlags;
        }
    }
    m_bCookieCheckDone = true;
    LogPrintf("Get Token From Cookies return: %d \n", static_cast<int>(m_nCookieCheckResult));
    return 0;
}

bool StatsClientBase::UploadWithRunLogs(const std::string& strUrl, const std::string& strJson,
                                        const std::string& strUploadType, const std::string& strLogPath)
{
    if (!HasUploadTimeLeft())
        return false;
    RunLogArchive archive;
    archive.Make(strLogPath);
    const bool bAccepted =
        UploadReport(strUrl, StatsKeys::common_soft_install, strJson, strUploadType, archive.Path(), kUploadPlain);
    if (!IsTestTokenFromCookies())
        archive.Delete();
    return bAccepted;
}
