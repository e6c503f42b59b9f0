#pragma once
// One open registry key over the ANSI registry functions. Every operation
// returns the Win32 status (ERROR_SUCCESS = 0) unless its comment says
// otherwise; nothing is raised or logged here.

#include <windows.h>

#include <string>

// Filled by CMyRegKey::EnumKey.
struct RegKeyNameRecord {
    char szName[256];
    DWORD dwNameSize;  // receives 256, the buffer size
};

// Filled by CMyRegKey::EnumValue.
struct RegValueRecord {
    char szValueName[1024];
    DWORD dwNameLen;
    DWORD dwType;
    BYTE byData[1024];
    DWORD dwDataLen;
};

// Filled by CMyRegKey::QueryInfo.
struct RegKeyInfoRecord {
    DWORD dwReserved;  // left untouched by the query
    char szClass[100];
    DWORD dwClassLen;
    DWORD dwSubKeys;
    DWORD dwMaxSubKeyLen;
    DWORD dwMaxClassLen;
    DWORD dwValues;
    DWORD dwMaxValueNameLen;
    DWORD dwMaxValueLen;
};

// The text of a string read into a buffer of cbBuffer bytes that reported
// cbDelivered bytes: those bytes (never more than the buffer holds) up to
// their first NUL. A value stored without a terminator can fill the buffer
// to its very end; nothing past the delivered bytes is ever looked at.
std::string DeliveredText(const char* pBuffer, DWORD cbDelivered, DWORD cbBuffer);
std::wstring DeliveredText(const wchar_t* pBuffer, DWORD cbDelivered, DWORD cbBuffer);

class CMyRegKey {
public:
    // Size of the buffers behind QueryString (bytes) and QueryWString (bytes).
    static constexpr DWORD kStringBufferBytes = 200;
    static constexpr DWORD kWStringBufferBytes = 400;

    CMyRegKey() = default;
    virtual ~CMyRegKey();
    CMyRegKey(const CMyRegKey&) = delete;
    CMyRegKey& operator=(const CMyRegKey&) = delete;

    // With bCreate the key is created when missing (KEY_ALL_ACCESS); without
    // it an existing key is opened. A key held before is closed first.
    LONG Create(HKEY hRoot, const char* pszSubKey, BOOL bCreate);
    // Opens an existing key with the caller's access mask (KEY_READ for a
    // lookup that must not need write access).
    LONG Open(HKEY hRoot, const char* pszSubKey, REGSAM samDesired);
    // Opens an existing key in the 64-bit view with full access.
    LONG Open64(HKEY hRoot, const char* pszSubKey);
    void Close();

    HKEY GetHandle() const { return m_hKey; }
    const std::string& GetSubKeyPath() const { return m_strSubKey; }

    // Reads up to 4 bytes whatever the type; dwValue is set only on success.
    LONG QueryDWORD(const char* pszName, DWORD& dwValue);
    // As QueryDWORD, but -1 unless the value is a REG_DWORD of 4 bytes
    // (dwValue already holds what was read).
    LONG QueryDWORDValue(const char* pszName, DWORD& dwValue);
    // Text of at most kStringBufferBytes bytes, up to its first NUL (a value
    // stored without a terminator is taken whole). A longer value fails with
    // ERROR_MORE_DATA; on any failure strValue is left as it was.
    LONG QueryString(const char* pszName, std::string& strValue);
    // The same for wide text, kWStringBufferBytes bytes.
    LONG QueryWString(const char* pszName, std::wstring& strValue);
    // Text of any length, up to its first NUL: a value that names a path
    // must come back as it was written, however long. On any failure
    // strValue is left as it was.
    LONG QueryWholeString(const char* pszName, std::string& strValue);
    // Raw read into the caller's buffer; -1 when the read succeeded but the
    // type is not REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ.
    LONG QueryStringValue(const char* pszName, void* pBuffer, DWORD* pcbSize);
    // Raw reads of any type.
    LONG QueryValue(const char* pszName, void* pBuffer, DWORD* pcbSize);
    LONG QueryBinary(const char* pszName, void* pBuffer, DWORD* pcbSize);

    LONG SetDWORD(const char* pszName, DWORD dwValue);
    // REG_SZ with the terminator stored.
    void SetString(const char* pszName, const char* pszText);
    LONG SetBinary(const char* pszName, const BYTE* pData, DWORD cbData);

    LONG EnumKey(DWORD dwIndex, RegKeyNameRecord& record);
    LONG EnumValue(DWORD dwIndex, RegValueRecord& record);
    LONG QueryInfo(RegKeyInfoRecord& record);
    // Deletes a sub-key (which must have no sub-keys of its own).
    LONG DeleteSubKey(const char* pszSubKey);

private:
    LONG Adopt(const char* pszSubKey, LONG status, HKEY hNew);

    HKEY m_hKey = nullptr;
    std::string m_strSubKey;
};
