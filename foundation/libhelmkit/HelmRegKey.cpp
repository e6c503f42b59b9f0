#include "foundation/libhelmkit/HelmRegKey.h"

#include <cstdio>
#include <cstring>

namespace libhelmkit {

namespace {

// Longest value name the registry allows, plus its terminator.
constexpr DWORD kMaxValueNameChars = 16384;

bool IsStringType(DWORD dwType)
{
    return dwType == REG_SZ || dwType == REG_EXPAND_SZ || dwType == REG_MULTI_SZ;
}

// The strings of REG_MULTI_SZ data. Each string ends at a NUL or at the end
// of the data; the empty strings at the end are the list's terminator.
std::vector<std::string> SplitMultiString(const std::string& data)
{
    std::vector<std::string> parts;
    size_t nStart = 0;
    while (nStart < data.size())
    {
        size_t nNul = data.find('\0', nStart);
        if (nNul == std::string::npos)
        {
            parts.push_back(data.substr(nStart));
            break;
        }
        parts.push_back(data.substr(nStart, nNul - nStart));
        nStart = nNul + 1;
    }
    while (!parts.empty() && parts.back().empty())
        parts.pop_back();
    return parts;
}

std::string g_strSharedText;

}  // namespace

CMyRegKey::~CMyRegKey()
{
    Close();
}

LONG CMyRegKey::Close()
{
    if (!m_hKey)
        return ERROR_SUCCESS;
    LONG status = RegCloseKey(m_hKey);
    m_hKey = nullptr;
    return status;
}

LONG CMyRegKey::Hold(LONG status, HKEY hNew)
{
    if (status != ERROR_SUCCESS)
        return status;
    LONG closeStatus = Close();
    m_hKey = hNew;
    return closeStatus;
}

LONG CMyRegKey::Open(HKEY hRoot, const char* pszSubKey)
{
    HKEY hNew = nullptr;
    LONG status = RegOpenKeyExA(hRoot, pszSubKey, 0, KEY_READ, &hNew);
    return Hold(status, hNew);
}

LONG CMyRegKey::Create(HKEY hRoot, const char* pszSubKey)
{
    HKEY hNew = nullptr;
    LONG status = RegCreateKeyA(hRoot, pszSubKey, &hNew);
    return Hold(status, hNew);
}

LONG CMyRegKey::OpenEx(HKEY hRoot, const char* pszSubKey, REGSAM samDesired)
{
    HKEY hNew = nullptr;
    LONG status = RegOpenKeyExA(hRoot, pszSubKey, 0, samDesired, &hNew);
    return Hold(status, hNew);
}

LONG CMyRegKey::QueryString(const char* pszName, char* pBuffer, DWORD* pcbSize)
{
    DWORD cbBuffer = pcbSize ? *pcbSize : 0;
    DWORD dwType = 0;
    LONG status = RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(pBuffer), pcbSize);
    if (status != ERROR_SUCCESS)
        return status;
    if (!IsStringType(dwType))
    {
        m_nTypeError = 1;
        return kWrongType;
    }
    // Without a buffer nothing was read (the system refuses a buffer
    // without a size), so there is nothing to terminate.
    if (!pBuffer || !pcbSize)
        return ERROR_SUCCESS;
    // Callers read the buffer as a C string: a value stored without its
    // terminator must not let them run past the data.
    DWORD cbData = *pcbSize;
    if (cbData == 0 || pBuffer[cbData - 1] != '\0')
    {
        if (cbData >= cbBuffer)
            return ERROR_MORE_DATA;
        pBuffer[cbData] = '\0';
    }
    return ERROR_SUCCESS;
}

LONG CMyRegKey::QueryDword(const char* pszName, DWORD& dwValue)
{
    DWORD dwType = 0;
    DWORD dwRead = 0;
    DWORD cbData = sizeof(dwRead);
    LONG status = RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwRead), &cbData);
    if (status != ERROR_SUCCESS)
        return status;
    dwValue = dwRead;
    if (dwType != REG_DWORD || cbData != sizeof(DWORD))
    {
        m_nTypeError = 1;
        return kWrongType;
    }
    return ERROR_SUCCESS;
}

LONG CMyRegKey::QueryValue(const char* pszName, void* pBuffer, DWORD* pcbSize)
{
    return RegQueryValueExA(m_hKey, pszName, nullptr, nullptr, static_cast<BYTE*>(pBuffer), pcbSize);
}

LONG CMyRegKey::QuerySubKeyDefault(const char* pszSubKey, char* pBuffer, LONG* pcbSize)
{
    return RegQueryValueA(m_hKey, pszSubKey, pBuffer, pcbSize);
}

bool CMyRegKey::ValueFits(const char* pszName)
{
    std::vector<BYTE> buffer(10000);
    DWORD cbData = static_cast<DWORD>(buffer.size());
    return RegQueryValueExA(m_hKey, pszName, nullptr, nullptr, buffer.data(), &cbData) == ERROR_SUCCESS;
}

bool CMyRegKey::IsMultiString(const char* pszName)
{
    DWORD dwType = 0;
    return RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, nullptr, nullptr) == ERROR_SUCCESS &&
           dwType == REG_MULTI_SZ;
}

LONG CMyRegKey::QueryMultiString(std::vector<std::string>& values, const char* pszName)
{
    DWORD dwType = 0;
    DWORD cbData = 0;
    if (RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, nullptr, &cbData) != ERROR_SUCCESS ||
        dwType != REG_MULTI_SZ)
        return kWrongType;

    std::string data(cbData, '\0');
    DWORD cbRead = cbData;
    LONG status = RegQueryValueExA(m_hKey, pszName, nullptr, &dwType,
                                   cbData ? reinterpret_cast<BYTE*>(&data[0]) : nullptr, &cbRead);
    if (status != ERROR_SUCCESS)
        return status;
    if (!IsStringType(dwType))
    {
        m_nTypeError = 1;
        return kWrongType;
    }
    data.resize(cbRead < cbData ? cbRead : cbData);
    values = SplitMultiString(data);
    return ERROR_SUCCESS;
}

LONG CMyRegKey::SetString(const char* pszName, const char* pszText)
{
    return RegSetValueExA(m_hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszText),
                          static_cast<DWORD>(std::strlen(pszText) + 1));
}

LONG CMyRegKey::SetDword(const char* pszName, DWORD dwValue)
{
    return RegSetValueExA(m_hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
}

LONG CMyRegKey::SetBinary(const char* pszName, const void* pData, DWORD cbData)
{
    return RegSetValueExA(m_hKey, pszName, 0, REG_BINARY, static_cast<const BYTE*>(pData), cbData);
}

LONG CMyRegKey::SetMultiString(const std::vector<std::string>& values, const char* pszName)
{
    if (values.empty())
        return kWrongType;
    std::string data;
    for (const std::string& value : values)
    {
        data += value;
        data += '\0';
    }
    data += '\0';
    return RegSetValueExA(m_hKey, pszName, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

LONG CMyRegKey::SetSubKeyDefault(const char* pszSubKey, const char* pszText)
{
    return RegSetValueA(m_hKey, pszSubKey, REG_SZ, pszText, static_cast<DWORD>(std::strlen(pszText)));
}

LONG CMyRegKey::DeleteValue(const char* pszName)
{
    return RegDeleteValueA(m_hKey, pszName);
}

LONG CMyRegKey::DeleteSubKey(const char* pszSubKey)
{
    return RegDeleteKeyA(m_hKey, pszSubKey);
}

LONG CMyRegKey::DeleteKeyTree(const char* pszSubKey)
{
    CMyRegKey sub;
    LONG status = sub.OpenEx(m_hKey, pszSubKey, KEY_ALL_ACCESS);
    if (status != ERROR_SUCCESS)
        return status;
    RegKeyInfoRecord info = {};
    status = sub.QueryInfo(info);
    if (status != ERROR_SUCCESS)
        return status;

    for (DWORD i = 0; i < info.dwSubKeys; ++i)
    {
        char szChild[256];
        status = RegEnumKeyA(sub.m_hKey, 0, szChild, sizeof(szChild));
        if (status == ERROR_SUCCESS)
            status = sub.DeleteKeyTree(szChild);
        if (status != ERROR_SUCCESS)
            return status;
    }
    std::vector<char> valueName(kMaxValueNameChars);
    for (LONG i = 0; i < static_cast<LONG>(info.dwValues) - 1; ++i)
    {
        DWORD cchName = kMaxValueNameChars;
        status = RegEnumValueA(sub.m_hKey, 1, valueName.data(), &cchName, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_SUCCESS)
            status = RegDeleteValueA(sub.m_hKey, valueName.data());
        if (status != ERROR_SUCCESS)
            return status;
    }
    return RegDeleteKeyA(m_hKey, pszSubKey);
}

bool CMyRegKey::SubKeyExists(const char* pszSubKey)
{
    HKEY hSub = nullptr;
    if (RegOpenKeyExA(m_hKey, pszSubKey, 0, KEY_READ, &hSub) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hSub);
    return true;
}

LONG CMyRegKey::QueryInfo(RegKeyInfoRecord& record)
{
    char szClass[100] = {};
    DWORD cchClass = sizeof(szClass);
    DWORD dwSubKeys = 0, dwMaxSubKeyLen = 0, dwMaxClassLen = 0;
    DWORD dwValues = 0, dwMaxValueNameLen = 0, dwMaxValueLen = 0;
    LONG status = RegQueryInfoKeyA(m_hKey, szClass, &cchClass, nullptr, &dwSubKeys, &dwMaxSubKeyLen, &dwMaxClassLen,
                                   &dwValues, &dwMaxValueNameLen, &dwMaxValueLen, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    std::snprintf(record.szClass, sizeof(record.szClass), "%s", szClass);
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

LONG CMyRegKey::EnumSubKey(DWORD dwIndex, RegKeyNameRecord& record)
{
    char szName[256];
    LONG status = RegEnumKeyA(m_hKey, dwIndex, szName, sizeof(szName));
    if (status == ERROR_SUCCESS)
    {
        std::snprintf(record.szName, sizeof(record.szName), "%s", szName);
        record.dwNameSize = sizeof(szName);
    }
    return status;
}

LONG CMyRegKey::EnumValue(DWORD dwIndex, RegValueRecord& record)
{
    char szName[256];
    BYTE byData[1024];
    DWORD cchName = sizeof(szName);
    DWORD cbData = sizeof(byData);
    DWORD dwType = 0;
    LONG status = RegEnumValueA(m_hKey, dwIndex, szName, &cchName, nullptr, &dwType, byData, &cbData);
    if (status == ERROR_SUCCESS)
    {
        std::snprintf(record.szValueName, sizeof(record.szValueName), "%s", szName);
        record.dwNameLen = cchName;
        record.dwType = dwType;
        std::memcpy(record.byData, byData, cbData);
        record.dwDataLen = cbData;
    }
    return status;
}

LONG CMyRegKey::CopyTreeTo(HKEY hRoot, const char* pszSubKey)
{
    HKEY hTarget = nullptr;
    if (RegOpenKeyExA(hRoot, pszSubKey, 0, KEY_ALL_ACCESS, &hTarget) != ERROR_SUCCESS)
    {
        LONG status = RegCreateKeyA(hRoot, pszSubKey, &hTarget);
        if (status != ERROR_SUCCESS)
            return status;
    }
    LONG result = CopyKeyTree(m_hKey, hTarget);
    RegCloseKey(hTarget);
    return result;
}

LONG CopyKeyTree(HKEY hSource, HKEY hTarget)
{
    if (!hSource || !hTarget)
        return ERROR_INVALID_HANDLE;

    for (DWORD i = 0;; ++i)
    {
        char szName[260];
        DWORD cchName = sizeof(szName);
        if (RegEnumKeyExA(hSource, i, szName, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY hNewTarget = nullptr;
        HKEY hSubSource = nullptr;
        LONG created = RegCreateKeyExA(hTarget, szName, 0, nullptr, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                                       nullptr, &hNewTarget, nullptr);
        // The source is only read.
        LONG opened = RegOpenKeyExA(hSource, szName, 0, KEY_READ, &hSubSource);
        if (created == ERROR_SUCCESS && opened == ERROR_SUCCESS)
            CopyKeyTree(hSubSource, hNewTarget);
        if (hNewTarget)
            RegCloseKey(hNewTarget);
        if (hSubSource)
            RegCloseKey(hSubSource);
    }

    std::vector<char> valueName(kMaxValueNameChars);
    for (DWORD i = 0;; ++i)
    {
        DWORD cchName = kMaxValueNameChars;
        DWORD dwType = 0;
        DWORD cbData = 0;
        if (RegEnumValueA(hSource, i, valueName.data(), &cchName, nullptr, &dwType, nullptr, &cbData) !=
            ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(cbData ? cbData : 1);
        cchName = kMaxValueNameChars;
        if (RegEnumValueA(hSource, i, valueName.data(), &cchName, nullptr, &dwType, data.data(), &cbData) ==
            ERROR_SUCCESS)
            RegSetValueExA(hTarget, valueName.data(), 0, dwType, data.data(), cbData);
    }
    return ERROR_SUCCESS;
}

void SetSharedText(const std::string& strText)
{
    g_strSharedText = strText;
}

std::string GetSharedText()
{
    return g_strSharedText;
}

}  // namespace libhelmkit
