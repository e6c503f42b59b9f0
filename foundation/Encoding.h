#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Percent-encoding for URLs and Base64 text, with the standard alphabet or
// with one the caller supplies.

// The standard Base64 alphabet of RFC 4648.
extern const std::string g_Base64Alphabet;

// ASCII letters, digits and "-_.~" are kept, a blank becomes "+", every
// other byte "%XX" with upper-case hex digits.
std::string UrlEncode(const std::string& strText);
// "+" becomes a blank and "%XX" its byte; a "%" not followed by two hex
// digits is kept as it is.
std::string UrlDecode(const std::string& strText);

// 0..15 to '0'..'9', 'A'..'F'.
char ToHexDigit(unsigned char nValue);
// The value of a hex digit of either case, or -1 for any other character.
int FromHexDigit(char chDigit);

// Appends a query: "?query" when the URL has none, else the query is put
// first after every "?" and joined with "&".
std::string AppendUrlQuery(const std::string& strUrl, const std::string& strQuery);

// Standard Base64 with "=" padding and no line breaks.
std::string Base64EncodeBuffer(const unsigned char* pData, size_t nLength);

// Base64 over the first 64 characters of strAlphabet, "=" padding. An
// alphabet of fewer than 64 characters cannot carry every 6-bit value and
// gives empty text.
std::string CustomBase64EncodeBytes(const std::vector<unsigned char>& vecData,
                                    const std::string& strAlphabet);
std::string CustomBase64Encode(const std::string& strData, const std::string& strAlphabet);

// Decodes text of that alphabet: unknown characters (line breaks among
// them) are skipped, and "=" ends the text unless the alphabet holds it.
std::vector<unsigned char> CustomBase64DecodeBytes(const std::string& strText,
                                                   const std::string& strAlphabet);
std::string CustomBase64Decode(const std::string& strText, const std::string& strAlphabet);

// Encodes and decodes a fixed sample and prints the three texts to stdout.
void CustomBase64Demo();
