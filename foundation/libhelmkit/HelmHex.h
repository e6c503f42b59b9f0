#pragma once
// Hex text and byte buffers.

#include <cstddef>

namespace libhelmkit {

// 0..15 to '0'..'9', 'A'..'F'.
char NibbleToHexChar(int nValue);
// '0'..'9' to 0..9 and letters of either case to 10..35; any other byte is
// returned as it is.
int HexCharToNibble(char c);
// Two upper-case digits per byte, high half first, then a terminator;
// pOut holds 2 x nCount + 1 bytes. A null pBytes gives an empty text.
void BytesToHexText(const unsigned char* pBytes, char* pOut, size_t nCount);
// nCount bytes from the text's leading digit pairs (nCount 1 takes only the
// first digit). Digits missing at the end of the text count as 0; a null
// text zero-fills the output.
void HexTextToBytes(const char* pszHex, unsigned char* pOut, size_t nCount);
// The text right-aligned in 2 x nCount digits (missing leading digits are 0;
// a longer text is read from its start). A null text zero-fills the output.
void HexTextToBytesPadded(const char* pszHex, unsigned char* pOut, size_t nCount);
// The first place in the buffer's nSize bytes where the pattern's bytes
// (without its terminator) occur, or null.
const char* FindInBuffer(const char* pBuffer, const char* pszPattern, size_t nSize);

}  // namespace libhelmkit
