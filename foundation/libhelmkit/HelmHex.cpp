#include "foundation/libhelmkit/HelmHex.h"

#include <cstring>

namespace libhelmkit {

namespace {

// The digit value the two hex readers use; it agrees with HexCharToNibble
// for letters and digits.
int DigitValue(char ch)
{
    int c = static_cast<unsigned char>(ch);
    if (c > 0x60)
        return c - 87;
    if (c <= 0x40)
        return c - 48;
    return c - 55;
}

}  // namespace

char NibbleToHexChar(int nValue)
{
    return "0123456789ABCDEF"[nValue & 0xF];
}

int HexCharToNibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return static_cast<unsigned char>(c);
}

void BytesToHexText(const unsigned char* pBytes, char* pOut, size_t nCount)
{
    if (!pBytes)
    {
        pOut[0] = '\0';
        return;
    }
    for (size_t i = 0; i < nCount; ++i)
    {
        pOut[2 * i] = NibbleToHexChar(pBytes[i] >> 4);
        pOut[2 * i + 1] = NibbleToHexChar(pBytes[i] & 0xF);
    }
    pOut[2 * nCount] = '\0';
}

void HexTextToBytes(const char* pszHex, unsigned char* pOut, size_t nCount)
{
    if (!pszHex)
    {
        std::memset(pOut, 0, nCount);
        return;
    }
    // Only the text's own digits are read, never what follows its end.
    size_t nLength = std::strlen(pszHex);
    auto digit = [&](size_t i) { return i < nLength ? DigitValue(pszHex[i]) : 0; };
    if (nCount == 1)
    {
        pOut[0] = static_cast<unsigned char>(digit(0));
        return;
    }
    for (size_t i = 0; i < nCount; ++i)
        pOut[i] = static_cast<unsigned char>(digit(2 * i) * 16 + digit(2 * i + 1));
}

void HexTextToBytesPadded(const char* pszHex, unsigned char* pOut, size_t nCount)
{
    if (!pszHex)
    {
        std::memset(pOut, 0, nCount);
        return;
    }
    size_t nDigits = 2 * nCount;
    size_t nLength = std::strlen(pszHex);
    size_t nPadding = nLength < nDigits ? nDigits - nLength : 0;
    auto digit = [&](size_t i) { return i < nPadding ? 0 : DigitValue(pszHex[i - nPadding]); };
    for (size_t i = 0; i < nCount; ++i)
        pOut[i] = static_cast<unsigned char>(digit(2 * i) * 16 + digit(2 * i + 1));
}

const char* FindInBuffer(const char* pBuffer, const char* pszPattern, size_t nSize)
{
    size_t nPattern = std::strlen(pszPattern);
    if (nPattern > nSize)
        return nullptr;
    for (size_t p = 0; p + nPattern <= nSize; ++p)
    {
        if (std::memcmp(pBuffer + p, pszPattern, nPattern) == 0)
            return pBuffer + p;
    }
    return nullptr;
}

}  // namespace libhelmkit
