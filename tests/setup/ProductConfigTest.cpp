#include "setup/ProductConfig.h"

#include <gtest/gtest.h>


namespace {

// Swaps a configuration of the test's own into the process-wide pointer and
// puts the real one back afterwards.
class ProductConfigSwap : public ::testing::Test
{
protected:
    void SetUp() override { m_pSaved = GetProductConfig(); }
    void TearDown() override { GetProductConfig() = m_pSaved; }

    template <class T> void Use() { GetProductConfig().reset(new T); }

private:
    boost::shared_ptr<IProductConfig> m_pSaved;
};

struct NoCompanyConfig : RillvaneDazadProductConfig
{
    std::string GetCompanyName() const override { return ""; }
};

struct ListsConfig : RillvaneDazadProductConfig
{
    std::string GetProcessesToStop() const override { return " a.exe, ,b.exe,"; }
    std::string GetProductFiles() const override { return "x.dll,,\ty.dll "; }
};

struct ArchOsConfig : RillvaneDazadProductConfig
{
    ArchOsConfig(int nArch, int nOs) : m_nArch(nArch), m_nOs(nOs) {}
    int GetArchType() const override { return m_nArch; }
    int GetOsMask() const override { return m_nOs; }
    int m_nArch, m_nOs;
};

bool EndsWith(const std::string& strText, const std::string& strTail)
{
    return strText.size() >= strTail.size() &&
           strText.compare(strText.size() - strTail.size(), strTail.size(), strTail) == 0;
}

} // namespace

TEST(ProductConfig, NamesFoldersAndSwitchesOfThisProduct)
{
    EXPECT_EQ(GetCompanyName(), "Tarnix");
    EXPECT_EQ(GetProductName(), "Rillvane Dazad");
    EXPECT_EQ(GetInstallFolderName(), "Rillvane");
    EXPECT_EQ(GetStoreProductName(), "Rillvane Dazad");
    EXPECT_EQ(GetProductConfig()->GetProductAlias(), "Rillvane Dazad");
    EXPECT_EQ(GetProductConfig()->GetDataFolderName(), "Rillvane");
    EXPECT_EQ(GetProductKey(), "rillvane_dazad");
    EXPECT_EQ(GetPublisher(), "Tarnix Software Inc.");
    EXPECT_EQ(GetCompanyProductFolder(), "Tarnix\\Rillvane");
    EXPECT_EQ(GetCompanyProductFolderW(), L"Tarnix\\Rillvane");
    EXPECT_EQ(GetCompanyNameW(), L"Tarnix");
    EXPECT_EQ(GetProductNameW(), L"Rillvane Dazad");
    EXPECT_EQ(GetInstallFolderNameW(), L"Rillvane");
    EXPECT_EQ(GetStoreProductNameW(), L"Rillvane Dazad");

    // The add-on has no executable, uninstaller, shortcuts, lists or pages
    // of its own.
    for (const std::string& s : {GetUninstallKeyName(), GetMainExeName(), GetMainExeName64(),
                                 GetClientId(false), GetClientId(true), GetPlanUrl(), GetLicenseUrl(),
                                 GetShortcutComment(), GetLegacyProductName(), GetThankYouUrl(false),
                                 GetThankYouUrl64(false), GetOldVersionUrl(false), GetOldVersionUrl64(false),
                                 GetSilentOldVersionUrl(), GetSilentOldVersionUrl64(),
                                 GetUninstallFeedbackUrl()})
        EXPECT_EQ(s, "");
    EXPECT_EQ(GetMainExeNameW(), L"");
    EXPECT_EQ(GetMainExeName64W(), L"");
    EXPECT_FALSE(WritesUninstaller());
    EXPECT_FALSE(CreatesShortcuts());
    EXPECT_FALSE(UseLargeUninstallWindow());
    EXPECT_TRUE(GetUninstallReasons().empty());
    EXPECT_TRUE(GetRecommendedApps().empty());
    EXPECT_TRUE(GetProcessesToStop().empty());
    EXPECT_TRUE(GetProductFiles().empty());
    EXPECT_EQ(GetArchMode(), 1);
    EXPECT_EQ(GetSupportedOsMask(), 0x60);   // Windows 10 and 11
    EXPECT_EQ(GetProductExeTimeout(), 180);
    EXPECT_EQ(GetProductConfig()->GetReservedValue(), 0);
}

TEST(ProductConfig, FlagsAndColours)
{
    // What these flags make of the pages (no version label, the Custom box
    // hidden, the licence box ticked) is tested where the pages are made
    // (SetupDlgPagesTest, SetupDlgOptionsTest).
    EXPECT_EQ(GetFeatureFlags(), 0xFF9D);
    EXPECT_EQ(GetOptionFlags(), 0xFFFE);

    const SkinColors skin = {0x048FF1, 0xFFFFFF, 0xFFFFFF, 0xD7D7D7, 0x048FF1, 0x048FF1,
                             0x048FF1, 0x048FF1, 0xC7EDFF, 0x048FF1, 0x048FF1, 0xD700D7};
    EXPECT_EQ(GetSkinColors(), skin);
    const SecondaryColors secondary = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x373737};
    EXPECT_EQ(GetSecondaryColors(), secondary);
}

TEST(ProductConfig, FamilyValuesThatTheProductOverrides)
{
    // The family's and the base's own values, which the product replaces.
    RillvaneDazadProductConfig product;
    const OrvoProductConfig& orvo = product;
    EXPECT_EQ(orvo.OrvoProductConfig::GetUninstallFeedbackUrl(), "https://www.tarnix.example/uninstall-software.htm");
    EXPECT_EQ(orvo.ProductConfigBase::GetSecondaryColors(),
              (SecondaryColors{0xE58C19, 0xBFBFBF, 0x373737, 0x373737}));
    EXPECT_EQ(orvo.ProductConfigBase::GetFeatureFlags(), 0xFFFD);
    EXPECT_EQ(orvo.ProductConfigBase::GetOptionFlags(), 0xFFFF);
    EXPECT_TRUE(orvo.ProductConfigBase::WritesUninstaller());
    EXPECT_TRUE(orvo.ProductConfigBase::CreatesShortcuts());
}

TEST(ProductConfig, StatisticsAddressFollowsTheSystemLanguage)
{
    RillvaneDazadProductConfig config;
    struct Case { LANGID lang; const char* url; };
    const Case cases[] = {
        {MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), "https://stats-jp.tarnix.example/api/common_json_post/"},
        {MAKELANGID(LANG_JAPANESE, SUBLANG_NEUTRAL), "https://stats-jp.tarnix.example/api/common_json_post/"},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "https://stats-de.tarnix.example/api/common_json_post/"},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_SWISS), "https://stats-de.tarnix.example/api/common_json_post/"},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_AUSTRIAN), "https://stats-de.tarnix.example/api/common_json_post/"},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "https://stats.tarnix.example/api/common_json_post/"},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), "https://stats.tarnix.example/api/common_json_post/"},
        {MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), "https://stats.tarnix.example/api/common_json_post/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config.GetStatsUrlForLanguage(c.lang), c.url) << std::hex << c.lang;
    EXPECT_EQ(config.GetDefaultStatsUrl(), "https://stats.tarnix.example/api/common_json_post/");
    EXPECT_EQ(GetStatsUrl(), config.GetStatsUrlForLanguage(GetSystemDefaultLangID()));
}

TEST(ProductConfig, EveryAddressOfTheMakerIsUnderTheReservedDomain)
{
    EXPECT_EQ(GetCompanyDomain(), "tarnix.example");
    RillvaneDazadProductConfig config;
    for (LANGID lang : {LANGID(0x0411), LANGID(0x0407), LANGID(0x0409)})
    {
        const std::string strUrl = config.GetStatsUrlForLanguage(lang);
        const std::string strHost = strUrl.substr(8, strUrl.find('/', 8) - 8);
        EXPECT_EQ(strUrl.compare(0, 8, "https://"), 0) << strUrl;
        EXPECT_TRUE(EndsWith(strHost, ".tarnix.example")) << strUrl;
    }
    EXPECT_EQ(GetWebSiteHostW(), L"www.tarnix.example");
}

TEST(ProductConfig, OneInstanceMadeOnFirstUseAndAgainWhenEmptied)
{
    boost::shared_ptr<IProductConfig>& pConfig = GetProductConfig();
    IProductConfig* pFirst = pConfig.get();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(GetProductConfig().get(), pFirst);
    EXPECT_EQ(&GetProductConfig(), &pConfig);

    boost::shared_ptr<IProductConfig> pSaved = pConfig;
    pConfig.reset();
    EXPECT_NE(GetProductConfig().get(), nullptr);
    EXPECT_EQ(GetProductName(), "Rillvane Dazad");
    pConfig = pSaved;
}

TEST_F(ProductConfigSwap, CompanyFolderWithoutCompanyIsTheDataFolderAlone)
{
    Use<NoCompanyConfig>();
    EXPECT_EQ(GetCompanyProductFolder(), "Rillvane");
    EXPECT_EQ(GetCompanyProductFolderW(), L"Rillvane");
}

TEST_F(ProductConfigSwap, ListsKeepEmptyItemsTrimmedAndDropATrailingComma)
{
    Use<ListsConfig>();
    EXPECT_EQ(GetProcessesToStop(), (std::vector<std::wstring>{L"a.exe", L"", L"b.exe"}));
    EXPECT_EQ(GetProductFiles(), (std::vector<std::wstring>{L"x.dll", L"", L"y.dll"}));
}

TEST_F(ProductConfigSwap, ArchModeAndSupportedWindowsMask)
{
    struct Case { int archType; int osMask; int arch; int os; };
    const Case cases[] = {
        {17, 255, 2, 255},
        {16, 0xE0, 1, 0x60},
        {0, 0x1FF, 0, 0x7F},
        {18, 0x80, 0, 0},
        {16, 0x7F, 1, 0x7F},
    };
    for (const Case& c : cases)
    {
        GetProductConfig().reset(new ArchOsConfig(c.archType, c.osMask));
        EXPECT_EQ(GetArchMode(), c.arch);
        EXPECT_EQ(GetSupportedOsMask(), c.os);
    }
}
