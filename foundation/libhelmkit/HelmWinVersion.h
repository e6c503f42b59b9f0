#pragma once
// The Windows version: family tests, the 32/64-bit test and the name of the
// system with its code.

#include <windows.h>

#include <cstddef>

namespace libhelmkit {

// Codes of GetOSName.
enum OsCode : int {
    OsUnknown = 0,
    OsWin32s = 1,
    OsWin95 = 2,
    OsWin95Osr2 = 3,
    OsWin98 = 4,
    OsWin98Se = 5,
    OsWinMe = 6,
    OsWinNt = 7,
    OsWin2000 = 8,
    OsWinXp = 9,
    OsWinXp64 = 10,
    OsServer2003 = 11,
    OsServer2003R2 = 12,
    OsVista = 13,
    OsServer2008 = 14,
    OsServer2008R2 = 15,
    OsWin7 = 16,
    OsServer2012 = 17,
    OsWin8 = 18,
    OsWin81 = 20,
    OsWin10 = 22,
    OsWin11 = 23,
};

constexpr size_t kOsNameSize = 260;

// What the name of the system is made from.
struct OsVersionFacts {
    DWORD dwPlatformId;   // VER_PLATFORM_WIN32s, _WIN32_WINDOWS or _WIN32_NT
    DWORD dwMajor;        // as GetVersionEx reports it
    DWORD dwMinor;
    char szServicePack[128];
    BYTE nProductType;    // VER_NT_WORKSTATION or a server type; 0 unknown
    WORD wArchitecture;   // of GetNativeSystemInfo
    bool bServerR2;       // GetSystemMetrics(SM_SERVERR2)
    bool bHaveTrueVersion;  // RtlGetNtVersionNumbers could be called
    DWORD dwTrueMajor;
    DWORD dwTrueMinor;
    DWORD dwTrueBuild;    // its low 16 bits
};

// The reported platform is the NT family. Computed once per process.
bool IsWindowsNT();
// The reported major version is 6. Computed once per process.
bool IsNtVersion6();
// The 32-bit process runs on a 64-bit system.
bool IsWow64();

// The code of the running system and its name ("64bit System Windows 10
// Build 19045"), computed once per process; the buffer (null allowed) gets
// at most nSize - 1 characters.
int GetOSName(char* pszOut, size_t nSize = kOsNameSize);
// The code and name (kOsNameSize bytes) for the given facts.
int NameWindowsVersion(const OsVersionFacts& facts, char* pszName);

}  // namespace libhelmkit
