#include "foundation/libhelmkit/HelmFiles.h"

#include <cstring>

#include "foundation/libhelmkit/HelmConvert.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "foundation/libhelmkit/HelmUtf8Files.h"

namespace libhelmkit {

namespace {

long long SizeOfOpenFile(HANDLE hFile)
{
    ScopedHandle file(hFile);
    LARGE_INTEGER size;
    if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size))
        return -1;
    return size.QuadPart;
}

HANDLE OpenForReading(const char* pszPath)
{
    if (!pszPath)
        return INVALID_HANDLE_VALUE;
    return CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenForReadingUtf8(const std::string& strPath)
{
    return CreateFileUtf8(strPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool CanBeOpened(HANDLE hFile)
{
    ScopedHandle file(hFile);
    return file.IsValid();
}

}  // namespace

bool PathExists(const char* pszPath)
{
    return pszPath && GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES;
}

bool PathExistsUtf8(const std::string& strPath)
{
    return GetFileAttributesUtf8(strPath) != INVALID_FILE_ATTRIBUTES;
}

bool FileCanBeOpened(const char* pszPath)
{
    return pszPath && CanBeOpened(CreateFileA(pszPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
}

bool FileCanBeOpenedUtf8(const std::string& strPath)
{
    return CanBeOpened(CreateFileUtf8(strPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
}

long GetFileSize32(const char* pszPath)
{
    long long nSize = SizeOfOpenFile(OpenForReading(pszPath));
    return nSize < 0 ? -1 : static_cast<long>(static_cast<DWORD>(nSize));
}

// The wide open finds every name a UTF-8 path can spell, not only the names
// of the ANSI code page.
long GetFileSizeUtf8(const std::string& strPath)
{
    long long nSize = SizeOfOpenFile(OpenForReadingUtf8(strPath));
    return nSize < 0 ? -1 : static_cast<long>(static_cast<DWORD>(nSize));
}

long long GetFileSize64(const char* pszPath)
{
    return SizeOfOpenFile(OpenForReading(pszPath));
}

long long GetFileSize64Utf8(const std::string& strPath)
{
    return SizeOfOpenFile(OpenForReadingUtf8(strPath));
}

DWORD GetFilePosition32(HANDLE hFile)
{
    return SetFilePointer(hFile, 0, nullptr, FILE_CURRENT);
}

unsigned long long GetFilePosition64(HANDLE hFile)
{
    LONG nHigh = 0;
    SetLastError(NO_ERROR);
    DWORD dwLow = SetFilePointer(hFile, 0, &nHigh, FILE_CURRENT);
    if (dwLow == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return 0xFFFFFFFFull;
    return (static_cast<unsigned long long>(static_cast<DWORD>(nHigh)) << 32) | dwLow;
}

bool SetFilePosition64(HANDLE hFile, DWORD dwLow, LONG nHigh)
{
    SetLastError(NO_ERROR);
    DWORD dwResult = SetFilePointer(hFile, static_cast<LONG>(dwLow), &nHigh, FILE_BEGIN);
    return !(dwResult == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

DWORD GetLongPath(const char* pszPath, char* pszOut, DWORD dwSize)
{
    if (!pszPath || !pszOut || dwSize == 0)
        return 0;
    using GetLongPathNameAFn = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
    auto pfnGetLongPathName = reinterpret_cast<GetLongPathNameAFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetLongPathNameA")));
    if (pfnGetLongPathName)
        return pfnGetLongPathName(pszPath, pszOut, dwSize);
    DWORD dwLength = static_cast<DWORD>(std::strlen(pszPath));
    if (dwLength >= dwSize)
        return dwLength + 1;
    std::memcpy(pszOut, pszPath, dwLength + 1);
    return dwLength;
}

int WriteBufferToFile(const void* pBytes, size_t nCount, const char* pszPath)
{
    if (!pszPath || (!pBytes && nCount > 0))
        return 0;
    std::FILE* pFile = std::fopen(pszPath, "wb");
    if (!pFile)
        return 0;
    const bool bWritten = std::fwrite(pBytes, 1, nCount, pFile) == nCount;
    const bool bClosed = std::fclose(pFile) == 0;
    if (bWritten && bClosed)
        return 1;
    std::remove(pszPath);
    return 0;
}

std::FILE* OpenFileUtf8(const char* pszPath, const char* pszMode)
{
    if (!pszPath || !pszMode)
        return nullptr;
    std::wstring strPath = Utf8ToUtf16(pszPath);
    std::wstring strMode = Utf8ToUtf16(pszMode);
    if (strPath.empty() || strMode.empty())
        return nullptr;
    return _wfopen(strPath.c_str(), strMode.c_str());
}

}  // namespace libhelmkit
