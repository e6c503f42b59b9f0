#include "webstats/SetupStatsClient.h"

#include <windows.h>

struct SetupStatsClient::WorkState {
    bool bStarted = false;
};

SetupStatsClient::SetupStatsClient() = default;

SetupStatsClient::SetupStatsClient(const std::string& strStatsUrl, bool bInstallMode, SetupStatsConfig config)
    : m_strStatsUrl(strStatsUrl), m_strUuid(config.uuid), m_strProductCode(config.product_code),
      m_strOption(config.option), m_strSource(config.source), m_strLogPath(config.log_path),
      m_strVersion(config.version), m_strProductName(config.product_name),
      m_strCompanyDomain(config.domain), m_strConfigClientId(config.client_id),
      m_strRegisteredUser(config.registered_user), m_strStartMode(config.start_mode),
      m_bPackageX64(config.x64), m_bOs64(config.os64), m_bInstallMode(bInstallMode),
      m_strInstallType(config.install_type)
{
}

bool SetupStatsClient::SendStartReport() { return false; }
bool SetupStatsClient::SendStartInfoReport() { return true; }
bool SetupStatsClient::SendResultReport() { return false; }
std::string SetupStatsClient::BuildStartReportText() { return {}; }
std::string SetupStatsClient::BuildResultReportText() { return {}; }

void SetupStatsClient::OnWorkStarted()
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_bStarted = true;
    m_nStartTime = static_cast<int>(GetTickCount() / 1000u);
}

void SetupStatsClient::OnWorkFinished(bool bSuccess, int nErrorCode, const std::string& strErrorName, bool bThankYou)
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    m_nEndTime = static_cast<int>(GetTickCount() / 1000u);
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

void SetupStatsClient::SetStartInfoDone() { m_bStartInfoDone = true; }
bool SetupStatsClient::IsStartInfoDone() const { return m_bStartInfoDone; }

std::string SetupStatsClient::GetResultWord()
{
    boost::mutex::scoped_lock lock(m_stateMutex);
    if (!m_bStarted)
        return "cancel";
    return m_bSuccess ? "success" : "failed";
}
