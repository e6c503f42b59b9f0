#pragma once
// Windows version, processor architecture and restart.

#include <windows.h>

#include <string>

// Major, minor and build number (as reported, high flag bits included) from
// RtlGetNtVersionNumbers, or GetVersionExW when that gives no major version.
void GetWindowsVersion(DWORD& dwMajor, DWORD& dwMinor, DWORD& dwBuild);

// The statistics name of a version: "win11" for build (low 16 bits) 22000 and
// later, "win10", "win8.1", "win8", "win7", "vista", "unknown" for another
// 6.x, and "xp" for anything older.
const char* WindowsVersionName(DWORD dwMajor, DWORD dwMinor, DWORD dwBuild);
// WindowsVersionName of the running system.
std::string GetWindowsVersionName();

// True for Windows 7 (6.1) and later; logs the version it found.
bool IsWin7OrLater();
// True when GetVersionExW reports major version 6 or later.
bool IsVistaOrLater();

// GetNativeSystemInfo; does nothing for a null pointer.
void GetNativeSystemInfoSafe(SYSTEM_INFO* pInfo);
// True when the native processor architecture is AMD64 or IA64.
bool Is64BitWindows();

// Enables SeShutdownPrivilege on the process token; false when it is not held.
bool EnableShutdownPrivilege();
// Restarts Windows (forced).
void RebootSystem();
