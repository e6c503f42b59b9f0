#pragma once
// Helpers of the registry, process and shell tests: unique names and keys
// that remove themselves.

#include "foundation/Identifiers.h"

#include <windows.h>
#include <shlwapi.h>

#include <string>

namespace services_test {

// A name no earlier run left behind.
inline std::string UniqueName(const std::string& strPrefix)
{
    return strPrefix + " " + CreateGuidString().substr(0, 12);
}

inline bool KeyExists(HKEY hRoot, const std::string& strPath, REGSAM samView = 0)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, strPath.c_str(), 0, KEY_READ | samView, &hKey) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

// Deletes a key tree (in both registry views) when the test ends.
class ScopedKeyTree {
public:
    ScopedKeyTree(HKEY hRoot, std::string strPath) : m_hRoot(hRoot), m_strPath(std::move(strPath)) { Remove(); }
    ~ScopedKeyTree() { Remove(); }
    ScopedKeyTree(const ScopedKeyTree&) = delete;
    ScopedKeyTree& operator=(const ScopedKeyTree&) = delete;
    const std::string& Path() const { return m_strPath; }

private:
    void Remove()
    {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            HKEY hParent = nullptr;
            std::string parent = m_strPath.substr(0, m_strPath.rfind('\\'));
            std::string leaf = m_strPath.substr(m_strPath.rfind('\\') + 1);
            if (RegOpenKeyExA(m_hRoot, parent.c_str(), 0, KEY_ALL_ACCESS | view, &hParent) == ERROR_SUCCESS) {
                SHDeleteKeyA(hParent, leaf.c_str());
                RegCloseKey(hParent);
            }
        }
    }

    HKEY m_hRoot;
    std::string m_strPath;
};

// A value written through the raw API, for reads that need exact bytes.
inline LONG WriteRawValue(HKEY hRoot, const std::string& strPath, const char* pszName, DWORD dwType,
                          const void* pData, DWORD cbData, REGSAM samView = 0)
{
    HKEY hKey = nullptr;
    LONG status = RegCreateKeyExA(hRoot, strPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | samView, nullptr, &hKey,
                                  nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = RegSetValueExA(hKey, pszName, 0, dwType, static_cast<const BYTE*>(pData), cbData);
    RegCloseKey(hKey);
    return status;
}

// Type and stored size of a value, read through the raw API.
inline bool ReadValueInfo(HKEY hRoot, const std::string& strPath, const char* pszName, DWORD& dwType, DWORD& cbData,
                          REGSAM samView = 0)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, strPath.c_str(), 0, KEY_READ | samView, &hKey) != ERROR_SUCCESS)
        return false;
    cbData = 0;
    LONG status = RegQueryValueExA(hKey, pszName, nullptr, &dwType, nullptr, &cbData);
    RegCloseKey(hKey);
    return status == ERROR_SUCCESS;
}

// The stored size in bytes of a text value as the registry keeps it (UTF-16,
// terminator included only when it was written), or -1 when absent.
inline long StoredTextBytes(HKEY hRoot, const std::string& strPath, const char* pszName, REGSAM samView = 0)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, strPath.c_str(), 0, KEY_READ | samView, &hKey) != ERROR_SUCCESS)
        return -1;
    std::wstring name;
    for (const char* p = pszName; *p; ++p)
        name += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    DWORD cb = 0;
    LONG status = RegQueryValueExW(hKey, name.c_str(), nullptr, nullptr, nullptr, &cb);
    RegCloseKey(hKey);
    return status == ERROR_SUCCESS ? static_cast<long>(cb) : -1;
}

}  // namespace services_test
