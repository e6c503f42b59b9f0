#include "foundation/libhelmkit/HelmWinVersion.h"

#include <cstdio>
#include <cstring>

namespace libhelmkit {

namespace {

// The caches: filled on first use, never cleared. Concurrent first calls
// compute the same values, so they need no lock.
struct VersionCache {
    bool bNtComputed = false;
    bool bNt = false;
    bool bVersion6Computed = false;
    bool bVersion6 = false;
    int nOsCode = OsUnknown;
    char szOsName[kOsNameSize] = {};
};

VersionCache& Cache()
{
    static VersionCache cache;
    return cache;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool ReadBasicVersion(OSVERSIONINFOA& info)
{
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExA(&info) != FALSE;
}

bool ReadVersion(OSVERSIONINFOEXA& info)
{
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)))
        return true;
    return ReadBasicVersion(*reinterpret_cast<OSVERSIONINFOA*>(&info));
}
#pragma GCC diagnostic pop

void FillBasicFacts(VersionCache& cache)
{
    OSVERSIONINFOA info;
    if (!ReadBasicVersion(info))
        return;
    cache.bNt = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    cache.bVersion6 = info.dwMajorVersion == 6;
    cache.bNtComputed = cache.bVersion6Computed = true;
}

void Append(char* pszName, const char* pszText)
{
    const size_t nUsed = std::strlen(pszName);
    std::snprintf(pszName + nUsed, kOsNameSize - nUsed, "%s", pszText);
}

int NameNineX(const OsVersionFacts& facts, char* pszName)
{
    const char cEdition = facts.szServicePack[0] ? facts.szServicePack[1] : '\0';
    if (facts.dwMajor == 4 && facts.dwMinor == 0)
    {
        Append(pszName, "Windows 95");
        if (cEdition == 'B' || cEdition == 'C')
        {
            Append(pszName, " OSR2");
            return OsWin95Osr2;
        }
        return OsWin95;
    }
    if (facts.dwMajor == 4 && facts.dwMinor == 10)
    {
        Append(pszName, "Windows 98");
        if (cEdition == 'A')
        {
            Append(pszName, " SE");
            return OsWin98Se;
        }
        return OsWin98;
    }
    if (facts.dwMajor == 4 && facts.dwMinor == 90)
    {
        Append(pszName, "Windows ME");
        return OsWinMe;
    }
    return OsUnknown;
}

int NameVersion5(const OsVersionFacts& facts, char* pszName)
{
    if (facts.dwMinor == 0)
    {
        Append(pszName, "Windows 2000");
        return OsWin2000;
    }
    if (facts.dwMinor == 1)
    {
        Append(pszName, "Windows XP");
        return OsWinXp;
    }
    if (facts.dwMinor >= 3)
    {
        Append(pszName, "Windows XP 64-Bit");
        return OsWinXp64;
    }
    if (facts.nProductType == VER_NT_WORKSTATION && facts.wArchitecture == PROCESSOR_ARCHITECTURE_AMD64)
    {
        Append(pszName, "Windows XP 64-Bit Edition");
        return OsWinXp64;
    }
    if (facts.bServerR2)
    {
        Append(pszName, "Windows Server 2003 R2");
        return OsServer2003R2;
    }
    Append(pszName, "Windows Server 2003");
    return OsServer2003;
}

// 6.2 and every later version, 10.0 included: systems that report
// themselves as 6.2 to programs without a manifest, so the kernel's own
// numbers decide.
int NameVersion62AndLater(const OsVersionFacts& facts, char* pszName)
{
    DWORD dwMajor = facts.dwMajor;
    DWORD dwMinor = facts.dwMinor;
    DWORD dwBuild = 0;
    if (facts.bHaveTrueVersion)
    {
        dwMajor = facts.dwTrueMajor;
        dwMinor = facts.dwTrueMinor;
        dwBuild = facts.dwTrueBuild;
    }
    else if (dwMajor < 10)
    {
        const bool bServer = facts.nProductType != VER_NT_WORKSTATION;
        Append(pszName, bServer ? "Windows Server 2012" : "Windows 8");
        return bServer ? OsServer2012 : OsWin8;
    }
    int nCode = OsWin8;
    if (dwMajor >= 10)
        nCode = (dwBuild & 0xFFFF) >= 22000 ? OsWin11 : OsWin10;
    else if (dwMinor >= 3)
        nCode = OsWin81;
    static const struct {
        int nCode;
        const char* pszName;
    } kNames[] = {{OsWin8, "Windows 8"}, {OsWin81, "Windows 8.1"}, {OsWin10, "Windows 10"}, {OsWin11, "Windows 11"}};
    for (const auto& entry : kNames)
    {
        if (entry.nCode == nCode)
            Append(pszName, entry.pszName);
    }
    if (facts.bHaveTrueVersion)
    {
        char szBuild[32];
        std::snprintf(szBuild, sizeof(szBuild), " Build %lu", static_cast<unsigned long>(dwBuild & 0xFFFF));
        Append(pszName, szBuild);
    }
    return nCode;
}

int NameNt(const OsVersionFacts& facts, char* pszName)
{
    const bool b64 = facts.wArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                     facts.wArchitecture == PROCESSOR_ARCHITECTURE_IA64;
    Append(pszName, b64 ? "64bit System " : "32bit System ");
    const bool bWorkstation = facts.nProductType == VER_NT_WORKSTATION;
    if (facts.dwMajor > 6 || (facts.dwMajor == 6 && facts.dwMinor >= 2))
        return NameVersion62AndLater(facts, pszName);
    if (facts.dwMajor == 6 && facts.dwMinor == 1)
    {
        Append(pszName, bWorkstation ? "Windows 7" : "Windows Server 2008 R2");
        return bWorkstation ? OsWin7 : OsServer2008R2;
    }
    if (facts.dwMajor == 6)
    {
        Append(pszName, bWorkstation ? "Windows Vista" : "Windows Server 2008");
        return bWorkstation ? OsVista : OsServer2008;
    }
    if (facts.dwMajor == 5)
        return NameVersion5(facts, pszName);
    Append(pszName, "Windows NT");
    return OsWinNt;
}

using RtlGetNtVersionNumbersFn = void(WINAPI*)(DWORD*, DWORD*, DWORD*);

void ReadTrueVersion(OsVersionFacts& facts)
{
    // ntdll is in every process; it is looked up, never loaded from a path.
    HMODULE hNtdll = GetModuleHandleW(L"ntdll.dll");
    auto pfn = hNtdll ? reinterpret_cast<RtlGetNtVersionNumbersFn>(
                            reinterpret_cast<void*>(GetProcAddress(hNtdll, "RtlGetNtVersionNumbers")))
                      : nullptr;
    if (!pfn)
        return;
    pfn(&facts.dwTrueMajor, &facts.dwTrueMinor, &facts.dwTrueBuild);
    facts.dwTrueBuild &= 0xFFFF;
    facts.bHaveTrueVersion = true;
}

}  // namespace

bool IsWindowsNT()
{
    VersionCache& cache = Cache();
    if (!cache.bNtComputed)
        FillBasicFacts(cache);
    return cache.bNt;
}

bool IsNtVersion6()
{
    VersionCache& cache = Cache();
    if (!cache.bVersion6Computed)
        FillBasicFacts(cache);
    return cache.bVersion6;
}

bool IsWow64()
{
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto pfn = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    BOOL bWow64 = FALSE;
    return pfn && pfn(GetCurrentProcess(), &bWow64) && bWow64;
}

int NameWindowsVersion(const OsVersionFacts& facts, char* pszName)
{
    pszName[0] = '\0';
    if (facts.dwPlatformId == VER_PLATFORM_WIN32s)
    {
        Append(pszName, "Win32s");
        return OsWin32s;
    }
    if (facts.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return NameNineX(facts, pszName);
    return NameNt(facts, pszName);
}

int GetOSName(char* pszOut, size_t nSize)
{
    VersionCache& cache = Cache();
    if (cache.nOsCode == OsUnknown)
    {
        OSVERSIONINFOEXA info;
        if (ReadVersion(info))
        {
            OsVersionFacts facts = {};
            facts.dwPlatformId = info.dwPlatformId;
            facts.dwMajor = info.dwMajorVersion;
            facts.dwMinor = info.dwMinorVersion;
            std::memcpy(facts.szServicePack, info.szCSDVersion, sizeof(facts.szServicePack));
            facts.nProductType = info.dwOSVersionInfoSize == sizeof(info) ? info.wProductType : 0;
            SYSTEM_INFO system = {};
            GetNativeSystemInfo(&system);
            facts.wArchitecture = system.wProcessorArchitecture;
            facts.bServerR2 = GetSystemMetrics(SM_SERVERR2) != 0;
            if (facts.dwPlatformId == VER_PLATFORM_WIN32_NT)
                ReadTrueVersion(facts);
            char szName[kOsNameSize];
            int nCode = NameWindowsVersion(facts, szName);
            std::memcpy(cache.szOsName, szName, sizeof(szName));
            cache.nOsCode = nCode;
        }
    }
    if (pszOut && nSize > 0)
        std::snprintf(pszOut, nSize, "%s", cache.szOsName);
    return cache.nOsCode;
}

}  // namespace libhelmkit
