#pragma once

// A folder of its own for one test, below the temporary folder, and the
// helpers the file tests share.

#include <string>
#include <windows.h>

#include "foundation/Folders.h"
#include "foundation/JFile.h"

class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& strTag)
    {
        wchar_t szTemp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, szTemp);
        static LONG s_nSerial = 0;
        // Wine hands the same process ids out again, and an earlier run's
        // folder that a Unix link kept from going may still have this name:
        // the next free one is taken.
        do {
            m_strPath = std::wstring(szTemp) + L"core-" + strTag + L"-" +
                        std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(InterlockedIncrement(&s_nSerial));
            DeleteDirectoryTree(m_strPath);
        } while (!CreateDirectoryW(m_strPath.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
    }
    ~ScratchFolder() { DeleteDirectoryTree(m_strPath); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& Path() const { return m_strPath; }
    std::wstring operator/(const std::wstring& strName) const { return m_strPath + L"\\" + strName; }

private:
    std::wstring m_strPath;
};

inline bool PathExists(const std::wstring& strPath)
{
    return GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline bool IsFolder(const std::wstring& strPath)
{
    const DWORD dwAttributes = GetFileAttributesW(strPath.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

inline void WriteWholeFile(const std::wstring& strPath, const std::string& strBytes)
{
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    DWORD dwWritten = 0;
    WriteFile(hFile, strBytes.data(), static_cast<DWORD>(strBytes.size()), &dwWritten, nullptr);
    CloseHandle(hFile);
}

inline std::string ReadWholeFile(const std::wstring& strPath)
{
    std::string strBytes;
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return strBytes;
    char buffer[4096];
    DWORD dwRead = 0;
    while (ReadFile(hFile, buffer, sizeof(buffer), &dwRead, nullptr) && dwRead > 0)
        strBytes.append(buffer, dwRead);
    CloseHandle(hFile);
    return strBytes;
}
