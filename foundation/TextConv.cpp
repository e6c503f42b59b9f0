#include "foundation/TextConv.h"

#include <vector>
#include <windows.h>

namespace {

constexpr wchar_t kReplacementChar = 0xFFFD;

// Whole NUL-terminated text; the result stops at its first NUL.
std::wstring NarrowCharsToWide(const char* szText, UINT nCodePage)
{
    const int nCount = MultiByteToWideChar(nCodePage, 0, szText, -1, nullptr, 0);
    if (nCount <= 0)
        return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(nCount) + 1, L'\0');
    MultiByteToWideChar(nCodePage, 0, szText, -1, buffer.data(), nCount);
    return std::wstring(buffer.data());
}

std::string WideCharsToNarrow(const wchar_t* szText, UINT nCodePage)
{
    if (!szText)
        return std::string();
    const int nCount = WideCharToMultiByte(nCodePage, 0, szText, -1, nullptr, 0, nullptr, nullptr);
    if (nCount <= 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(nCount) + 1, '\0');
    WideCharToMultiByte(nCodePage, 0, szText, -1, buffer.data(), nCount, nullptr, nullptr);
    return std::string(buffer.data());
}

void AppendUtf8(std::string& strOut, unsigned long nCode)
{
    if (nCode < 0x80) {
        strOut += static_cast<char>(nCode);
    } else if (nCode < 0x800) {
        strOut += static_cast<char>(0xC0 | (nCode >> 6));
        strOut += static_cast<char>(0x80 | (nCode & 0x3F));
    } else if (nCode < 0x10000) {
        strOut += static_cast<char>(0xE0 | (nCode >> 12));
        strOut += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (nCode & 0x3F));
    } else {
        strOut += static_cast<char>(0xF0 | (nCode >> 18));
        strOut += static_cast<char>(0x80 | ((nCode >> 12) & 0x3F));
        strOut += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (nCode & 0x3F));
    }
}

bool IsHighSurrogate(unsigned nUnit) { return nUnit >= 0xD800 && nUnit <= 0xDBFF; }
bool IsLowSurrogate(unsigned nUnit) { return nUnit >= 0xDC00 && nUnit <= 0xDFFF; }

// Length of the sequence a lead byte starts, 0 when it cannot start one.
size_t Utf8SequenceLength(unsigned char nLead)
{
    if (nLead < 0x80)
        return 1;
    if ((nLead & 0xE0) == 0xC0)
        return 2;
    if ((nLead & 0xF0) == 0xE0)
        return 3;
    if ((nLead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

void AppendUtf16(std::wstring& strOut, unsigned long nCode)
{
    if (nCode < 0x10000) {
        strOut += static_cast<wchar_t>(nCode);
    } else if (nCode <= 0x10FFFF) {
        nCode -= 0x10000;
        strOut += static_cast<wchar_t>(0xD800 | (nCode >> 10));
        strOut += static_cast<wchar_t>(0xDC00 | (nCode & 0x3FF));
    } else {
        strOut += kReplacementChar;
    }
}

} // namespace

std::wstring AnsiToWide(const std::string& strText)
{
    return NarrowCharsToWide(strText.c_str(), CP_ACP);
}

void AnsiToWideString(const std::string& strText, std::wstring& strOut)
{
    strOut = NarrowCharsToWide(strText.c_str(), CP_ACP);
}

std::string WideToOem(const std::wstring& strText)
{
    return WideCharsToNarrow(strText.c_str(), CP_OEMCP);
}

void WideToOemString(const std::wstring& strText, std::string& strOut)
{
    WideCharsToOem(strText.c_str(), strOut);
}

void WideCharsToOem(const wchar_t* szText, std::string& strOut)
{
    strOut = WideCharsToNarrow(szText, CP_OEMCP);
}

void WideToAnsiString(const std::wstring& strText, std::string& strOut)
{
    WideCharsToAnsi(strText.c_str(), strOut);
}

void WideCharsToAnsi(const wchar_t* szText, std::string& strOut)
{
    strOut = WideCharsToNarrow(szText, CP_ACP);
}

std::string WideToAnsi(const std::wstring& strText)
{
    if (strText.empty())
        return std::string();
    const int nLength = static_cast<int>(strText.size());
    const int nCount =
        WideCharToMultiByte(CP_ACP, 0, strText.data(), nLength, nullptr, 0, nullptr, nullptr);
    if (nCount <= 0)
        return std::string();
    std::string strOut(static_cast<size_t>(nCount), '\0');
    WideCharToMultiByte(CP_ACP, 0, strText.data(), nLength, &strOut[0], nCount, nullptr, nullptr);
    return strOut;
}

std::wstring AnsiToWideLen(const std::string& strText)
{
    if (strText.empty())
        return std::wstring();
    const int nLength = static_cast<int>(strText.size());
    const int nCount = MultiByteToWideChar(CP_ACP, 0, strText.data(), nLength, nullptr, 0);
    if (nCount <= 0)
        return std::wstring();
    std::wstring strOut(static_cast<size_t>(nCount), L'\0');
    MultiByteToWideChar(CP_ACP, 0, strText.data(), nLength, &strOut[0], nCount);
    return strOut;
}

std::string WideToUtf8(const std::wstring& strText)
{
    std::string strOut;
    strOut.reserve(strText.size() * 3);
    for (size_t i = 0; i < strText.size(); ++i) {
        const unsigned nUnit = static_cast<unsigned>(strText[i]) & 0xFFFF;
        if (IsHighSurrogate(nUnit) && i + 1 < strText.size() &&
            IsLowSurrogate(static_cast<unsigned>(strText[i + 1]) & 0xFFFF)) {
            const unsigned nLow = static_cast<unsigned>(strText[++i]) & 0xFFFF;
            AppendUtf8(strOut, 0x10000 + ((nUnit - 0xD800) << 10) + (nLow - 0xDC00));
        } else if (IsHighSurrogate(nUnit) || IsLowSurrogate(nUnit)) {
            AppendUtf8(strOut, kReplacementChar);
        } else {
            AppendUtf8(strOut, nUnit);
        }
    }
    return strOut;
}

std::wstring Utf8ToWide(const std::string& strText)
{
    std::wstring strOut;
    strOut.reserve(strText.size());
    size_t i = 0;
    while (i < strText.size()) {
        const unsigned char nLead = static_cast<unsigned char>(strText[i]);
        const size_t nLength = Utf8SequenceLength(nLead);
        if (nLength == 0) {
            strOut += kReplacementChar;
            ++i;
            continue;
        }
        unsigned long nCode = nLength == 1 ? nLead : (nLead & (0x7F >> nLength));
        size_t nTaken = 1;
        while (nTaken < nLength && i + nTaken < strText.size()) {
            const unsigned char nNext = static_cast<unsigned char>(strText[i + nTaken]);
            if ((nNext & 0xC0) != 0x80)
                break;
            nCode = (nCode << 6) | (nNext & 0x3F);
            ++nTaken;
        }
        if (nTaken < nLength) {
            // Cut off or broken: resume at the byte that did not fit.
            strOut += kReplacementChar;
        } else {
            // Three-byte surrogate halves are kept as units, so text that
            // encoded a pair as two such sequences reads back as the pair.
            AppendUtf16(strOut, nCode);
        }
        i += nTaken;
    }
    return strOut;
}

std::string Utf8ToAnsi(const std::string& strText)
{
    return WideToAnsi(Utf8ToWide(strText));
}

std::string AnsiToUtf8(const std::string& strText)
{
    return WideToUtf8(AnsiToWideLen(strText));
}

bool IsAnsiExact(const std::wstring& strText)
{
    return AnsiToWide(WideToAnsi(strText)) == strText;
}
