#include "foundation/libhelmkit/HelmUrlText.h"

#include "foundation/libhelmkit/HelmHex.h"

namespace libhelmkit {

namespace {

bool IsUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

}  // namespace

std::string UrlEncodeText(const std::string& strText)
{
    std::string strOut;
    strOut.reserve(strText.size());
    for (char ch : strText)
    {
        unsigned char c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c))
            strOut += ch;
        else if (c == ' ')
            strOut += '+';
        else
        {
            strOut += '%';
            strOut += NibbleToHexChar(c >> 4);
            strOut += NibbleToHexChar(c & 0xF);
        }
    }
    return strOut;
}

std::string UrlDecodeText(const std::string& strText)
{
    std::string strOut;
    strOut.reserve(strText.size());
    for (size_t i = 0; i < strText.size(); ++i)
    {
        char c = strText[i];
        if (c == '+')
            strOut += ' ';
        else if (c == '%' && i + 2 < strText.size())
        {
            int nHigh = HexCharToNibble(strText[i + 1]);
            int nLow = HexCharToNibble(strText[i + 2]);
            strOut += static_cast<char>((nHigh * 16 + nLow) & 0xFF);
            i += 2;
        }
        else
            strOut += c;
    }
    return strOut;
}

}  // namespace libhelmkit
