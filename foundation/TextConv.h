#pragma once

#include <string>

// Conversions between narrow and wide (UTF-16) text.
//
// ANSI is the active ANSI code page, the one the narrow file and registry
// functions read: narrow paths and registry values go through it. OEM is the
// console's code page and is only for text shown on a console. A failed
// Windows conversion gives an empty or shorter result; nothing is reported.

// Whole NUL-terminated text, ANSI to wide.
std::wstring AnsiToWide(const std::string& strText);
void AnsiToWideString(const std::string& strText, std::wstring& strOut);

// Whole NUL-terminated text, wide to OEM.
std::string WideToOem(const std::wstring& strText);
void WideToOemString(const std::wstring& strText, std::string& strOut);
void WideCharsToOem(const wchar_t* szText, std::string& strOut);

// Whole NUL-terminated text, wide to ANSI.
void WideToAnsiString(const std::wstring& strText, std::string& strOut);
void WideCharsToAnsi(const wchar_t* szText, std::string& strOut);

// Over the string's whole length: embedded NULs pass through.
std::string WideToAnsi(const std::wstring& strText);
// True when the text comes back unchanged from the ANSI code page: no
// character is replaced or mapped onto a look-alike on the way, so its
// narrow form names what the wide one names.
bool IsAnsiExact(const std::wstring& strText);
std::wstring AnsiToWideLen(const std::string& strText);

// UTF-16 to UTF-8: a surrogate pair becomes one four-byte sequence, a lone
// surrogate becomes U+FFFD.
std::string WideToUtf8(const std::wstring& strText);
// UTF-8 to UTF-16: characters above U+FFFF become surrogate pairs; a
// malformed or cut-off sequence becomes U+FFFD.
std::wstring Utf8ToWide(const std::string& strText);

std::string Utf8ToAnsi(const std::string& strText);
std::string AnsiToUtf8(const std::string& strText);
