#pragma once
// Values of the product's uninstall entry under HKLM
// "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<entry>" and the
// RunOnce command. Each function opens a key of its own and folds the outcome
// into 1 (done) or 0 (failed). Lookups open their keys for reading only, so a
// look-up of a missing entry never leaves an empty key behind.

#include <windows.h>

#include <string>

// The uninstall root below HKLM, with its trailing backslash.
extern const char* const kUninstallRoot;

// Writes a REG_SZ (terminator stored), creating the entry when missing.
// 1 after the write, 0 when the key cannot be opened or the entry name is empty.
int SetUninstallString(const std::string& strEntry, const std::string& strName, const std::string& strText);
// Writes a REG_DWORD, creating the entry when missing; results as above.
int SetUninstallDWORD(const std::string& strEntry, const std::string& strName, DWORD dwValue);
// 1 when the entry exists (dwValue is set only when the value was read), else 0.
int GetUninstallDWORD(const std::string& strEntry, const std::string& strName, DWORD& dwValue);
inline int GetUninstallDWORD(const std::string& strEntry, const std::string& strName, int& nValue)
{
    DWORD dw = static_cast<DWORD>(nValue);
    int result = GetUninstallDWORD(strEntry, strName, dw);
    nValue = static_cast<int>(dw);
    return result;
}
// Deletes the entry's key (which must hold no sub-keys); always 1.
int DeleteUninstallKey(const std::string& strEntry);
// 1 when a non-empty "InstallLocation" was read from the entry, or from its
// WOW6432Node twin when the entry itself is missing. On a failed read
// strLocation keeps what it held.
int GetInstallLocation(const std::string& strEntry, std::string& strLocation);
// 1 when the entry's "Version" with every "." removed equals strVersion.
int IsInstalledVersion(const std::string& strEntry, const std::string& strVersion);
// HKLM RunOnce: value strName = strCommand. 1 after the write, 0 when the key
// cannot be opened.
int AddRunOnceValue(const std::string& strName, const std::string& strCommand);
