#include "foundation/StringUtil.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

template <typename String>
int SplitByCharSet(std::vector<String>& vecItems, const String& strText,
                   const String& strSeparators)
{
    if (strText.empty() || strSeparators.empty())
        return 0;
    int nAppended = 0;
    size_t nStart = 0;
    while (nStart <= strText.size()) {
        size_t nEnd = strText.find_first_of(strSeparators, nStart);
        if (nEnd == String::npos)
            nEnd = strText.size();
        if (nEnd > nStart) {
            vecItems.push_back(strText.substr(nStart, nEnd - nStart));
            ++nAppended;
        }
        nStart = nEnd + 1;
    }
    return nAppended;
}

template <typename String>
String ReplaceEvery(String& strText, const String& strSearch, const String& strReplace)
{
    if (strSearch.empty())
        return strText;
    for (size_t nPos = strText.find(strSearch); nPos != String::npos;
         nPos = strText.find(strSearch, nPos + strReplace.size())) {
        strText.replace(nPos, strSearch.size(), strReplace);
    }
    return strText;
}

} // namespace

std::vector<std::wstring> SplitBySeparator(const std::wstring& strText,
                                           const std::wstring& strSeparator)
{
    std::vector<std::wstring> vecItems;
    if (strText.empty() || strSeparator.empty())
        return vecItems;
    size_t nStart = 0;
    for (size_t nPos = strText.find(strSeparator); nPos != std::wstring::npos;
         nPos = strText.find(strSeparator, nStart)) {
        vecItems.push_back(strText.substr(nStart, nPos - nStart));
        nStart = nPos + strSeparator.size();
    }
    if (nStart < strText.size())
        vecItems.push_back(strText.substr(nStart));
    return vecItems;
}

int SplitByChars(std::vector<std::string>& vecItems, const std::string& strText,
                 const std::string& strSeparators)
{
    return SplitByCharSet(vecItems, strText, strSeparators);
}

int SplitByCharsW(std::vector<std::wstring>& vecItems, const std::wstring& strText,
                  const std::wstring& strSeparators)
{
    return SplitByCharSet(vecItems, strText, strSeparators);
}

std::wstring ReplaceAllWide(std::wstring& strText, const std::wstring& strSearch,
                            const std::wstring& strReplace)
{
    return ReplaceEvery(strText, strSearch, strReplace);
}

std::string ReplaceAll(std::string& strText, const std::string& strSearch,
                       const std::string& strReplace)
{
    return ReplaceEvery(strText, strSearch, strReplace);
}

std::string ReplaceSubstring(const char* szText, const std::string& strSearch,
                             const std::string& strReplace)
{
    std::string strText = szText ? szText : "";
    if (strSearch.empty())
        return strText;
    // The resume point never moves back before the match, so every further
    // match takes at least one character of the original text and the
    // walk ends even when the replacement is much shorter.
    const size_t nSkip = strReplace.size() + 1 > strSearch.size()
                             ? strReplace.size() + 1 - strSearch.size()
                             : 0;
    for (size_t nPos = strText.find(strSearch); nPos != std::string::npos;
         nPos = strText.find(strSearch, nPos + nSkip)) {
        strText.replace(nPos, strSearch.size(), strReplace);
    }
    return strText;
}

bool IsNumeric(const std::string& strText)
{
    std::istringstream stream(strText);
    double dValue = 0;
    if (!(stream >> dValue))
        return false;
    char chRest = 0;
    return !(stream >> chRest);
}

void ParseSetupFileName(const std::string& strName, std::string& strOption,
                        std::string& strSource)
{
    if (strName.empty())
        return;
    std::vector<std::string> vecWords;
    SplitByChars(vecWords, strName, "_");
    if (vecWords.size() <= 1)
        return;

    bool bNumberSeen = false;
    std::string strParsedOption;
    std::string strParsedSource;
    for (size_t i = 1; i < vecWords.size(); ++i) {
        const std::string& strWord = vecWords[i];
        if (IsNumeric(strWord)) {
            bNumberSeen = true;
            continue;
        }
        std::string& strTarget = bNumberSeen ? strParsedSource : strParsedOption;
        if (!strTarget.empty())
            strTarget += '_';
        strTarget += strWord;
    }
    if (bNumberSeen) {
        strOption = strParsedOption;
        strSource = strParsedSource;
    }
}

char* FormatFileSize(unsigned int nBytes, char* szBuffer, size_t nBufferSize)
{
    if (!szBuffer || nBufferSize == 0)
        return szBuffer;
    memset(szBuffer, 0, nBufferSize);
    if (nBytes > 1048576u)
        snprintf(szBuffer, nBufferSize, "%.2fMB", nBytes / 1048576.0);
    else if (nBytes > 1024u)
        snprintf(szBuffer, nBufferSize, "%.2fKB", nBytes / 1024.0);
    else
        snprintf(szBuffer, nBufferSize, "%uByte", nBytes);
    return szBuffer;
}

bool EqualsNoCase(const std::wstring& strA, const std::wstring& strB)
{
    return CompareStringOrdinal(strA.c_str(), static_cast<int>(strA.size()), strB.c_str(),
                                static_cast<int>(strB.size()), TRUE) == CSTR_EQUAL;
}

bool StartsWithNoCase(const std::wstring& strText, const std::wstring& strPrefix)
{
    return strText.size() >= strPrefix.size() &&
           CompareStringOrdinal(strText.c_str(), static_cast<int>(strPrefix.size()), strPrefix.c_str(),
                                static_cast<int>(strPrefix.size()), TRUE) == CSTR_EQUAL;
}

std::wstring LowerCase(std::wstring strText)
{
    if (!strText.empty())
        CharLowerBuffW(&strText[0], static_cast<DWORD>(strText.size()));
    return strText;
}
