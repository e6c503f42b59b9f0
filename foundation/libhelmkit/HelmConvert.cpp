#include "foundation/libhelmkit/HelmConvert.h"

#include <windows.h>

#include <utf8.h>

#include <cstdlib>
#include <vector>

namespace libhelmkit {

namespace {

bool IsHighSurrogate(unsigned u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLowSurrogate(unsigned u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

void AppendUtf8(std::string& strOut, unsigned cp)
{
    if (cp < 0x80)
        strOut += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        strOut += static_cast<char>(0xC0 | (cp >> 6));
        strOut += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        strOut += static_cast<char>(0xE0 | (cp >> 12));
        strOut += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        strOut += static_cast<char>(0xF0 | (cp >> 18));
        strOut += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        strOut += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string Utf16ToUtf8(const std::wstring& strWide)
{
    std::string strOut;
    strOut.reserve(strWide.size() * 3);
    for (size_t i = 0; i < strWide.size(); ++i)
    {
        unsigned u = static_cast<unsigned>(strWide[i]) & 0xFFFF;
        if (IsHighSurrogate(u) && i + 1 < strWide.size() && IsLowSurrogate(strWide[i + 1] & 0xFFFF))
        {
            unsigned low = static_cast<unsigned>(strWide[++i]) & 0xFFFF;
            AppendUtf8(strOut, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        }
        else if (IsHighSurrogate(u) || IsLowSurrogate(u))
            AppendUtf8(strOut, 0xFFFD);  // UTF-8 has no form for half a pair
        else
            AppendUtf8(strOut, u);
    }
    return strOut;
}

std::wstring Utf8ToUtf16(const std::string& strUtf8)
{
    if (!IsValidUtf8(strUtf8))
        return std::wstring();
    std::wstring strOut;
    strOut.reserve(strUtf8.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(strUtf8.data());
    const unsigned char* pEnd = p + strUtf8.size();
    while (p < pEnd)
    {
        unsigned lead = *p;
        if (lead < 0x80)
        {
            strOut += static_cast<wchar_t>(lead);
            p += 1;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            strOut += static_cast<wchar_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            strOut += static_cast<wchar_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        }
        else
        {
            unsigned cp = ((lead & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            cp -= 0x10000;
            strOut += static_cast<wchar_t>(0xD800 + (cp >> 10));
            strOut += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            p += 4;
        }
    }
    return strOut;
}

std::string WideToAcp(const std::wstring& strWide)
{
    if (strWide.empty())
        return std::string();
    int nLength = static_cast<int>(strWide.size());
    int nSize = WideCharToMultiByte(CP_ACP, 0, strWide.data(), nLength, nullptr, 0, nullptr, nullptr);
    if (nSize <= 0)
        return std::string();
    std::string strOut(static_cast<size_t>(nSize), '\0');
    WideCharToMultiByte(CP_ACP, 0, strWide.data(), nLength, &strOut[0], nSize, nullptr, nullptr);
    return strOut;
}

std::wstring AcpToWide(const std::string& strAnsi)
{
    if (strAnsi.empty())
        return std::wstring();
    int nLength = static_cast<int>(strAnsi.size());
    int nSize = MultiByteToWideChar(CP_ACP, 0, strAnsi.data(), nLength, nullptr, 0);
    if (nSize <= 0)
        return std::wstring();
    std::wstring strOut(static_cast<size_t>(nSize), L'\0');
    MultiByteToWideChar(CP_ACP, 0, strAnsi.data(), nLength, &strOut[0], nSize);
    return strOut;
}

std::string Utf8ToAcp(const std::string& strUtf8)
{
    return WideToAcp(Utf8ToUtf16(strUtf8));
}

std::string AcpToUtf8(const std::string& strAnsi)
{
    return Utf16ToUtf8(AcpToWide(strAnsi));
}

std::wstring LocaleToWide(const std::string& strText)
{
    std::vector<wchar_t> buffer(strText.size() + 1, L'\0');
    size_t nConverted = std::mbstowcs(buffer.data(), strText.c_str(), strText.size());
    if (nConverted == static_cast<size_t>(-1))
        return std::wstring();
    return std::wstring(buffer.data());
}

std::string WideToLocale(const std::wstring& strWide)
{
    std::vector<char> buffer(2 * strWide.size() + 1, '\0');
    size_t nConverted = std::wcstombs(buffer.data(), strWide.c_str(), 2 * strWide.size());
    if (nConverted == static_cast<size_t>(-1))
        return std::string();
    return std::string(buffer.data());
}

bool IsValidUtf8(const std::string& strText)
{
    return utf8::is_valid(strText.begin(), strText.end());
}

}  // namespace libhelmkit
