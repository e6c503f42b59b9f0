#pragma once
// Scratch folders, files and small archives for the package tests.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "support/LogRecorder.h"
#include "package/C7ZOperator.h"
#include "package/PackageHeader.h"

namespace packagetest {

// A fresh folder under the temporary folder, removed with its contents at
// the end of the test.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& strTag = L"pkg")
    {
        wchar_t szTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        static unsigned s_nCounter = 0;
        m_strPath = std::wstring(szTemp) + strTag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                    std::to_wstring(GetTickCount()) + L"_" + std::to_wstring(++s_nCounter);
        CreateDirectoryW(m_strPath.c_str(), nullptr);
    }
    ~ScratchFolder() { RemoveTree(m_strPath); }

    const std::wstring& Path() const { return m_strPath; }
    std::wstring operator/(const std::wstring& strName) const { return m_strPath + L"\\" + strName; }

    static void RemoveTree(const std::wstring& strFolder)
    {
        WIN32_FIND_DATAW data;
        HANDLE hFind = FindFirstFileW((strFolder + L"\\*").c_str(), &data);
        if (hFind != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring strName = data.cFileName;
                if (strName == L"." || strName == L"..")
                    continue;
                const std::wstring strPath = strFolder + L"\\" + strName;
                SetFileAttributesW(strPath.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(strPath);
                else
                    DeleteFileW(strPath.c_str());
            } while (FindNextFileW(hFind, &data));
            FindClose(hFind);
        }
        RemoveDirectoryW(strFolder.c_str());
    }

private:
    std::wstring m_strPath;
};

inline std::string Narrow(const std::wstring& strText)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, strText.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string strOut(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_ACP, 0, strText.c_str(), -1, &strOut[0], n, nullptr, nullptr);
    return strOut;
}

inline bool WriteBytes(const std::wstring& strPath, const std::string& strData)
{
    const size_t nSlash = strPath.find_last_of(L'\\');
    if (nSlash != std::wstring::npos) {
        // Parent folders, one at a time.
        for (size_t n = strPath.find(L'\\', 3); n != std::wstring::npos && n <= nSlash; n = strPath.find(L'\\', n + 1))
            CreateDirectoryW(strPath.substr(0, n).c_str(), nullptr);
    }
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwWritten = 0;
    const BOOL bOk = WriteFile(hFile, strData.data(), static_cast<DWORD>(strData.size()), &dwWritten, nullptr);
    CloseHandle(hFile);
    return bOk && dwWritten == strData.size();
}

inline bool ReadBytes(const std::wstring& strPath, std::string& strData)
{
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    GetFileSizeEx(hFile, &size);
    strData.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD dwRead = 0;
    const BOOL bOk = strData.empty() || ReadFile(hFile, &strData[0], static_cast<DWORD>(strData.size()), &dwRead, nullptr);
    CloseHandle(hFile);
    return bOk && dwRead == strData.size();
}

inline std::string ReadAll(const std::wstring& strPath)
{
    std::string strData;
    ReadBytes(strPath, strData);
    return strData;
}

inline bool Exists(const std::wstring& strPath)
{
    return GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Calls visit(relative path, whether it is a folder, full path) for every
// entry below a folder, each folder before what it holds.
template <typename Visit>
void WalkTree(const std::wstring& strFolder, const std::wstring& strPrefix, const Visit& visit)
{
    WIN32_FIND_DATAW data;
    HANDLE hFind = FindFirstFileW((strFolder + L"\\*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring strName = data.cFileName;
        if (strName == L"." || strName == L"..")
            continue;
        const bool bFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        visit(strPrefix + strName, bFolder, strFolder + L"\\" + strName);
        if (bFolder)
            WalkTree(strFolder + L"\\" + strName, strPrefix + strName + L"\\", visit);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
}

// Relative path -> contents of every file below a folder.
inline void ListTree(const std::wstring& strFolder, const std::wstring& strPrefix,
                     std::map<std::wstring, std::string>& files)
{
    WalkTree(strFolder, strPrefix, [&](const std::wstring& strPath, bool bFolder, const std::wstring& strFull) {
        if (!bFolder)
            files[strPath] = ReadAll(strFull);
    });
}

inline std::map<std::wstring, std::string> Tree(const std::wstring& strFolder)
{
    std::map<std::wstring, std::string> files;
    ListTree(strFolder, L"", files);
    return files;
}

// Every folder below a folder, by its relative path: Tree shows no empty
// one.
inline std::set<std::wstring> FoldersBelow(const std::wstring& strFolder)
{
    std::set<std::wstring> folders;
    WalkTree(strFolder, L"", [&](const std::wstring& strPath, bool bFolder, const std::wstring&) {
        if (bFolder)
            folders.insert(strPath);
    });
    return folders;
}

// Deterministic bytes that compress poorly.
inline std::string NoiseBytes(size_t nSize, uint32_t nSeed)
{
    std::string strData(nSize, '\0');
    uint32_t x = nSeed * 2654435761u + 1;
    for (char& c : strData) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    return strData;
}

// A small add-on tree: text, a binary, an empty file, nested folders.
inline std::map<std::wstring, std::string> WriteSampleTree(const std::wstring& strFolder, size_t nNoise = 200000)
{
    std::map<std::wstring, std::string> files;
    files[L"readme.txt"] = "The add-on.\r\n";
    files[L"bin\\addon.dll"] = std::string("MZ\x90\0", 4) + NoiseBytes(nNoise, 7);
    files[L"res\\lang\\en.ini"] = std::string(5000, 'e') + "[en]\nkey=value\n";
    files[L"res\\empty.dat"] = "";
    for (const auto& file : files)
        WriteBytes(strFolder + L"\\" + file.first, file.second);
    return files;
}

// Records the reports of one package step or engine run.
struct Reports {
    std::vector<std::pair<int, unsigned int>> events;

    UnpackCallback Callback()
    {
        return [this](int nKind, unsigned int nValue, long) {
            events.emplace_back(nKind, nValue);
            return 1;
        };
    }
    std::vector<unsigned int> Values(int nKind) const
    {
        std::vector<unsigned int> values;
        for (const auto& e : events) {
            if (e.first == nKind)
                values.push_back(e.second);
        }
        return values;
    }
    size_t Count(int nKind, unsigned int nValue) const
    {
        size_t n = 0;
        for (const auto& e : events)
            n += e.first == nKind && e.second == nValue;
        return n;
    }
};

using testsupport::LogRecorder;

// A 7z archive of a folder made by the engine's own compressor.
inline std::string MakeArchive(const std::wstring& strFolder, const std::wstring& strArchive,
                               const char* szPassword = nullptr)
{
    C7ZOperator op;
    op.Compress(Narrow(strFolder).c_str(), Narrow(strArchive).c_str(), szPassword);
    return ReadAll(strArchive);
}

// Folders in the temporary folder that an extraction from memory left:
// <tick>\_7z\7ZFile.7z.
inline std::vector<std::wstring> TempArchives()
{
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    HANDLE hFind = FindFirstFileW((std::wstring(szTemp) + L"*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return found;
    do {
        const std::wstring strArchive = std::wstring(szTemp) + data.cFileName + L"\\_7z\\7ZFile.7z";
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && Exists(strArchive))
            found.push_back(strArchive);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    return found;
}

// A setup file: stub, header, payload, uninstaller, with the header offset at
// file offset 32. Tests change the fields to make broken ones.
struct SetupImage {
    std::string strStub = std::string("MZ") + std::string(200, '\x11');
    std::string strPayload;
    std::string strUninstaller = "UNINSTALLER-IMAGE";
    PackageHeader header;
    uint64_t nHeaderOffset = 0;

    // Lays the regions out and fills the header's offsets and sizes.
    std::string Build(const char* szFolderName = "Tarnix\\Rillvane")
    {
        nHeaderOffset = strStub.size();
        const uint64_t nPayloadOffset = nHeaderOffset + PackageHeader::kSize;
        const uint64_t nUninstallerOffset = nPayloadOffset + strPayload.size();
        Store64(PackageHeader::kPayloadOffset, nPayloadOffset);
        Store64(PackageHeader::kPayloadSize, strPayload.size());
        Store64(PackageHeader::kUninstallerOffset, nUninstallerOffset);
        const uint32_t nUninstallerSize = static_cast<uint32_t>(strUninstaller.size());
        std::memcpy(header.bytes + PackageHeader::kUninstallerSize, &nUninstallerSize, 4);
        std::strncpy(reinterpret_cast<char*>(header.bytes + PackageHeader::kFolderName), szFolderName, 63);
        return Assemble();
    }

    std::string Assemble() const
    {
        std::string strFile = strStub;
        std::memcpy(&strFile[32], &nHeaderOffset, 8);
        strFile.append(reinterpret_cast<const char*>(header.bytes), PackageHeader::kSize);
        strFile += strPayload;
        strFile += strUninstaller;
        return strFile;
    }

    void Store64(size_t nOffset, uint64_t nValue) { std::memcpy(header.bytes + nOffset, &nValue, 8); }
};

} // namespace packagetest
