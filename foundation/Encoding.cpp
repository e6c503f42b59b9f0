#include "foundation/Encoding.h"

#include <cstdio>

const std::string g_Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

constexpr size_t kBase64AlphabetSize = 64;

// The classic locale's letters and digits, whatever the process locale.
bool IsAsciiAlnum(unsigned char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

} // namespace

char ToHexDigit(unsigned char nValue)
{
    nValue &= 0x0F;
    return static_cast<char>(nValue < 10 ? '0' + nValue : 'A' + nValue - 10);
}

int FromHexDigit(char chDigit)
{
    if (chDigit >= '0' && chDigit <= '9')
        return chDigit - '0';
    if (chDigit >= 'A' && chDigit <= 'F')
        return chDigit - 'A' + 10;
    if (chDigit >= 'a' && chDigit <= 'f')
        return chDigit - 'a' + 10;
    return -1;
}

std::string UrlEncode(const std::string& strText)
{
    std::string strOut;
    strOut.reserve(strText.size() * 3);
    for (char chRaw : strText) {
        const unsigned char ch = static_cast<unsigned char>(chRaw);
        if (IsAsciiAlnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
            strOut += static_cast<char>(ch);
        } else if (ch == ' ') {
            strOut += '+';
        } else {
            strOut += '%';
            strOut += ToHexDigit(ch >> 4);
            strOut += ToHexDigit(ch & 0x0F);
        }
    }
    return strOut;
}

std::string UrlDecode(const std::string& strText)
{
    std::string strOut;
    strOut.reserve(strText.size());
    for (size_t i = 0; i < strText.size(); ++i) {
        const char ch = strText[i];
        if (ch == '+') {
            strOut += ' ';
            continue;
        }
        if (ch == '%' && i + 2 < strText.size()) {
            const int nHigh = FromHexDigit(strText[i + 1]);
            const int nLow = FromHexDigit(strText[i + 2]);
            if (nHigh >= 0 && nLow >= 0) {
                strOut += static_cast<char>(nHigh * 16 + nLow);
                i += 2;
                continue;
            }
        }
        strOut += ch;
    }
    return strOut;
}

std::string AppendUrlQuery(const std::string& strUrl, const std::string& strQuery)
{
    if (strUrl.find('?') == std::string::npos)
        return strUrl + "?" + strQuery;
    std::string strOut;
    for (char ch : strUrl) {
        if (ch == '?')
            strOut += "?" + strQuery + "&";
        else
            strOut += ch;
    }
    return strOut;
}

std::string Base64EncodeBuffer(const unsigned char* pData, size_t nLength)
{
    std::string strOut;
    if (!pData || nLength == 0)
        return strOut;
    strOut.reserve((nLength + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= nLength; i += 3) {
        const unsigned long nGroup = (pData[i] << 16) | (pData[i + 1] << 8) | pData[i + 2];
        strOut += g_Base64Alphabet[(nGroup >> 18) & 0x3F];
        strOut += g_Base64Alphabet[(nGroup >> 12) & 0x3F];
        strOut += g_Base64Alphabet[(nGroup >> 6) & 0x3F];
        strOut += g_Base64Alphabet[nGroup & 0x3F];
    }
    const size_t nRest = nLength - i;
    if (nRest > 0) {
        unsigned long nGroup = pData[i] << 16;
        if (nRest == 2)
            nGroup |= pData[i + 1] << 8;
        strOut += g_Base64Alphabet[(nGroup >> 18) & 0x3F];
        strOut += g_Base64Alphabet[(nGroup >> 12) & 0x3F];
        strOut += nRest == 2 ? g_Base64Alphabet[(nGroup >> 6) & 0x3F] : '=';
        strOut += '=';
    }
    return strOut;
}

std::string CustomBase64EncodeBytes(const std::vector<unsigned char>& vecData,
                                    const std::string& strAlphabet)
{
    std::string strOut;
    if (strAlphabet.size() < kBase64AlphabetSize)
        return strOut;
    // Bits wait in the accumulator until six of them can be emitted; only
    // its low bits matter, so the unsigned wrap-around is harmless.
    unsigned int nAccumulator = 0;
    int nBits = -6;
    for (unsigned char nByte : vecData) {
        nAccumulator = (nAccumulator << 8) + nByte;
        nBits += 8;
        while (nBits >= 0) {
            strOut += strAlphabet[(nAccumulator >> nBits) & 0x3F];
            nBits -= 6;
        }
    }
    if (nBits > -6)
        strOut += strAlphabet[(nAccumulator << -nBits) & 0x3F];  // left-aligned
    while (strOut.size() % 4 != 0)
        strOut += '=';
    return strOut;
}

std::string CustomBase64Encode(const std::string& strData, const std::string& strAlphabet)
{
    return CustomBase64EncodeBytes(std::vector<unsigned char>(strData.begin(), strData.end()),
                                   strAlphabet);
}

std::vector<unsigned char> CustomBase64DecodeBytes(const std::string& strText,
                                                   const std::string& strAlphabet)
{
    int table[256];
    for (int& nEntry : table)
        nEntry = -1;
    const size_t nUsed = strAlphabet.size() < kBase64AlphabetSize ? strAlphabet.size()
                                                                   : kBase64AlphabetSize;
    for (size_t i = 0; i < nUsed; ++i)
        table[static_cast<unsigned char>(strAlphabet[i])] = static_cast<int>(i);

    std::vector<unsigned char> vecOut;
    vecOut.reserve(strText.size() * 3 / 4);
    unsigned int nAccumulator = 0;
    int nBits = -8;
    for (char chRaw : strText) {
        const int nValue = table[static_cast<unsigned char>(chRaw)];
        if (nValue < 0) {
            if (chRaw == '=')
                break;
            continue;
        }
        nAccumulator = (nAccumulator << 6) + static_cast<unsigned int>(nValue);
        nBits += 6;
        if (nBits >= 0) {
            vecOut.push_back(static_cast<unsigned char>((nAccumulator >> nBits) & 0xFF));
            nBits -= 8;
        }
    }
    return vecOut;
}

std::string CustomBase64Decode(const std::string& strText, const std::string& strAlphabet)
{
    const std::vector<unsigned char> vecData = CustomBase64DecodeBytes(strText, strAlphabet);
    return std::string(vecData.begin(), vecData.end());
}

void CustomBase64Demo()
{
    // A sample in the GBK code page: "Base64 测试 123".
    static const char kSample[] = "Base64 \xB2\xE2\xCA\xD4 123";
    static const char kTestAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string strEncoded = CustomBase64Encode(kSample, kTestAlphabet);
    const std::string strDecoded = CustomBase64Decode(strEncoded, kTestAlphabet);
    printf("%s\n%s\n%s\n", kSample, strEncoded.c_str(), strDecoded.c_str());
}
