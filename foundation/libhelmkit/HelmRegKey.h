#pragma once
// The library's wrapper of one open registry key over the ANSI registry
// functions. Every operation returns the Win32 status (0 for success) unless
// its comment says otherwise; a typed query reports -1 for a value of the
// wrong type. Nothing is logged or raised.

#include <windows.h>

#include <string>
#include <vector>

namespace libhelmkit {

// Filled by CMyRegKey::EnumSubKey.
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

class CMyRegKey {
public:
    // Result of a typed query whose value has another type.
    static constexpr LONG kWrongType = -1;

    CMyRegKey() = default;
    virtual ~CMyRegKey();
    CMyRegKey(const CMyRegKey&) = delete;
    CMyRegKey& operator=(const CMyRegKey&) = delete;

    HKEY GetHandle() const { return m_hKey; }
    LONG Close();

    // Each holds the new key only on success; on failure the key held before
    // stays open. On success the result is the status of closing that one.
    // Open never creates a key and asks for read access only, so lookups
    // work without write rights; writers use Create or OpenEx.
    LONG Open(HKEY hRoot, const char* pszSubKey);
    LONG Create(HKEY hRoot, const char* pszSubKey);
    LONG OpenEx(HKEY hRoot, const char* pszSubKey, REGSAM samDesired);

    // Raw read into the caller's buffer; -1 when the type is not REG_SZ,
    // REG_EXPAND_SZ or REG_MULTI_SZ. A string that was stored without its
    // terminator is terminated in the buffer; when the buffer has no room
    // left for that, the result is ERROR_MORE_DATA.
    LONG QueryString(const char* pszName, char* pBuffer, DWORD* pcbSize);
    // Reads up to 4 bytes into dwValue whenever the read succeeds; -1 unless
    // the value is a REG_DWORD of 4 bytes.
    LONG QueryDword(const char* pszName, DWORD& dwValue);
    LONG QueryValue(const char* pszName, void* pBuffer, DWORD* pcbSize);
    // The default value of a sub-key (RegQueryValueA).
    LONG QuerySubKeyDefault(const char* pszSubKey, char* pBuffer, LONG* pcbSize);
    // The value exists and fits a 10,000-byte buffer.
    bool ValueFits(const char* pszName);
    bool IsMultiString(const char* pszName);
    // The strings of a REG_MULTI_SZ value. A last string without its final
    // NUL is kept; an empty value gives an empty list. -1 for another type.
    LONG QueryMultiString(std::vector<std::string>& values, const char* pszName);

    // REG_SZ with the terminator stored.
    LONG SetString(const char* pszName, const char* pszText);
    LONG SetDword(const char* pszName, DWORD dwValue);
    LONG SetBinary(const char* pszName, const void* pData, DWORD cbData);
    // Each string followed by a NUL, then one more NUL; -1 for no strings.
    LONG SetMultiString(const std::vector<std::string>& values, const char* pszName);
    // Sets the default value of a sub-key, creating the sub-key when missing.
    LONG SetSubKeyDefault(const char* pszSubKey, const char* pszText);

    LONG DeleteValue(const char* pszName);
    // The sub-key must have no sub-keys of its own.
    LONG DeleteSubKey(const char* pszSubKey);
    // Deletes the sub-key and everything below it.
    LONG DeleteKeyTree(const char* pszSubKey);
    bool SubKeyExists(const char* pszSubKey);

    LONG QueryInfo(RegKeyInfoRecord& record);
    LONG EnumSubKey(DWORD dwIndex, RegKeyNameRecord& record);
    LONG EnumValue(DWORD dwIndex, RegValueRecord& record);

    // Copies this key's tree below hRoot\pszSubKey, creating that key when
    // missing.
    LONG CopyTreeTo(HKEY hRoot, const char* pszSubKey);

private:
    LONG Hold(LONG status, HKEY hNew);

    HKEY m_hKey = nullptr;
    LONG m_nTypeError = 0;  // set to 1 when a typed query met a wrong type
    std::string m_strName;
};

// Copies hSource's sub-keys and values into hTarget; ERROR_INVALID_HANDLE when
// either is null, else 0.
LONG CopyKeyTree(HKEY hSource, HKEY hTarget);

// One process-wide text of the library.
void SetSharedText(const std::string& strText);
std::string GetSharedText();

}  // namespace libhelmkit
