#pragma once
// Files: existence, size, position, long name, writing a buffer, opening
// through a UTF-8 path. ANSI paths unless the name ends in Utf8.

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace libhelmkit {

// The attributes can be read.
bool PathExists(const char* pszPath);
bool PathExistsUtf8(const std::string& strPath);
// The file opens with no access rights, shared for reading and writing.
bool FileCanBeOpened(const char* pszPath);
bool FileCanBeOpenedUtf8(const std::string& strPath);

// -1 when the file cannot be opened for reading. The 32-bit forms give the
// low 32 bits of the size.
long GetFileSize32(const char* pszPath);
long GetFileSizeUtf8(const std::string& strPath);
long long GetFileSize64(const char* pszPath);
long long GetFileSize64Utf8(const std::string& strPath);

DWORD GetFilePosition32(HANDLE hFile);
// 0xFFFFFFFF (high part 0) when the system reports an error.
unsigned long long GetFilePosition64(HANDLE hFile);
// Moves to the position from the start of the file.
bool SetFilePosition64(HANDLE hFile, DWORD dwLow, LONG nHigh);

// The long-name form and its length (0 on failure); on systems without
// GetLongPathNameA a copy of the path. Nothing is written to a buffer that
// is too small: the length needed (with terminator) is returned instead.
DWORD GetLongPath(const char* pszPath, char* pszOut, DWORD dwSize);

// Creates the file and writes every byte: 1. Otherwise 0, and a file left
// half-written is removed.
int WriteBufferToFile(const void* pBytes, size_t nCount, const char* pszPath);
// A stdio stream over a UTF-8 path; null when it cannot be opened or either
// argument is null.
std::FILE* OpenFileUtf8(const char* pszPath, const char* pszMode);

}  // namespace libhelmkit
