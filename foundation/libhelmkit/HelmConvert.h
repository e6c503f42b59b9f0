#pragma once
// Conversions between UTF-16, UTF-8, the ANSI code page and the CRT locale.

#include <string>

namespace libhelmkit {

// Characters above U+FFFF (a surrogate pair) become one 4-byte sequence; a
// lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::wstring& strWide);
// Empty for text that is not valid UTF-8; sequences of 4 bytes become a
// surrogate pair.
std::wstring Utf8ToUtf16(const std::string& strUtf8);
// Over the string's whole length, so embedded NULs pass through.
std::string WideToAcp(const std::wstring& strWide);
std::wstring AcpToWide(const std::string& strAnsi);
std::string Utf8ToAcp(const std::string& strUtf8);
std::string AcpToUtf8(const std::string& strAnsi);
// Through the CRT's current locale (mbstowcs / wcstombs); empty when the
// text does not convert.
std::wstring LocaleToWide(const std::string& strText);
std::string WideToLocale(const std::wstring& strWide);
// The whole string is UTF-8 as RFC 3629 defines it.
bool IsValidUtf8(const std::string& strText);

}  // namespace libhelmkit
