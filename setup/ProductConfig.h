#pragma once

// The product configuration: everything that makes this setup the setup of
// one particular product is a constant returned by one virtual operation.
// A product family and a product override the operations whose values
// differ (IProductConfig <- ProductConfigBase <- OrvoProductConfig <-
// RillvaneDazadProductConfig); no configuration file is read.  One
// process-wide instance is read through the free accessors below.

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

// One option of the uninstall feedback page.
struct UninstallReason
{
    enum Flag
    {
        HasCommentBox = 0x01,
        HasDetailText = 0x02,
        HasButton = 0x04,
        HasLink = 0x08,
    };
    int nFlags = 0;
    int nTextId = 0;        // LangTextId
    int nDetailTextId = 0;
    int nButtonTextId = 0;
    std::string strAddress;
    int nLinkTextId = 0;
};

// One tile of the uninstall survey page.
struct RecommendedApp
{
    std::wstring strTitle;
    std::wstring strAddress;
    int nTextId = 0;        // LangTextId
    int nIconBitmapId = 0;
};

using SkinColors = std::array<COLORREF, 12>;
using SecondaryColors = std::array<COLORREF, 4>;

// The operations in slot order.  Objects are destroyed only through the
// shared pointer that knows their concrete type.
class IProductConfig
{
public:
    virtual std::string GetCompanyName() const = 0;             // 0
    virtual std::string GetProductName() const = 0;             // 1
    virtual std::string GetProductAlias() const = 0;            // 2
    virtual std::string GetInstallFolderName() const = 0;       // 3
    virtual std::string GetDataFolderName() const = 0;          // 4
    virtual std::string GetStoreProductName() const = 0;        // 5
    virtual std::string GetClientId() const = 0;                // 6
    virtual std::string GetClientId64() const = 0;              // 7
    virtual std::string GetUninstallKeyName() const = 0;        // 8
    virtual std::string GetMainExeName() const = 0;             // 9
    virtual std::string GetMainExeName64() const = 0;           // 10
    virtual int GetArchType() const = 0;                        // 11
    virtual int GetOsMask() const = 0;                          // 12
    virtual std::string GetProcessesToStop() const = 0;         // 13
    virtual std::string GetProductFiles() const = 0;            // 14
    virtual std::string GetProductKey() const = 0;              // 15
    virtual std::string GetCompanyDomain() const = 0;           // 16
    virtual std::string GetStatsUrl() const = 0;                // 17
    virtual std::string GetWebSiteHost() const = 0;             // 18
    virtual std::string GetPlanUrl() const = 0;                 // 19
    virtual std::string GetLicenseUrl() const = 0;              // 20
    virtual std::string GetShortcutComment() const = 0;         // 21
    virtual std::string GetPublisher() const = 0;               // 22
    virtual std::string GetLegacyProductName() const = 0;       // 23
    virtual std::string GetThankYouUrlAlt() const = 0;          // 24
    virtual std::string GetThankYouUrl64Alt() const = 0;        // 25
    virtual std::string GetOldVersionUrlAlt() const = 0;        // 26
    virtual std::string GetOldVersionUrl64Alt() const = 0;      // 27
    virtual std::string GetThankYouUrl() const = 0;             // 28
    virtual std::string GetThankYouUrl64() const = 0;           // 29
    virtual std::string GetSilentOldVersionUrl() const = 0;     // 30
    virtual std::string GetSilentOldVersionUrl64() const = 0;   // 31
    virtual std::string GetOldVersionUrl() const = 0;           // 32
    virtual std::string GetOldVersionUrl64() const = 0;         // 33
    virtual std::string GetUninstallFeedbackUrl() const = 0;    // 34
    virtual bool UseLargeUninstallWindow() const = 0;           // 35
    virtual std::vector<UninstallReason> GetUninstallReasons() const = 0;   // 36
    virtual std::vector<RecommendedApp> GetRecommendedApps() const = 0;     // 37
    virtual SkinColors GetSkinColors() const = 0;               // 38
    virtual SecondaryColors GetSecondaryColors() const = 0;     // 39
    virtual int GetReservedValue() const = 0;                   // 40
    virtual int GetFeatureFlags() const = 0;                    // 41
    virtual int GetOptionFlags() const = 0;                     // 42
    virtual bool WritesUninstaller() const = 0;                 // 43
    virtual bool CreatesShortcuts() const = 0;                  // 44

protected:
    ~IProductConfig() = default;
};

// Values shared by every product, and the default statistics address.
class ProductConfigBase : public IProductConfig
{
public:
    std::string GetStoreProductName() const override;
    std::string GetUninstallKeyName() const override;
    std::string GetLegacyProductName() const override;
    std::string GetOldVersionUrlAlt() const override;
    std::string GetOldVersionUrl64Alt() const override;
    std::string GetOldVersionUrl() const override;
    std::string GetOldVersionUrl64() const override;
    std::string GetUninstallFeedbackUrl() const override;
    bool UseLargeUninstallWindow() const override;
    std::vector<UninstallReason> GetUninstallReasons() const override;
    SkinColors GetSkinColors() const override;
    SecondaryColors GetSecondaryColors() const override;
    int GetReservedValue() const override;
    int GetFeatureFlags() const override;
    int GetOptionFlags() const override;
    bool WritesUninstaller() const override;
    bool CreatesShortcuts() const override;
    // 45: the statistics endpoint on the maker's own domain.
    virtual std::string GetDefaultStatsUrl() const;

protected:
    ~ProductConfigBase() = default;
};

// The product family's company-wide values.
class OrvoProductConfig : public ProductConfigBase
{
public:
    std::string GetCompanyName() const override;
    std::string GetCompanyDomain() const override;
    std::string GetStatsUrl() const override;
    std::string GetWebSiteHost() const override;
    std::string GetPublisher() const override;
    std::string GetUninstallFeedbackUrl() const override;

    // The statistics endpoint for a system of this default language:
    // regional hosts for Japanese and German systems.
    std::string GetStatsUrlForLanguage(LANGID langId) const;

protected:
    ~OrvoProductConfig() = default;
};

// The configuration of this setup: the add-on that installs into the main
// product's folder.
class RillvaneDazadProductConfig : public OrvoProductConfig
{
public:
    virtual ~RillvaneDazadProductConfig() = default;

    std::string GetProductName() const override;
    std::string GetProductAlias() const override;
    std::string GetInstallFolderName() const override;
    std::string GetDataFolderName() const override;
    std::string GetClientId() const override;
    std::string GetClientId64() const override;
    std::string GetUninstallKeyName() const override;
    std::string GetMainExeName() const override;
    std::string GetMainExeName64() const override;
    int GetArchType() const override;
    int GetOsMask() const override;
    std::string GetProcessesToStop() const override;
    std::string GetProductFiles() const override;
    std::string GetProductKey() const override;
    std::string GetPlanUrl() const override;
    std::string GetLicenseUrl() const override;
    std::string GetShortcutComment() const override;
    std::string GetThankYouUrlAlt() const override;
    std::string GetThankYouUrl64Alt() const override;
    std::string GetThankYouUrl() const override;
    std::string GetThankYouUrl64() const override;
    std::string GetSilentOldVersionUrl() const override;
    std::string GetSilentOldVersionUrl64() const override;
    std::string GetUninstallFeedbackUrl() const override;
    std::vector<RecommendedApp> GetRecommendedApps() const override;
    SecondaryColors GetSecondaryColors() const override;
    int GetFeatureFlags() const override;
    int GetOptionFlags() const override;
    bool WritesUninstaller() const override;
    bool CreatesShortcuts() const override;
};

// The process-wide configuration, created on first use.  The first call
// happens on the first thread during start-up, before other threads exist.
boost::shared_ptr<IProductConfig>& GetProductConfig();

// One accessor per operation.  Narrow text is in the ANSI code page; the
// wide forms are its conversion.
std::string GetCompanyName();
std::string GetProductName();
std::string GetInstallFolderName();
std::string GetStoreProductName();
std::string GetUninstallKeyName();
std::string GetMainExeName();
std::string GetMainExeName64();
std::string GetProductKey();
std::string GetCompanyDomain();
std::string GetStatsUrl();
std::string GetPlanUrl();
std::string GetLicenseUrl();
std::string GetShortcutComment();
std::string GetPublisher();
std::string GetLegacyProductName();
std::string GetSilentOldVersionUrl();
std::string GetSilentOldVersionUrl64();
std::string GetUninstallFeedbackUrl();
bool UseLargeUninstallWindow();
std::vector<UninstallReason> GetUninstallReasons();
std::vector<RecommendedApp> GetRecommendedApps();
SkinColors GetSkinColors();
SecondaryColors GetSecondaryColors();
int GetFeatureFlags();
int GetOptionFlags();
bool WritesUninstaller();
bool CreatesShortcuts();

std::wstring GetCompanyNameW();
std::wstring GetProductNameW();
std::wstring GetInstallFolderNameW();
std::wstring GetStoreProductNameW();
std::wstring GetMainExeNameW();
std::wstring GetMainExeName64W();
std::wstring GetWebSiteHostW();

// Pick one of two operations.  The system always passes false for bAlt.
std::string GetClientId(bool bX64);
std::string GetThankYouUrl(bool bAlt);
std::string GetThankYouUrl64(bool bAlt);
std::string GetOldVersionUrl(bool bAlt);
std::string GetOldVersionUrl64(bool bAlt);

// "<company>\<data folder>", or the data folder alone without a company.
std::string GetCompanyProductFolder();
std::wstring GetCompanyProductFolderW();

// 2 for a 64-bit product (uninstall names carry " (x64)"), 1 for a 32-bit
// one, else 0.
int GetArchMode();
// Windows versions the product accepts: 0x01 older than Vista, 0x02 Vista,
// 0x04 Windows 7, 0x08 Windows 8, 0x10 Windows 8.1, 0x20 Windows 10,
// 0x40 Windows 11; 255 accepts everything.
int GetSupportedOsMask();
// The comma lists of the configuration, items trimmed.
std::vector<std::wstring> GetProcessesToStop();
std::vector<std::wstring> GetProductFiles();
// Seconds the install and uninstall steps wait for the product's executable.
int GetProductExeTimeout();
