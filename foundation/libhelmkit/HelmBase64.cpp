#include "foundation/libhelmkit/HelmBase64.h"

namespace libhelmkit {

const std::string g_LibBase64Chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsBase64Char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::string Base64Encode(const unsigned char* pBytes, size_t nCount)
{
    std::string strOut;
    strOut.reserve((nCount + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= nCount; i += 3)
    {
        unsigned char b0 = pBytes[i], b1 = pBytes[i + 1], b2 = pBytes[i + 2];
        strOut += g_LibBase64Chars[b0 >> 2];
        strOut += g_LibBase64Chars[((b0 & 3) << 4) | (b1 >> 4)];
        strOut += g_LibBase64Chars[((b1 & 15) << 2) | (b2 >> 6)];
        strOut += g_LibBase64Chars[b2 & 63];
    }
    size_t nLeft = nCount - i;
    if (nLeft > 0)
    {
        unsigned char b0 = pBytes[i];
        unsigned char b1 = nLeft > 1 ? pBytes[i + 1] : 0;
        strOut += g_LibBase64Chars[b0 >> 2];
        strOut += g_LibBase64Chars[((b0 & 3) << 4) | (b1 >> 4)];
        if (nLeft > 1)
            strOut += g_LibBase64Chars[(b1 & 15) << 2];
        strOut.append(3 - nLeft, '=');
    }
    return strOut;
}

std::string Base64Decode(const std::string& strText)
{
    std::string strOut;
    unsigned char group[4];
    int nInGroup = 0;
    for (char ch : strText)
    {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '=' || !IsBase64Char(c))
            break;
        group[nInGroup++] = static_cast<unsigned char>(g_LibBase64Chars.find(static_cast<char>(c)));
        if (nInGroup == 4)
        {
            strOut += static_cast<char>((group[0] << 2) | (group[1] >> 4));
            strOut += static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2));
            strOut += static_cast<char>(((group[2] & 3) << 6) | group[3]);
            nInGroup = 0;
        }
    }
    // Two or three characters left give one or two bytes; one gives none.
    if (nInGroup >= 2)
        strOut += static_cast<char>((group[0] << 2) | (group[1] >> 4));
    if (nInGroup == 3)
        strOut += static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2));
    return strOut;
}

}  // namespace libhelmkit
