#include "setup/ProductConfig.h"

#include <boost/algorithm/string/trim.hpp>

#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"

boost::shared_ptr<IProductConfig>& GetProductConfig()
{
    static boost::shared_ptr<IProductConfig> s_pConfig;
    if (!s_pConfig)
        s_pConfig.reset(new RillvaneDazadProductConfig);
    return s_pConfig;
}

namespace {

const IProductConfig& Config()
{
    return *GetProductConfig();
}

std::wstring Widen(const std::string& strText)
{
    std::wstring strWide;
    AnsiToWideString(strText, strWide);
    return strWide;
}

std::vector<std::wstring> SplitList(const std::string& strList)
{
    std::vector<std::wstring> vecItems = SplitBySeparator(Widen(strList), L",");
    for (std::wstring& strItem : vecItems)
        boost::algorithm::trim(strItem);
    return vecItems;
}

} // namespace

std::string GetCompanyName() { return Config().GetCompanyName(); }
std::string GetProductName() { return Config().GetProductName(); }
std::string GetInstallFolderName() { return Config().GetInstallFolderName(); }
std::string GetStoreProductName() { return Config().GetStoreProductName(); }
std::string GetUninstallKeyName() { return Config().GetUninstallKeyName(); }
std::string GetMainExeName() { return Config().GetMainExeName(); }
std::string GetMainExeName64() { return Config().GetMainExeName64(); }
std::string GetProductKey() { return Config().GetProductKey(); }
std::string GetCompanyDomain() { return Config().GetCompanyDomain(); }
std::string GetStatsUrl() { return Config().GetStatsUrl(); }
std::string GetPlanUrl() { return Config().GetPlanUrl(); }
std::string GetLicenseUrl() { return Config().GetLicenseUrl(); }
std::string GetShortcutComment() { return Config().GetShortcutComment(); }
std::string GetPublisher() { return Config().GetPublisher(); }
std::string GetLegacyProductName() { return Config().GetLegacyProductName(); }
std::string GetSilentOldVersionUrl() { return Config().GetSilentOldVersionUrl(); }
std::string GetSilentOldVersionUrl64() { return Config().GetSilentOldVersionUrl64(); }
std::string GetUninstallFeedbackUrl() { return Config().GetUninstallFeedbackUrl(); }
bool UseLargeUninstallWindow() { return Config().UseLargeUninstallWindow(); }
std::vector<UninstallReason> GetUninstallReasons() { return Config().GetUninstallReasons(); }
std::vector<RecommendedApp> GetRecommendedApps() { return Config().GetRecommendedApps(); }
SkinColors GetSkinColors() { return Config().GetSkinColors(); }
SecondaryColors GetSecondaryColors() { return Config().GetSecondaryColors(); }
int GetFeatureFlags() { return Config().GetFeatureFlags(); }
int GetOptionFlags() { return Config().GetOptionFlags(); }
bool WritesUninstaller() { return Config().WritesUninstaller(); }
bool CreatesShortcuts() { return Config().CreatesShortcuts(); }

std::wstring GetCompanyNameW() { return Widen(GetCompanyName()); }
std::wstring GetProductNameW() { return Widen(GetProductName()); }
std::wstring GetInstallFolderNameW() { return Widen(GetInstallFolderName()); }
std::wstring GetStoreProductNameW() { return Widen(GetStoreProductName()); }
std::wstring GetMainExeNameW() { return Widen(GetMainExeName()); }
std::wstring GetMainExeName64W() { return Widen(GetMainExeName64()); }
std::wstring GetWebSiteHostW() { return Widen(Config().GetWebSiteHost()); }

std::string GetClientId(bool bX64)
{
    return bX64 ? Config().GetClientId64() : Config().GetClientId();
}

std::string GetThankYouUrl(bool bAlt)
{
    return bAlt ? Config().GetThankYouUrlAlt() : Config().GetThankYouUrl();
}

std::string GetThankYouUrl64(bool bAlt)
{
    return bAlt ? Config().GetThankYouUrl64Alt() : Config().GetThankYouUrl64();
}

std::string GetOldVersionUrl(bool bAlt)
{
    return bAlt ? Config().GetOldVersionUrlAlt() : Config().GetOldVersionUrl();
}

std::string GetOldVersionUrl64(bool bAlt)
{
    return bAlt ? Config().GetOldVersionUrl64Alt() : Config().GetOldVersionUrl64();
}

std::string GetCompanyProductFolder()
{
    std::string strFolder = GetCompanyName();
    if (!strFolder.empty())
        strFolder += "\\";
    return strFolder + Config().GetDataFolderName();
}

std::wstring GetCompanyProductFolderW()
{
    return Widen(GetCompanyProductFolder());
}

int GetArchMode()
{
    switch (Config().GetArchType())
    {
    case 17:
        return 2;
    case 16:
        return 1;
    default:
        return 0;
    }
}

int GetSupportedOsMask()
{
    const int nMask = Config().GetOsMask();
    if (nMask == 255)
        return 255;
    return nMask & 0x7F;
}

std::vector<std::wstring> GetProcessesToStop()
{
    return SplitList(Config().GetProcessesToStop());
}

std::vector<std::wstring> GetProductFiles()
{
    return SplitList(Config().GetProductFiles());
}

int GetProductExeTimeout()
{
    return 180;
}
