#pragma once
// File names and paths as text: allowed characters, sanitising, separators.

#include <cstddef>
#include <string>

namespace libhelmkit {

// Bytes from 0x80 up, ASCII letters and digits, and "$%'-_@{}()~!#&. ".
bool IsFileNameChar(unsigned char c);
// Copies pszSource into pszDest (at least as long as the source plus 1),
// every character that cannot stand in a file name turned into a blank;
// with bTrim the result is then trimmed (TrimBuffer).
void SanitizeFileName(const char* pszSource, char* pszDest, bool bTrim);
// As SanitizeFileName, but separators and a drive letter's colon stay and
// the other characters become '_'.
void SanitizePathText(const char* pszSource, char* pszDest);
// In place; both return the text's length.
size_t ToForwardSlashes(char* pszText);
size_t ToBackslashes(char* pszText);
// Ends the text with exactly one '/' (a trailing '\' becomes '/').
void EnsureTrailingSlash(std::string& strPath);
// The path up to and including its last '/' or '\'; strFolder is left as it
// was when the path has no separator.
void GetFolderOfPathText(const std::string& strPath, std::string& strFolder);

}  // namespace libhelmkit
