#pragma once

#include <string>
#include <vector>

// Splitting, replacing, number tests and size text.

// Splits at every whole occurrence of strSeparator. Empty items between
// separators and a leading empty item stay; a trailing separator adds no
// empty item. An empty text or separator gives an empty vector.
std::vector<std::wstring> SplitBySeparator(const std::wstring& strText,
                                           const std::wstring& strSeparator);

// Splits at every character of strSeparators, drops empty items, appends the
// others to vecItems and returns how many were appended.
int SplitByChars(std::vector<std::string>& vecItems, const std::string& strText,
                 const std::string& strSeparators);
int SplitByCharsW(std::vector<std::wstring>& vecItems, const std::wstring& strText,
                  const std::wstring& strSeparators);

// Replaces every occurrence in place, never searching an inserted
// replacement again, and returns a copy of the result. An empty search text
// leaves the text unchanged.
std::wstring ReplaceAllWide(std::wstring& strText, const std::wstring& strSearch,
                            const std::wstring& strReplace);
std::string ReplaceAll(std::string& strText, const std::string& strSearch,
                       const std::string& strReplace);

// Replaces in a copy of szText; the search resumes one character past the
// point where the end of the search text would now be.
std::string ReplaceSubstring(const char* szText, const std::string& strSearch,
                             const std::string& strReplace);

// True when the text is one floating-point number with only white space
// around it ("12", " 3.5 ", "-4", "1e3"; not "", "12a", "0x1A").
bool IsNumeric(const std::string& strText);

// Reads the option and source from a setup file name of "_"-joined words:
// after the first word, the words before the first number form the option
// and those after it the source. Both outputs are left unchanged unless a
// number was seen.
void ParseSetupFileName(const std::string& strName, std::string& strOption,
                        std::string& strSource);

// Ordinal comparisons without case, as the file system compares names.
bool EqualsNoCase(const std::wstring& strA, const std::wstring& strB);
bool StartsWithNoCase(const std::wstring& strText, const std::wstring& strPrefix);

// The text in lower case, letter by letter as the system lowers names.
std::wstring LowerCase(std::wstring strText);

// "1.50MB", "2.00KB" or "512Byte" into szBuffer; returns szBuffer.
char* FormatFileSize(unsigned int nBytes, char* szBuffer, size_t nBufferSize);
