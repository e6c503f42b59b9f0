#include "foundation/MyRegKey.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace {

std::wstring AnsiName(const char* pszName)
{
    if (!pszName || !*pszName)
        return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, pszName, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, pszName, -1, &wide[0], n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

}  // namespace

CMyRegKey::~CMyRegKey()
{
    Close();
}

LONG CMyRegKey::Adopt(const char* pszSubKey, LONG status, HKEY hNew)
{
    m_strSubKey = pszSubKey ? pszSubKey : "";
    if (status == ERROR_SUCCESS)
        m_hKey = hNew;
    return status;
}

LONG CMyRegKey::Create(HKEY hRoot, const char* pszSubKey, BOOL bCreate)
{
    // Holding one handle at a time keeps a reused object from leaking keys.
    Close();
    HKEY hNew = nullptr;
    LONG status;
    if (bCreate) {
        status = RegCreateKeyExA(hRoot, pszSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &hNew, nullptr);
    } else {
        status = RegOpenKeyA(hRoot, pszSubKey, &hNew);
    }
    return Adopt(pszSubKey, status, hNew);
}

LONG CMyRegKey::Open(HKEY hRoot, const char* pszSubKey, REGSAM samDesired)
{
    Close();
    HKEY hNew = nullptr;
    LONG status = RegOpenKeyExA(hRoot, pszSubKey, 0, samDesired, &hNew);
    return Adopt(pszSubKey, status, hNew);
}

LONG CMyRegKey::Open64(HKEY hRoot, const char* pszSubKey)
{
    return Open(hRoot, pszSubKey, KEY_ALL_ACCESS | KEY_WOW64_64KEY);
}

void CMyRegKey::Close()
{
    if (m_hKey) {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
}

LONG CMyRegKey::QueryDWORD(const char* pszName, DWORD& dwValue)
{
    DWORD dwRead = 0;
    DWORD cb = sizeof(dwRead);
    LONG status = RegQueryValueExA(m_hKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(&dwRead), &cb);
    if (status == ERROR_SUCCESS)
        dwValue = dwRead;
    return status;
}

LONG CMyRegKey::QueryDWORDValue(const char* pszName, DWORD& dwValue)
{
    DWORD dwRead = 0;
    DWORD cb = sizeof(dwRead);
    DWORD dwType = REG_NONE;
    LONG status = RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwRead), &cb);
    if (status != ERROR_SUCCESS)
        return status;
    dwValue = dwRead;
    return (dwType == REG_DWORD && cb == sizeof(DWORD)) ? ERROR_SUCCESS : -1;
}

std::string DeliveredText(const char* pBuffer, DWORD cbDelivered, DWORD cbBuffer)
{
    const DWORD cb = cbDelivered < cbBuffer ? cbDelivered : cbBuffer;
    return std::string(pBuffer, strnlen(pBuffer, cb));
}

std::wstring DeliveredText(const wchar_t* pBuffer, DWORD cbDelivered, DWORD cbBuffer)
{
    const DWORD cb = cbDelivered < cbBuffer ? cbDelivered : cbBuffer;
    return std::wstring(pBuffer, wcsnlen(pBuffer, cb / sizeof(wchar_t)));
}

LONG CMyRegKey::QueryString(const char* pszName, std::string& strValue)
{
    char buffer[kStringBufferBytes] = {};
    DWORD cb = sizeof(buffer);
    LONG status = RegQueryValueExA(m_hKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &cb);
    if (status != ERROR_SUCCESS)
        return status;
    strValue = DeliveredText(buffer, cb, sizeof(buffer));
    return ERROR_SUCCESS;
}

LONG CMyRegKey::QueryWString(const char* pszName, std::wstring& strValue)
{
    wchar_t buffer[kWStringBufferBytes / sizeof(wchar_t)] = {};
    DWORD cb = sizeof(buffer);
    std::wstring name = AnsiName(pszName);
    LONG status = RegQueryValueExW(m_hKey, name.empty() ? nullptr : name.c_str(), nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(buffer), &cb);
    if (status != ERROR_SUCCESS)
        return status;
    strValue = DeliveredText(buffer, cb, sizeof(buffer));
    return ERROR_SUCCESS;
}

LONG CMyRegKey::QueryWholeString(const char* pszName, std::string& strValue)
{
    // The value may grow between the size query and the read: a few more
    // tries with the size the read reported, never a cut text.
    constexpr int kTries = 4;
    DWORD cb = 0;
    LONG status = RegQueryValueExA(m_hKey, pszName, nullptr, nullptr, nullptr, &cb);
    for (int nTry = 0; status == ERROR_SUCCESS && nTry < kTries; ++nTry) {
        // One byte more than asked: room for a terminator the value lacks.
        std::vector<char> buffer(static_cast<size_t>(cb) + 1, '\0');
        DWORD cbRead = static_cast<DWORD>(buffer.size());
        status = RegQueryValueExA(m_hKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &cbRead);
        if (status == ERROR_SUCCESS) {
            strValue = DeliveredText(buffer.data(), cbRead, static_cast<DWORD>(buffer.size()));
            return ERROR_SUCCESS;
        }
        if (status != ERROR_MORE_DATA)
            return status;
        cb = cbRead;
        status = ERROR_SUCCESS;
    }
    return status == ERROR_SUCCESS ? ERROR_MORE_DATA : status;
}

LONG CMyRegKey::QueryStringValue(const char* pszName, void* pBuffer, DWORD* pcbSize)
{
    DWORD dwType = REG_NONE;
    LONG status = RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, static_cast<BYTE*>(pBuffer), pcbSize);
    if (status != ERROR_SUCCESS)
        return status;
    return (dwType == REG_SZ || dwType == REG_EXPAND_SZ || dwType == REG_MULTI_SZ) ? ERROR_SUCCESS : -1;
}

LONG CMyRegKey::QueryValue(const char* pszName, void* pBuffer, DWORD* pcbSize)
{
    return RegQueryValueExA(m_hKey, pszName, nullptr, nullptr, static_cast<BYTE*>(pBuffer), pcbSize);
}

LONG CMyRegKey::QueryBinary(const char* pszName, void* pBuffer, DWORD* pcbSize)
{
    return QueryValue(pszName, pBuffer, pcbSize);
}

LONG CMyRegKey::SetDWORD(const char* pszName, DWORD dwValue)
{
    return RegSetValueExA(m_hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
}

void CMyRegKey::SetString(const char* pszName, const char* pszText)
{
    if (!pszText)
        pszText = "";
    RegSetValueExA(m_hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszText),
                   static_cast<DWORD>(strlen(pszText) + 1));
}

LONG CMyRegKey::SetBinary(const char* pszName, const BYTE* pData, DWORD cbData)
{
    return RegSetValueExA(m_hKey, pszName, 0, REG_BINARY, pData, cbData);
}

LONG CMyRegKey::EnumKey(DWORD dwIndex, RegKeyNameRecord& record)
{
    char name[256] = {};
    LONG status = RegEnumKeyA(m_hKey, dwIndex, name, sizeof(name));
    if (status == ERROR_SUCCESS) {
        memcpy(record.szName, name, sizeof(name));
        record.dwNameSize = sizeof(name);
    }
    return status;
}

LONG CMyRegKey::EnumValue(DWORD dwIndex, RegValueRecord& record)
{
    char name[256] = {};
    DWORD cchName = sizeof(name);
    BYTE data[1024] = {};
    DWORD cbData = sizeof(data);
    DWORD dwType = REG_NONE;
    LONG status = RegEnumValueA(m_hKey, dwIndex, name, &cchName, nullptr, &dwType, data, &cbData);
    if (status == ERROR_SUCCESS) {
        memset(record.szValueName, 0, sizeof(record.szValueName));
        memcpy(record.szValueName, name, sizeof(name));
        record.dwNameLen = cchName;
        record.dwType = dwType;
        memcpy(record.byData, data, sizeof(data));
        record.dwDataLen = cbData;
    }
    return status;
}

LONG CMyRegKey::QueryInfo(RegKeyInfoRecord& record)
{
    char cls[100] = {};
    DWORD cchClass = sizeof(cls);
    DWORD dwSubKeys = 0, dwMaxSubKeyLen = 0, dwMaxClassLen = 0, dwValues = 0, dwMaxValueNameLen = 0,
          dwMaxValueLen = 0;
    LONG status = RegQueryInfoKeyA(m_hKey, cls, &cchClass, nullptr, &dwSubKeys, &dwMaxSubKeyLen, &dwMaxClassLen,
                                   &dwValues, &dwMaxValueNameLen, &dwMaxValueLen, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    memcpy(record.szClass, cls, sizeof(cls));
    record.szClass[sizeof(record.szClass) - 1] = '\0';
    record.dwClassLen = cchClass;
    record.dwSubKeys = dwSubKeys;
    record.dwMaxSubKeyLen = dwMaxSubKeyLen;
    record.dwMaxClassLen = dwMaxClassLen;
    record.dwValues = dwValues;
    record.dwMaxValueNameLen = dwMaxValueNameLen;
    record.dwMaxValueLen = dwMaxValueLen;
    return ERROR_SUCCESS;
}

LONG CMyRegKey::DeleteSubKey(const char* pszSubKey)
{
    return RegDeleteKeyA(m_hKey, pszSubKey);
}
