#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HelmkitFileTestSupport.h"
#include "foundation/libhelmkit/HelmClipboard.h"
#include "foundation/libhelmkit/HelmCudaProbe.h"
#include "foundation/libhelmkit/HelmPrivileges.h"
#include "foundation/libhelmkit/HelmProxySetting.h"
#include "foundation/libhelmkit/HelmRegKey.h"
#include "foundation/libhelmkit/HelmScreenSaver.h"
#include "foundation/libhelmkit/HelmSystemLibrary.h"
#include "foundation/libhelmkit/HelmVideoControllers.h"
#include "foundation/libhelmkit/HelmWinVersion.h"
#include "foundation/libhelmkit/HelmWindowOps.h"

using namespace libhelmkit;
using namespace helmkit_test;

namespace {

OsVersionFacts NtFacts(DWORD dwMajor, DWORD dwMinor, BYTE nProductType = VER_NT_WORKSTATION)
{
    OsVersionFacts facts = {};
    facts.dwPlatformId = VER_PLATFORM_WIN32_NT;
    facts.dwMajor = dwMajor;
    facts.dwMinor = dwMinor;
    facts.nProductType = nProductType;
    facts.wArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    return facts;
}

OsVersionFacts WithTrueVersion(OsVersionFacts facts, DWORD dwMajor, DWORD dwMinor, DWORD dwBuild)
{
    facts.bHaveTrueVersion = true;
    facts.dwTrueMajor = dwMajor;
    facts.dwTrueMinor = dwMinor;
    facts.dwTrueBuild = dwBuild;
    return facts;
}

OsVersionFacts NineXFacts(DWORD dwMinor, const char* pszServicePack)
{
    OsVersionFacts facts = {};
    facts.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    facts.dwMajor = 4;
    facts.dwMinor = dwMinor;
    std::strcpy(facts.szServicePack, pszServicePack);
    return facts;
}

TEST(HelmkitSystemTest, WindowsNamesAndCodes)
{
    OsVersionFacts xp64 = NtFacts(5, 2);
    xp64.wArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    OsVersionFacts r2 = NtFacts(5, 2, VER_NT_SERVER);
    r2.bServerR2 = true;
    OsVersionFacts win10x64 = WithTrueVersion(NtFacts(6, 2), 10, 0, 19045);
    win10x64.wArchitecture = PROCESSOR_ARCHITECTURE_AMD64;

    struct {
        OsVersionFacts facts;
        int nCode;
        const char* pszName;
    } const kCases[] = {
        {NineXFacts(0, " A"), OsWin95, "Windows 95"},
        {NineXFacts(0, " C"), OsWin95Osr2, "Windows 95 OSR2"},
        {NineXFacts(10, ""), OsWin98, "Windows 98"},
        {NineXFacts(10, " A "), OsWin98Se, "Windows 98 SE"},
        {NineXFacts(90, ""), OsWinMe, "Windows ME"},
        {NtFacts(4, 0), OsWinNt, "32bit System Windows NT"},
        {NtFacts(5, 0), OsWin2000, "32bit System Windows 2000"},
        {NtFacts(5, 1), OsWinXp, "32bit System Windows XP"},
        {xp64, OsWinXp64, "64bit System Windows XP 64-Bit Edition"},
        {NtFacts(5, 2, VER_NT_SERVER), OsServer2003, "32bit System Windows Server 2003"},
        {r2, OsServer2003R2, "32bit System Windows Server 2003 R2"},
        {NtFacts(6, 0), OsVista, "32bit System Windows Vista"},
        {NtFacts(6, 0, VER_NT_SERVER), OsServer2008, "32bit System Windows Server 2008"},
        {NtFacts(6, 1), OsWin7, "32bit System Windows 7"},
        {NtFacts(6, 1, VER_NT_SERVER), OsServer2008R2, "32bit System Windows Server 2008 R2"},
        {NtFacts(6, 2), OsWin8, "32bit System Windows 8"},
        {NtFacts(6, 2, VER_NT_SERVER), OsServer2012, "32bit System Windows Server 2012"},
        {WithTrueVersion(NtFacts(6, 2), 6, 2, 9200), OsWin8, "32bit System Windows 8 Build 9200"},
        {WithTrueVersion(NtFacts(6, 2), 6, 3, 9600), OsWin81, "32bit System Windows 8.1 Build 9600"},
        {win10x64, OsWin10, "64bit System Windows 10 Build 19045"},
        {WithTrueVersion(NtFacts(6, 2), 10, 0, 22631), OsWin11, "32bit System Windows 11 Build 22631"},
        // A program whose manifest declares Windows 10 is told 10.0 itself.
        {WithTrueVersion(NtFacts(10, 0), 10, 0, 19045), OsWin10, "32bit System Windows 10 Build 19045"},
        {NtFacts(10, 0), OsWin10, "32bit System Windows 10"},
        {WithTrueVersion(NtFacts(10, 0), 10, 0, 26100), OsWin11, "32bit System Windows 11 Build 26100"},
    };
    for (const auto& c : kCases)
    {
        char szName[kOsNameSize];
        EXPECT_EQ(c.nCode, NameWindowsVersion(c.facts, szName)) << c.pszName;
        EXPECT_STREQ(c.pszName, szName);
    }
}

TEST(HelmkitSystemTest, NameOfTheRunningSystem)
{
    EXPECT_TRUE(IsWindowsNT());
    OSVERSIONINFOA reported = {};
    reported.dwOSVersionInfoSize = sizeof(reported);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(GetVersionExA(&reported));
#pragma GCC diagnostic pop
    EXPECT_EQ(reported.dwMajorVersion == 6, IsNtVersion6());
    char szName[kOsNameSize];
    const int nCode = GetOSName(szName, sizeof(szName));
    EXPECT_GE(nCode, OsWin10) << szName;  // the test prefix is a Windows 10 one
    const std::string strName = szName;
    EXPECT_NE(std::string::npos, strName.find("bit System Windows 1")) << strName;
    EXPECT_NE(std::string::npos, strName.find(" Build ")) << strName;

    char szAgain[kOsNameSize];
    EXPECT_EQ(nCode, GetOSName(szAgain, sizeof(szAgain)));
    EXPECT_EQ(strName, szAgain);
    char szShort[6];
    EXPECT_EQ(nCode, GetOSName(szShort, sizeof(szShort)));
    EXPECT_EQ(strName.substr(0, 5), szShort);
    EXPECT_EQ(nCode, GetOSName(nullptr, 0));

    // A 32-bit test program in a 64-bit prefix.
    EXPECT_TRUE(IsWow64());
    EXPECT_EQ(0u, strName.find("64bit System "));
}

bool PrivilegeEnabled(const char* pszName)
{
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return false;
    LUID luid = {};
    LookupPrivilegeValueA(nullptr, pszName, &luid);
    std::vector<BYTE> buffer(4096);
    DWORD cb = 0;
    bool bEnabled = false;
    if (GetTokenInformation(hToken, TokenPrivileges, buffer.data(), static_cast<DWORD>(buffer.size()), &cb))
    {
        auto* pPrivileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < pPrivileges->PrivilegeCount; ++i)
        {
            const LUID_AND_ATTRIBUTES& entry = pPrivileges->Privileges[i];
            if (entry.Luid.LowPart == luid.LowPart && entry.Luid.HighPart == luid.HighPart)
                bEnabled = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        }
    }
    CloseHandle(hToken);
    return bEnabled;
}

// Only the privilege paths: nothing here shuts down, restarts or suspends.
TEST(HelmkitSystemTest, Privileges)
{
    ASSERT_EQ(1, SetPrivilege(GetCurrentProcess(), "SeBackupPrivilege", true));
    EXPECT_TRUE(PrivilegeEnabled("SeBackupPrivilege"));
    ASSERT_EQ(1, SetPrivilege(GetCurrentProcess(), "SeBackupPrivilege", false));
    EXPECT_FALSE(PrivilegeEnabled("SeBackupPrivilege"));

    EXPECT_EQ(0, SetPrivilege(GetCurrentProcess(), "SeNoSuchPrivilege", true));
    EXPECT_EQ(0, SetPrivilege(GetCurrentProcess(), nullptr, true));
    EXPECT_EQ(0, SetPrivilege(nullptr, "SeShutdownPrivilege", true));

    EXPECT_TRUE(AcquireShutdownPrivilege());
    EXPECT_TRUE(PrivilegeEnabled("SeShutdownPrivilege"));
}

TEST(HelmkitSystemTest, TopmostAndSwitching)
{
    HWND hWnd = CreateWindowExW(0, L"STATIC", L"helmkit", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(nullptr, hWnd);
    EXPECT_TRUE(MakeWindowTopmost(hWnd));
    EXPECT_NE(0, GetWindowLongW(hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(SwitchToWindow(hWnd));
    DestroyWindow(hWnd);
    EXPECT_FALSE(MakeWindowTopmost(nullptr));
}

bool PutClipboardText(const char* pszText)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    bool bPut = true;
    if (pszText)
    {
        HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE, std::strlen(pszText) + 1);
        std::memcpy(GlobalLock(hData), pszText, std::strlen(pszText) + 1);
        GlobalUnlock(hData);
        bPut = SetClipboardData(CF_TEXT, hData) != nullptr;
    }
    CloseClipboard();
    return bPut;
}

TEST(HelmkitSystemTest, ClipboardText)
{
    ASSERT_TRUE(PutClipboardText("hello"));
    char szText[64] = "stale";
    EXPECT_EQ(1, GetClipboardText(szText, sizeof(szText)));
    EXPECT_STREQ("hello", szText);
    EXPECT_EQ(1, GetClipboardText(szText, 3));
    EXPECT_STREQ("he", szText);
    EXPECT_EQ(1, GetClipboardText(szText, 1));
    EXPECT_STREQ("", szText);
    EXPECT_EQ(0, GetClipboardText(szText, 0));

    ASSERT_TRUE(PutClipboardText(nullptr));
    EXPECT_EQ(0, GetClipboardText(szText, sizeof(szText)));
}

TEST(HelmkitSystemTest, ScreenSaverTimeout)
{
    int nBefore = -1;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &nBefore, 0));
    EXPECT_NE(0, SetScreenSaverTimeoutOff(true));
    int nNow = -1;
    SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &nNow, 0);
    EXPECT_EQ(0, nNow);
    EXPECT_NE(0, SetScreenSaverTimeoutOff(false));
    SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &nNow, 0);
    EXPECT_EQ(nBefore, nNow);

    EXPECT_FALSE(CloseScreenSaver());  // none runs on the test display
}

// The user's "ProxyServer" value, put back when the test ends.
class HelmkitProxyTest : public ::testing::Test {
protected:
    static constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

    HelmkitProxyTest()
    {
        m_key.Create(HKEY_CURRENT_USER, kKey);
        char szValue[256] = {};
        DWORD cb = sizeof(szValue);
        m_bHadValue = m_key.QueryString("ProxyServer", szValue, &cb) == ERROR_SUCCESS;
        m_strSaved = szValue;
    }
    ~HelmkitProxyTest() override
    {
        if (m_bHadValue)
            m_key.SetString("ProxyServer", m_strSaved.c_str());
        else
            m_key.DeleteValue("ProxyServer");
    }

    CMyRegKey m_key;
    bool m_bHadValue = false;
    std::string m_strSaved;
};

TEST_F(HelmkitProxyTest, HttpProxyOfTheUsersSetting)
{
    struct {
        const char* pszValue;
        const char* pszProxy;
    } const kCases[] = {
        {"http=web:8080;https=secure:443", "web:8080"},
        {"ftp=files:21;http=web:3128", "web:3128"},
        {"proxy:3128", "proxy:3128"},
        {"https=secure:443", "https=secure:443"},
    };
    for (const auto& c : kCases)
    {
        ASSERT_EQ(ERROR_SUCCESS, m_key.SetString("ProxyServer", c.pszValue));
        std::string strProxy = "stale";
        EXPECT_EQ(1, ReadHttpProxySetting(&strProxy));
        EXPECT_EQ(c.pszProxy, strProxy) << c.pszValue;
    }
    m_key.DeleteValue("ProxyServer");
    std::string strProxy = "stale";
    EXPECT_EQ(1, ReadHttpProxySetting(&strProxy));
    EXPECT_EQ("", strProxy);
    EXPECT_EQ(1, ReadHttpProxySetting());
}

// Wine's management service answers for the class with one controller.
TEST(HelmkitSystemTest, VideoControllers)
{
    VideoControllerList controllers = {{"stale", "stale"}};
    GetVideoControllers(controllers);
    ASSERT_FALSE(controllers.empty());
    for (const auto& controller : controllers)
    {
        EXPECT_NE("stale", controller.first);
        EXPECT_FALSE(controller.first.empty());
        EXPECT_FALSE(controller.second.empty());
    }

    // A thread that chose the single-threaded apartment gets the same list.
    VideoControllerList fromApartment;
    std::thread([&fromApartment] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        GetVideoControllers(fromApartment);
        CoUninitialize();
    }).join();
    EXPECT_EQ(controllers, fromApartment);
}

TEST(HelmkitSystemTest, CudaCapabilityWithoutTheDriver)
{
    // No machine of this project has a graphics accelerator or its driver.
    SystemLibrary driver(L"nvcuda.dll");
    if (driver.IsLoaded())
        GTEST_SKIP() << "a CUDA driver is installed";
    EXPECT_EQ(0, GetCudaComputeCapability());
}

TEST(HelmkitSystemTest, SystemLibrariesComeFromTheSystemFolderOnly)
{
    SystemLibrary version(L"version.dll");
    ASSERT_TRUE(version.IsLoaded());
    EXPECT_NE(nullptr, version.Proc<FARPROC>("GetFileVersionInfoA"));
    EXPECT_EQ(nullptr, version.Proc<FARPROC>("NoSuchExport"));

    // A copy of a system DLL beside the program, under a name the system
    // folder lacks, loads by its path but never through SystemLibrary.
    char szSystem[MAX_PATH], szExe[MAX_PATH];
    GetSystemDirectoryA(szSystem, MAX_PATH);
    GetModuleFileNameA(nullptr, szExe, MAX_PATH);
    std::string strPlanted = szExe;
    strPlanted = strPlanted.substr(0, strPlanted.find_last_of("\\/") + 1) + "helmkit_planted.dll";
    ASSERT_TRUE(CopyFileA((std::string(szSystem) + "\\version.dll").c_str(), strPlanted.c_str(), FALSE));
    HMODULE hByPath = LoadLibraryA(strPlanted.c_str());
    if (hByPath)
        FreeLibrary(hByPath);
    SystemLibrary planted(L"helmkit_planted.dll");
    EXPECT_FALSE(planted.IsLoaded());
    EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS), planted.LoadStatus());
    DeleteFileA(strPlanted.c_str());
    if (!hByPath)
        GTEST_SKIP() << "this system does not load renamed copies of its DLLs";
}

}  // namespace
