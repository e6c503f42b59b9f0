#pragma once
// Standard Base64 (RFC 4648 alphabet, '=' padding).

#include <cstddef>
#include <string>

namespace libhelmkit {

// "A-Za-z0-9+/", built before the entry point.
extern const std::string g_LibBase64Chars;

std::string Base64Encode(const unsigned char* pBytes, size_t nCount);
// Decodes up to the first '=' or the first character outside the alphabet;
// the rest of the text is ignored.
std::string Base64Decode(const std::string& strText);
bool IsBase64Char(unsigned char c);

}  // namespace libhelmkit
