#include "foundation/libhelmkit/HelmPathText.h"

#include <windows.h>

#include <cstring>

#include "foundation/libhelmkit/HelmText.h"

namespace libhelmkit {

namespace {

// Copies a double-byte character of the ANSI code page whole; returns the
// position after it, or null when p does not start one.
const char* CopyDoubleByteChar(const char* p, char*& pOut)
{
    if (!IsDBCSLeadByte(static_cast<BYTE>(*p)))
        return nullptr;
    const char* pNext = CharNextA(p);
    if (pNext <= p)
        pNext = p + 1;
    while (p < pNext)
        *pOut++ = *p++;
    return pNext;
}

// Copies pszSource to pszDest with double-byte characters whole and every
// other byte through mapByte (the byte, its offset in the source).
template <class MapFn>
void MapSingleBytes(const char* pszSource, char* pszDest, MapFn mapByte)
{
    const char* p = pszSource;
    char* pOut = pszDest;
    while (*p)
    {
        if (const char* pNext = CopyDoubleByteChar(p, pOut))
        {
            p = pNext;
            continue;
        }
        *pOut++ = mapByte(*p, p - pszSource);
        ++p;
    }
    *pOut = '\0';
}

size_t ReplaceChar(char* pszText, char cFrom, char cTo)
{
    size_t n = 0;
    for (; pszText[n]; ++n)
    {
        if (pszText[n] == cFrom)
            pszText[n] = cTo;
    }
    return n;
}

}  // namespace

bool IsFileNameChar(unsigned char c)
{
    if (c >= 0x80)
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && std::strchr("$%'-_@{}()~!#&. ", c) != nullptr;
}

void SanitizeFileName(const char* pszSource, char* pszDest, bool bTrim)
{
    MapSingleBytes(pszSource, pszDest,
                   [](char c, ptrdiff_t) { return IsFileNameChar(static_cast<unsigned char>(c)) ? c : ' '; });
    if (bTrim)
        TrimBuffer(pszDest);
}

void SanitizePathText(const char* pszSource, char* pszDest)
{
    MapSingleBytes(pszSource, pszDest, [](char c, ptrdiff_t nOffset) {
        // A colon stays only as the drive's, right after its letter.
        const bool bKeep =
            IsFileNameChar(static_cast<unsigned char>(c)) || c == '/' || c == '\\' || (c == ':' && nOffset == 1);
        return bKeep ? c : '_';
    });
}

size_t ToForwardSlashes(char* pszText)
{
    return ReplaceChar(pszText, '\\', '/');
}

size_t ToBackslashes(char* pszText)
{
    return ReplaceChar(pszText, '/', '\\');
}

void EnsureTrailingSlash(std::string& strPath)
{
    if (!strPath.empty() && (strPath.back() == '\\' || strPath.back() == '/'))
        strPath.back() = '/';
    else
        strPath += '/';
}

void GetFolderOfPathText(const std::string& strPath, std::string& strFolder)
{
    size_t nPos = strPath.find_last_of("/\\");
    if (nPos != std::string::npos)
        strFolder = strPath.substr(0, nPos + 1);
}

}  // namespace libhelmkit
