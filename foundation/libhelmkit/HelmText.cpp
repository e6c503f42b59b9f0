#include "foundation/libhelmkit/HelmText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace libhelmkit {

namespace {

bool IsTrimChar(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x1F;
}

bool IsCrtSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDoubleByteLead(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x81 && u <= 0xFE;
}

template <typename Change>
char* ChangeBufferCase(char* pszText, Change change)
{
    char* p = pszText;
    while (*p)
    {
        if (IsDoubleByteLead(*p))
        {
            if (!p[1])
                return p + 1;
            p += 2;
            continue;
        }
        *p = change(*p);
        ++p;
    }
    return p;
}

std::string LowerCopy(const char* pszText, size_t nLength)
{
    std::string strCopy(pszText, nLength);
    for (char& c : strCopy)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return strCopy;
}

int CompareLowered(const std::string& strA, const std::string& strB)
{
    size_t nCommon = std::min(strA.size(), strB.size());
    int nResult = std::memcmp(strA.data(), strB.data(), nCommon);
    if (nResult != 0)
        return nResult;
    if (strA.size() == strB.size())
        return 0;
    return strA.size() < strB.size() ? -1 : 1;
}

}  // namespace

char* TrimBuffer(char* pszText)
{
    const char* pRead = pszText;
    while (IsTrimChar(*pRead))
        ++pRead;
    char* pWrite = pszText;
    char* pEnd = pszText;
    for (; *pRead; ++pRead)
    {
        *pWrite++ = *pRead;
        if (!IsTrimChar(*pRead))
            pEnd = pWrite;
    }
    *pEnd = '\0';
    return pEnd;
}

std::string& TrimLeftText(std::string& strText)
{
    size_t nStart = 0;
    while (nStart < strText.size() && IsCrtSpace(strText[nStart]))
        ++nStart;
    strText.erase(0, nStart);
    return strText;
}

std::string& TrimRightText(std::string& strText)
{
    size_t nEnd = strText.size();
    while (nEnd > 0 && IsCrtSpace(strText[nEnd - 1]))
        --nEnd;
    strText.erase(nEnd);
    return strText;
}

std::string& TrimText(std::string& strText)
{
    return TrimLeftText(TrimRightText(strText));
}

std::string TrimmedText(const std::string& strText)
{
    std::string strCopy = strText;
    return TrimText(strCopy);
}

char ToUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char* ToUpperBuffer(char* pszText)
{
    return ChangeBufferCase(pszText, ToUpperAscii);
}

char* ToLowerBuffer(char* pszText)
{
    return ChangeBufferCase(pszText, ToLowerAscii);
}

void ToUpperText(std::string& strText)
{
    for (char& c : strText)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void ToLowerText(std::string& strText)
{
    for (char& c : strText)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

int CompareTextNoCase(const std::string& strA, const char* pszB)
{
    const char* pszOther = pszB ? pszB : "";
    return CompareLowered(LowerCopy(strA.data(), strA.size()), LowerCopy(pszOther, std::strlen(pszOther)));
}

int CompareTextNoCase(const std::string& strA, const std::string& strB)
{
    return CompareLowered(LowerCopy(strA.data(), strA.size()), LowerCopy(strB.data(), strB.size()));
}

bool StartsWith(const std::string& strText, const std::string& strPrefix)
{
    return strText.size() >= strPrefix.size() && strText.compare(0, strPrefix.size(), strPrefix) == 0;
}

bool EndsWith(const std::string& strText, const std::string& strSuffix)
{
    return strText.size() >= strSuffix.size() &&
           strText.compare(strText.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0;
}

std::string LeftText(const std::string& strText, int n)
{
    if (strText.empty() || n == 0)
        return std::string();
    if (n < 0)
    {
        long nLength = static_cast<long>(strText.size());
        long m = n % nLength;
        return RightText(strText, static_cast<int>(m < 0 ? m + nLength : m));
    }
    return strText.substr(0, static_cast<size_t>(n));
}

std::string RightText(const std::string& strText, int n)
{
    if (strText.empty() || n == 0)
        return std::string();
    if (n < 0)
    {
        long nLength = static_cast<long>(strText.size());
        long m = n % nLength;
        return LeftText(strText, static_cast<int>(m < 0 ? m + nLength : m));
    }
    size_t nCount = std::min(strText.size(), static_cast<size_t>(n));
    return strText.substr(strText.size() - nCount);
}

void DropLeadingChars(char* pszText, size_t n)
{
    size_t nLength = std::strlen(pszText);
    if (n > nLength)
        n = nLength;
    std::memmove(pszText, pszText + n, nLength - n + 1);
}

void RemoveLineBreaks(char* pszText)
{
    if (!pszText)
        return;
    char* pOut = pszText;
    for (const char* p = pszText; *p; ++p)
    {
        if (*p != '\r' && *p != '\n')
            *pOut++ = *p;
    }
    *pOut = '\0';
}

}  // namespace libhelmkit
