#include "setup/ProductConfig.h"

namespace {

// The maker's web services.  The hosts live under a reserved domain: the
// statistics and web pages are reached only through the test harness's
// loopback proxy.
const char kCompanyDomain[] = "tarnix.example";
const char kDefaultStatsHostLabel[] = "stats";
const char kStatsPath[] = "/api/common_json_post/";
const char kStatsUrlJapan[] = "https://stats-jp.tarnix.example/api/common_json_post/";
const char kStatsUrlGermany[] = "https://stats-de.tarnix.example/api/common_json_post/";
const char kWebSiteHost[] = "www.tarnix.example";

} // namespace

// --- ProductConfigBase ---------------------------------------------------------

std::string ProductConfigBase::GetStoreProductName() const { return GetProductName(); }
std::string ProductConfigBase::GetUninstallKeyName() const { return ""; }
std::string ProductConfigBase::GetLegacyProductName() const { return ""; }
std::string ProductConfigBase::GetOldVersionUrlAlt() const { return ""; }
std::string ProductConfigBase::GetOldVersionUrl64Alt() const { return ""; }
std::string ProductConfigBase::GetOldVersionUrl() const { return ""; }
std::string ProductConfigBase::GetOldVersionUrl64() const { return ""; }
std::string ProductConfigBase::GetUninstallFeedbackUrl() const { return ""; }
bool ProductConfigBase::UseLargeUninstallWindow() const { return false; }
std::vector<UninstallReason> ProductConfigBase::GetUninstallReasons() const { return {}; }

SkinColors ProductConfigBase::GetSkinColors() const
{
    return {0x048FF1, 0xFFFFFF, 0xFFFFFF, 0xD7D7D7, 0x048FF1, 0x048FF1,
            0x048FF1, 0x048FF1, 0xC7EDFF, 0x048FF1, 0x048FF1, 0xD700D7};
}

SecondaryColors ProductConfigBase::GetSecondaryColors() const
{
    return {0xE58C19, 0xBFBFBF, 0x373737, 0x373737};
}

int ProductConfigBase::GetReservedValue() const { return 0; }
int ProductConfigBase::GetFeatureFlags() const { return 0xFFFD; }
int ProductConfigBase::GetOptionFlags() const { return 0xFFFF; }
bool ProductConfigBase::WritesUninstaller() const { return true; }
bool ProductConfigBase::CreatesShortcuts() const { return true; }

std::string ProductConfigBase::GetDefaultStatsUrl() const
{
    return std::string("https://") + kDefaultStatsHostLabel + "." + GetCompanyDomain() + kStatsPath;
}

// --- OrvoProductConfig ---------------------------------------------------------

std::string OrvoProductConfig::GetCompanyName() const { return "Tarnix"; }
std::string OrvoProductConfig::GetCompanyDomain() const { return kCompanyDomain; }
std::string OrvoProductConfig::GetWebSiteHost() const { return kWebSiteHost; }
std::string OrvoProductConfig::GetPublisher() const { return "Tarnix Software Inc."; }

std::string OrvoProductConfig::GetUninstallFeedbackUrl() const
{
    return std::string("https://") + kWebSiteHost + "/uninstall-software.htm";
}

std::string OrvoProductConfig::GetStatsUrl() const
{
    return GetStatsUrlForLanguage(GetSystemDefaultLangID());
}

std::string OrvoProductConfig::GetStatsUrlForLanguage(LANGID langId) const
{
    switch (PRIMARYLANGID(langId))
    {
    case LANG_JAPANESE:
        return kStatsUrlJapan;
    case LANG_GERMAN:
        return kStatsUrlGermany;
    default:
        return GetDefaultStatsUrl();
    }
}

// --- RillvaneDazadProductConfig ------------------------------------------------

std::string RillvaneDazadProductConfig::GetProductName() const { return "Rillvane Dazad"; }
std::string RillvaneDazadProductConfig::GetProductAlias() const { return GetProductName(); }
// The add-on lives in the main product's folders.
std::string RillvaneDazadProductConfig::GetInstallFolderName() const { return "Rillvane"; }
std::string RillvaneDazadProductConfig::GetDataFolderName() const { return "Rillvane"; }
std::string RillvaneDazadProductConfig::GetClientId() const { return ""; }
std::string RillvaneDazadProductConfig::GetClientId64() const { return ""; }
std::string RillvaneDazadProductConfig::GetUninstallKeyName() const { return ""; }
std::string RillvaneDazadProductConfig::GetMainExeName() const { return ""; }
std::string RillvaneDazadProductConfig::GetMainExeName64() const { return ""; }
int RillvaneDazadProductConfig::GetArchType() const { return 16; }
int RillvaneDazadProductConfig::GetOsMask() const { return 224; }
std::string RillvaneDazadProductConfig::GetProcessesToStop() const { return ""; }
std::string RillvaneDazadProductConfig::GetProductFiles() const { return ""; }
std::string RillvaneDazadProductConfig::GetProductKey() const { return "rillvane_dazad"; }
std::string RillvaneDazadProductConfig::GetPlanUrl() const { return ""; }
std::string RillvaneDazadProductConfig::GetLicenseUrl() const { return ""; }
std::string RillvaneDazadProductConfig::GetShortcutComment() const { return ""; }
std::string RillvaneDazadProductConfig::GetThankYouUrlAlt() const { return ""; }
std::string RillvaneDazadProductConfig::GetThankYouUrl64Alt() const { return ""; }
std::string RillvaneDazadProductConfig::GetThankYouUrl() const { return ""; }
std::string RillvaneDazadProductConfig::GetThankYouUrl64() const { return ""; }
std::string RillvaneDazadProductConfig::GetSilentOldVersionUrl() const { return ""; }
std::string RillvaneDazadProductConfig::GetSilentOldVersionUrl64() const { return ""; }
std::string RillvaneDazadProductConfig::GetUninstallFeedbackUrl() const { return ""; }
std::vector<RecommendedApp> RillvaneDazadProductConfig::GetRecommendedApps() const { return {}; }

SecondaryColors RillvaneDazadProductConfig::GetSecondaryColors() const
{
    return {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x373737};
}

// The version label stays hidden: high bits set and 0x0040 clear.
int RillvaneDazadProductConfig::GetFeatureFlags() const { return 0xFF9D; }
// The licence box starts ticked (0x0002).
int RillvaneDazadProductConfig::GetOptionFlags() const { return 0xFFFE; }
bool RillvaneDazadProductConfig::WritesUninstaller() const { return false; }
bool RillvaneDazadProductConfig::CreatesShortcuts() const { return false; }
