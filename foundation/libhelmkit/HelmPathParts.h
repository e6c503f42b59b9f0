#pragma once
// Path text: split, join, separators, folder and file name, absolute test.
// The library writes paths with '/'; ANSI paths unless the name ends in Utf8.

#include <cstddef>
#include <string>

namespace libhelmkit {

// The CRT's split of the path into the file name and the extension (with its
// dot); each buffer holds nNameSize resp. nExtSize bytes. Returns the CRT's
// error code, 0 on success.
int SplitFileName(const char* pszPath, char* pszName, size_t nNameSize, char* pszExt, size_t nExtSize);
// After trimming: a letter, a colon and a separator, or two equal leading
// separators ("//" or "\\"). Only the first 259 characters count.
bool IsAbsolutePath(const char* pszPath);

char GetBackslashChar();
char GetSlashChar(int nUnused = 0);

// Both return the number of '/' turned into '\'.
size_t ToBackslashesCopy(const std::string& strText, std::string& strOut);
size_t ToBackslashesText(std::string& strText);
// In place on a NUL-terminated buffer: '\' to '/', resp. '/' to '\'.
void ReplaceBackslashesInBuffer(char* pszText);
void ReplaceSlashesInBuffer(char* pszText);
// Every '\' becomes '/'. The text goes through UTF-16, so the trail byte 0x5C
// of a double-byte character is never taken for a separator. Returns a copy
// of the changed path.
std::string NormalizeSlashes(std::string& strPath);

// Appends '/' unless the base is empty or ends in a separator, then the name;
// returns a copy of the changed base.
std::string JoinPath(std::string& strBase, const std::string& strName);

// The folder part, up to and including the last separator ('/' when the path
// holds one, else '\'). Returns its length; it is copied only when shorter
// than nSize, else the buffer is left empty.
size_t GetFolderOfPath(const char* pszPath, char* pszOut, size_t nSize);
// The text after the last '/' (a '\' is an ordinary character here); the
// length is returned and the text copied as GetFolderOfPath does.
size_t GetFileNameOfPath(const char* pszPath, char* pszOut, size_t nSize);

std::string Utf8PathToBackslashes(const std::string& strPath);
// Changes the path in place and returns a copy.
std::string Utf8PathToSlashes(std::string& strPath);
// The extension with its dot, resp. the file name without it.
std::string GetExtensionUtf8(const std::string& strPath);
std::string GetStemUtf8(const std::string& strPath);

}  // namespace libhelmkit
