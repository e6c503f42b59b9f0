#pragma once
// Win32 file functions over UTF-8 paths. Each converts the path with
// Utf8ToUtf16 and returns the wide function's result unchanged; a path that
// is not valid UTF-8 becomes an empty path, which the function rejects.

#include <windows.h>

#include <string>

namespace libhelmkit {

BOOL CreateDirectoryUtf8(const std::string& strPath, LPSECURITY_ATTRIBUTES pSecurity);
DWORD GetFileAttributesUtf8(const std::string& strPath);
HANDLE CreateFileUtf8(const std::string& strPath, DWORD dwAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES pSecurity,
                      DWORD dwDisposition, DWORD dwFlags, HANDLE hTemplate);

}  // namespace libhelmkit
