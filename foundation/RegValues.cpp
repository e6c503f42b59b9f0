#include "foundation/RegValues.h"

#include "foundation/MyRegKey.h"

#include <algorithm>

const char* const kUninstallRoot = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

namespace {

const char* const kUninstallRootWow = "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char* const kRunOnceKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce\\";

// An empty entry name would address the uninstall root itself.
bool OpenEntry(CMyRegKey& key, const std::string& strEntry, bool bWrite)
{
    if (strEntry.empty())
        return false;
    std::string path = kUninstallRoot + strEntry;
    LONG status = bWrite ? key.Create(HKEY_LOCAL_MACHINE, path.c_str(), TRUE)
                         : key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ);
    return status == ERROR_SUCCESS;
}

// The entry, or its WOW6432Node twin when the entry itself cannot be opened.
bool OpenEntryOrWowTwin(CMyRegKey& key, const std::string& strEntry)
{
    if (OpenEntry(key, strEntry, false))
        return true;
    if (strEntry.empty())
        return false;
    std::string path = kUninstallRootWow + strEntry;
    return key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

}  // namespace

int SetUninstallString(const std::string& strEntry, const std::string& strName, const std::string& strText)
{
    CMyRegKey key;
    if (!OpenEntry(key, strEntry, true))
        return 0;
    key.SetString(strName.c_str(), strText.c_str());
    return 1;
}

int SetUninstallDWORD(const std::string& strEntry, const std::string& strName, DWORD dwValue)
{
    CMyRegKey key;
    if (!OpenEntry(key, strEntry, true))
        return 0;
    key.SetDWORD(strName.c_str(), dwValue);
    return 1;
}

int GetUninstallDWORD(const std::string& strEntry, const std::string& strName, DWORD& dwValue)
{
    CMyRegKey key;
    if (!OpenEntry(key, strEntry, false))
        return 0;
    key.QueryDWORD(strName.c_str(), dwValue);
    return 1;
}

int DeleteUninstallKey(const std::string& strEntry)
{
    if (!strEntry.empty()) {
        std::string path = kUninstallRoot + strEntry;
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
    }
    return 1;
}

int GetInstallLocation(const std::string& strEntry, std::string& strLocation)
{
    CMyRegKey key;
    if (!OpenEntryOrWowTwin(key, strEntry))
        return 0;
    key.QueryWholeString("InstallLocation", strLocation);
    return strLocation.empty() ? 0 : 1;
}

int IsInstalledVersion(const std::string& strEntry, const std::string& strVersion)
{
    CMyRegKey key;
    if (!OpenEntryOrWowTwin(key, strEntry))
        return 0;
    std::string version;
    key.QueryWholeString("Version", version);
    version.erase(std::remove(version.begin(), version.end(), '.'), version.end());
    return version == strVersion ? 1 : 0;
}

int AddRunOnceValue(const std::string& strName, const std::string& strCommand)
{
    CMyRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kRunOnceKey, TRUE) != ERROR_SUCCESS)
        return 0;
    key.SetString(strName.c_str(), strCommand.c_str());
    return 1;
}
