#include "foundation/WinVersion.h"

#include "foundation/Log.h"
#include "foundation/libhelmkit/HelmSystemLibrary.h"

#include <lm.h>

namespace {

typedef void(WINAPI* RtlGetNtVersionNumbersFn)(DWORD*, DWORD*, DWORD*);

// The version the kernel reports, without the compatibility shims that
// GetVersionExW applies to programs without a manifest entry.
bool GetNtVersionNumbers(DWORD& dwMajor, DWORD& dwMinor, DWORD& dwBuild)
{
    HMODULE hNtdll = libhelmkit::LoadSystemLibrary(L"ntdll.dll");
    if (!hNtdll)
        return false;
    bool bOk = false;
    auto pfn = reinterpret_cast<RtlGetNtVersionNumbersFn>(
        reinterpret_cast<void*>(GetProcAddress(hNtdll, "RtlGetNtVersionNumbers")));
    if (pfn) {
        DWORD major = 0, minor = 0, build = 0;
        pfn(&major, &minor, &build);
        if (major != 0) {
            dwMajor = major;
            dwMinor = minor;
            dwBuild = build;
            bOk = true;
        }
    }
    FreeLibrary(hNtdll);
    return bOk;
}

bool GetVersionExInfo(OSVERSIONINFOEXW& info)
{
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)))
        return true;
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)) != FALSE;
#pragma GCC diagnostic pop
}

bool GetWorkstationVersion(DWORD& dwMajor, DWORD& dwMinor)
{
    WKSTA_INFO_100* pInfo = nullptr;
    if (NetWkstaGetInfo(nullptr, 100, reinterpret_cast<BYTE**>(&pInfo)) != NERR_Success || !pInfo) {
        if (pInfo)
            NetApiBufferFree(pInfo);
        return false;
    }
    dwMajor = pInfo->wki100_ver_major;
    dwMinor = pInfo->wki100_ver_minor;
    NetApiBufferFree(pInfo);
    return true;
}

}  // namespace

void GetWindowsVersion(DWORD& dwMajor, DWORD& dwMinor, DWORD& dwBuild)
{
    if (GetNtVersionNumbers(dwMajor, dwMinor, dwBuild))
        return;
    OSVERSIONINFOEXW info;
    if (GetVersionExInfo(info)) {
        dwMajor = info.dwMajorVersion;
        dwMinor = info.dwMinorVersion;
        dwBuild = info.dwBuildNumber;
    }
}

const char* WindowsVersionName(DWORD dwMajor, DWORD dwMinor, DWORD dwBuild)
{
    if ((dwBuild & 0xFFFF) >= 22000)
        return "win11";
    if (dwMajor >= 10)
        return "win10";
    if (dwMajor == 6) {
        switch (dwMinor) {
        case 3: return "win8.1";
        case 2: return "win8";
        case 1: return "win7";
        case 0: return "vista";
        default: return "unknown";
        }
    }
    return "xp";
}

std::string GetWindowsVersionName()
{
    DWORD major = 0, minor = 0, build = 0;
    GetWindowsVersion(major, minor, build);
    return WindowsVersionName(major, minor, build);
}

bool IsWin7OrLater()
{
    DWORD major = 0, minor = 0, build = 0;
    if (GetWorkstationVersion(major, minor) || GetNtVersionNumbers(major, minor, build)) {
        LogPrintf("Window Version : %d,%d", static_cast<int>(major), static_cast<int>(minor));
    } else {
        OSVERSIONINFOEXW info;
        if (GetVersionExInfo(info)) {
            major = info.dwMajorVersion;
            minor = info.dwMinorVersion;
        }
    }
    return major > 6 || (major == 6 && minor != 0);
}

bool IsVistaOrLater()
{
    OSVERSIONINFOEXW info;
    if (!GetVersionExInfo(info))
        return false;
    return info.dwMajorVersion >= 6;
}

void GetNativeSystemInfoSafe(SYSTEM_INFO* pInfo)
{
    if (pInfo)
        GetNativeSystemInfo(pInfo);
}

bool Is64BitWindows()
{
    SYSTEM_INFO info = {};
    GetNativeSystemInfoSafe(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

bool EnableShutdownPrivilege()
{
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &hToken))
        return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool bOk = LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid) &&
               AdjustTokenPrivileges(hToken, FALSE, &privileges, 0, nullptr, nullptr) &&
               GetLastError() == ERROR_SUCCESS;  // ERROR_NOT_ALL_ASSIGNED when not held
    CloseHandle(hToken);
    return bOk;
}

void RebootSystem()
{
    LogPrintf("Do Restart ...");
    if (!EnableShutdownPrivilege())
        LogPrintf("Get privilege fail !");
    ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0);
}
