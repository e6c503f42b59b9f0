#include "foundation/libhelmkit/HelmPathParts.h"

#include <boost/filesystem/path.hpp>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/libhelmkit/HelmConvert.h"
#include "foundation/libhelmkit/HelmPathText.h"
#include "foundation/libhelmkit/HelmText.h"

namespace libhelmkit {

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Copies the first nLength characters of the path when they fit with their
// terminator; an output that is too small is left empty.
size_t CopyPart(const char* pszPath, size_t nLength, char* pszOut, size_t nSize)
{
    if (pszOut && nSize > 0)
    {
        std::memset(pszOut, 0, nSize);
        if (nLength < nSize)
            std::memcpy(pszOut, pszPath, nLength);
    }
    return nLength;
}

}  // namespace

int SplitFileName(const char* pszPath, char* pszName, size_t nNameSize, char* pszExt, size_t nExtSize)
{
    return _splitpath_s(pszPath, nullptr, 0, nullptr, 0, pszName, nNameSize, pszExt, nExtSize);
}

bool IsAbsolutePath(const char* pszPath)
{
    if (!pszPath)
        return false;
    char szPath[MAX_PATH] = {};
    std::strncpy(szPath, pszPath, sizeof(szPath) - 1);
    TrimBuffer(szPath);
    const bool bDrive = std::isalpha(static_cast<unsigned char>(szPath[0])) && szPath[1] == ':' &&
                        IsSeparator(szPath[2]);
    const bool bShare = IsSeparator(szPath[0]) && szPath[1] == szPath[0];
    return bDrive || bShare;
}

char GetBackslashChar()
{
    return '\\';
}

char GetSlashChar(int)
{
    return '/';
}

size_t ToBackslashesCopy(const std::string& strText, std::string& strOut)
{
    strOut = strText;
    return ToBackslashesText(strOut);
}

size_t ToBackslashesText(std::string& strText)
{
    size_t nCount = std::count(strText.begin(), strText.end(), '/');
    std::replace(strText.begin(), strText.end(), '/', '\\');
    return nCount;
}

void ReplaceBackslashesInBuffer(char* pszText)
{
    ToForwardSlashes(pszText);
}

void ReplaceSlashesInBuffer(char* pszText)
{
    ToBackslashes(pszText);
}

std::string NormalizeSlashes(std::string& strPath)
{
    std::wstring strWide = AcpToWide(strPath);
    std::replace(strWide.begin(), strWide.end(), L'\\', L'/');
    strPath = WideToAcp(strWide);
    return strPath;
}

std::string JoinPath(std::string& strBase, const std::string& strName)
{
    if (!strBase.empty() && !IsSeparator(strBase.back()))
        strBase += '/';
    strBase += strName;
    return strBase;
}

size_t GetFolderOfPath(const char* pszPath, char* pszOut, size_t nSize)
{
    if (!pszPath)
        return CopyPart("", 0, pszOut, nSize);
    const char cSeparator = std::strchr(pszPath, '/') ? '/' : '\\';
    const char* pLast = std::strrchr(pszPath, cSeparator);
    size_t nLength = pLast ? static_cast<size_t>(pLast - pszPath) + 1 : 0;
    return CopyPart(pszPath, nLength, pszOut, nSize);
}

size_t GetFileNameOfPath(const char* pszPath, char* pszOut, size_t nSize)
{
    if (!pszPath)
        return CopyPart("", 0, pszOut, nSize);
    const char* pLast = std::strrchr(pszPath, '/');
    const char* pName = pLast ? pLast + 1 : pszPath;
    return CopyPart(pName, std::strlen(pName), pszOut, nSize);
}

std::string Utf8PathToBackslashes(const std::string& strPath)
{
    std::string strOut = strPath;
    std::replace(strOut.begin(), strOut.end(), '/', '\\');
    return strOut;
}

std::string Utf8PathToSlashes(std::string& strPath)
{
    // In UTF-8 no byte of a longer sequence can be 0x5C, so bytes will do.
    std::replace(strPath.begin(), strPath.end(), '\\', '/');
    return strPath;
}

std::string GetExtensionUtf8(const std::string& strPath)
{
    return Utf16ToUtf8(boost::filesystem::path(Utf8ToUtf16(strPath)).extension().wstring());
}

std::string GetStemUtf8(const std::string& strPath)
{
    return Utf16ToUtf8(boost::filesystem::path(Utf8ToUtf16(strPath)).stem().wstring());
}

}  // namespace libhelmkit
