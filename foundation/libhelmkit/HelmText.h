#pragma once
// Trimming, case, comparison and slicing of narrow text.

#include <cstddef>
#include <string>

namespace libhelmkit {

// Removes blanks, tabs, CR, LF and 0x1F at both ends, in place; returns the
// new terminator.
char* TrimBuffer(char* pszText);
// These trim the CRT's white space (blank, tab, LF, VT, FF, CR) in place.
std::string& TrimLeftText(std::string& strText);
std::string& TrimRightText(std::string& strText);
std::string& TrimText(std::string& strText);
std::string TrimmedText(const std::string& strText);

char ToUpperAscii(char c);
char ToLowerAscii(char c);
// ASCII letters change case; a byte 0x81 to 0xFE and the byte after it are
// left alone as a double-byte character. Both return the terminator.
char* ToUpperBuffer(char* pszText);
char* ToLowerBuffer(char* pszText);
// The CRT's toupper / tolower on every character.
void ToUpperText(std::string& strText);
void ToLowerText(std::string& strText);

// Negative, 0 or positive; a text that is a prefix of the other is smaller.
int CompareTextNoCase(const std::string& strA, const char* pszB);
int CompareTextNoCase(const std::string& strA, const std::string& strB);
bool StartsWith(const std::string& strText, const std::string& strPrefix);
bool EndsWith(const std::string& strText, const std::string& strSuffix);

// The first (last) n characters. A negative n counts from the other end:
// LeftText("hello", -2) is "llo", RightText("hello", -2) is "hel".
std::string LeftText(const std::string& strText, int n);
std::string RightText(const std::string& strText, int n);
// Removes the first n characters of the buffer (all of them when n exceeds
// its length).
void DropLeadingChars(char* pszText, size_t n);
// Removes every CR and LF from the buffer, in place.
void RemoveLineBreaks(char* pszText);

}  // namespace libhelmkit
