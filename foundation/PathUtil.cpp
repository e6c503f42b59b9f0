#include "foundation/PathUtil.h"

#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>

std::wstring PathJoin(std::wstring strFirst, std::wstring strSecond)
{
    if (strFirst.size() >= MAX_PATH)
        return std::wstring();
    wchar_t szPath[MAX_PATH] = {};
    strFirst.copy(szPath, strFirst.size());
    if (!PathAppendW(szPath, strSecond.c_str()))
        return std::wstring();
    return szPath;
}

std::string PathJoinA(std::string strFirst, std::string strSecond)
{
    if (strFirst.size() >= MAX_PATH)
        return std::string();
    char szPath[MAX_PATH] = {};
    strFirst.copy(szPath, strFirst.size());
    if (!PathAppendA(szPath, strSecond.c_str()))
        return std::string();
    return szPath;
}

void GetExeBaseName(std::string& strName)
{
    wchar_t szModule[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szModule, MAX_PATH);
    wchar_t szDrive[_MAX_DRIVE] = {}, szDir[_MAX_DIR] = {}, szBase[_MAX_FNAME] = {}, szExt[_MAX_EXT] = {};
    _wsplitpath(szModule, szDrive, szDir, szBase, szExt);
    if (!szBase[0])
        return;
    std::string name = WideToOem(szBase);
    if (!name.empty())
        strName = name;
}

std::wstring GetTempFolder()
{
    // GetTempPathW writes at most MAX_PATH + 1 characters with the null.
    wchar_t szTemp[MAX_PATH + 1] = {};
    const DWORD nTemp = GetTempPathW(MAX_PATH + 1, szTemp);
    return nTemp > 0 && nTemp <= MAX_PATH ? std::wstring(szTemp, nTemp) : std::wstring();
}

std::wstring GetSystemTempFolder()
{
    wchar_t szWindows[MAX_PATH] = {};
    const UINT nWindows = GetSystemWindowsDirectoryW(szWindows, MAX_PATH);
    if (nWindows == 0 || nWindows >= MAX_PATH)
        return std::wstring();
    return PathJoin(szWindows, L"Temp");
}

bool IsFullPath(const std::wstring& strPath)
{
    auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (strPath.size() >= 3 && strPath[1] == L':' && isSeparator(strPath[2]))
        return (strPath[0] >= L'A' && strPath[0] <= L'Z') || (strPath[0] >= L'a' && strPath[0] <= L'z');
    return strPath.size() >= 3 && isSeparator(strPath[0]) && isSeparator(strPath[1]) && !isSeparator(strPath[2]);
}

std::wstring WithoutTrailingSeparators(std::wstring strPath)
{
    while (!strPath.empty() && (strPath.back() == L'\\' || strPath.back() == L'/'))
        strPath.pop_back();
    return strPath;
}

std::string WithoutTrailingSeparatorsA(const std::string& strPath)
{
    // Walked character by character from the start: only there are the
    // bytes of a double-byte character told apart.
    const char* const pszStart = strPath.c_str();
    size_t nKeep = 0;
    for (const char* p = pszStart; *p;) {
        const char* const pNext = CharNextA(p);
        if (pNext == p)
            break;
        if (*p != '\\' && *p != '/')
            nKeep = static_cast<size_t>(pNext - pszStart);
        p = pNext;
    }
    return strPath.substr(0, nKeep);
}

namespace {

bool IsPathSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// "C:" alone, the drive part of a drive's root.
bool IsDrive(const std::wstring& strText)
{
    return strText.size() == 2 && IsDriveLetter(strText[0]) && strText[1] == L':';
}

} // namespace

bool HasDevicePrefix(const std::wstring& strPath)
{
    return strPath.size() >= 4 && IsPathSeparator(strPath[0]) && IsPathSeparator(strPath[1]) &&
           (strPath[2] == L'?' || strPath[2] == L'.') && IsPathSeparator(strPath[3]);
}

std::wstring WithoutDevicePrefix(const std::wstring& strPath)
{
    if (!HasDevicePrefix(strPath))
        return strPath;
    const std::wstring strNames = strPath.substr(4);
    if (strNames.size() > 4 && StartsWithNoCase(strNames, L"UNC") && IsPathSeparator(strNames[3]))
        return L"\\\\" + strNames.substr(4);
    if (strNames.size() >= 3 && IsDrive(strNames.substr(0, 2)) && IsPathSeparator(strNames[2]))
        return strNames;
    return strPath;
}

std::wstring GetFullPath(const std::wstring& strPath)
{
    const DWORD nSize = strPath.empty() ? 0 : GetFullPathNameW(strPath.c_str(), 0, nullptr, nullptr);
    if (nSize == 0)
        return std::wstring();
    std::wstring strFull(nSize, L'\0');
    const DWORD nLength = GetFullPathNameW(strPath.c_str(), nSize, &strFull[0], nullptr);
    if (nLength == 0 || nLength >= nSize)
        return std::wstring();
    strFull.resize(nLength);
    return strFull;
}

std::wstring ComparablePath(std::wstring strPath)
{
    std::replace(strPath.begin(), strPath.end(), L'/', L'\\');
    const std::wstring strFull = GetFullPath(WithoutDevicePrefix(strPath));
    return strFull.empty() ? strFull : WithoutTrailingSeparators(strFull);
}

bool NamesBelowComparableFolder(const std::wstring& strFolder, const std::wstring& strPath, std::wstring& strBelow)
{
    const std::wstring strComparable = ComparablePath(strPath);
    if (strFolder.empty() || strComparable.size() <= strFolder.size() + 1 ||
        strComparable[strFolder.size()] != L'\\' || !StartsWithNoCase(strComparable, strFolder))
        return false;
    strBelow = strComparable.substr(strFolder.size() + 1);
    return true;
}

std::wstring WithoutTrailingSeparatorsKeepingRoot(const std::wstring& strPath)
{
    std::wstring strFolder = WithoutTrailingSeparators(strPath);
    if (IsDrive(strFolder) || (HasDevicePrefix(strFolder) && IsDrive(strFolder.substr(4))))
        strFolder += L'\\';
    return strFolder;
}

std::wstring ParentOf(const std::wstring& strPath)
{
    std::wstring strParent;
    std::wstring strName;
    SplitParentAndName(strPath, strParent, strName);
    return strParent;
}

void SplitParentAndName(const std::wstring& strPath, std::wstring& strParent, std::wstring& strName)
{
    const size_t nCut = strPath.find_last_of(L'\\');
    if (nCut == std::wstring::npos) {
        strParent.clear();
        strName = strPath;
        return;
    }
    strName = strPath.substr(nCut + 1);
    strParent = WithoutTrailingSeparatorsKeepingRoot(strPath.substr(0, nCut));
}

namespace {

// Asks the query of the folder, or of its nearest parent that exists when
// the folder is still to be made (the query wants a folder name that ends
// in a separator); false when no folder of the path answers.
template <typename Query>
bool QueryNearestFolder(const std::wstring& strFolder, Query query)
{
    std::wstring strProbe = WithoutTrailingSeparators(strFolder);
    while (!strProbe.empty()) {
        if (query(strProbe + L"\\"))
            return true;
        const DWORD dwError = GetLastError();
        if (!IsNotFoundError(dwError))
            return false;
        const size_t nCut = strProbe.find_last_of(L"\\/");
        if (nCut == std::wstring::npos)
            return false;
        strProbe.resize(nCut);
    }
    return false;
}

uint64_t ClusterBytesOf(const std::wstring& strFolder)
{
    DWORD dwSectorsPerCluster = 0, dwBytesPerSector = 0, dwFreeClusters = 0, dwClusters = 0;
    if (!GetDiskFreeSpaceW(strFolder.c_str(), &dwSectorsPerCluster, &dwBytesPerSector, &dwFreeClusters, &dwClusters))
        return 0;
    return static_cast<uint64_t>(dwSectorsPerCluster) * dwBytesPerSector;
}

} // namespace

long long GetDiskFreeMB(const std::wstring& strFolder)
{
    ULARGE_INTEGER freeToCaller = {}, total = {}, totalFree = {};
    const auto query = [&](const std::wstring& strProbe) {
        return GetDiskFreeSpaceExW(strProbe.c_str(), &freeToCaller, &total, &totalFree) != FALSE;
    };
    if (!QueryNearestFolder(strFolder, query))
        return 0;
    return static_cast<long long>(static_cast<double>(totalFree.QuadPart) / 1024.0 / 1024.0);
}

uint64_t GetClusterBytes(const std::wstring& strFolder)
{
    uint64_t nBytes = 0;
    const auto query = [&](const std::wstring& strProbe) {
        // The cluster is the volume's: its root is asked, and the folder
        // itself only when the system names no root for it or the root
        // does not answer.
        std::wstring strRoot(strProbe.size() + MAX_PATH, L'\0');
        if (GetVolumePathNameW(strProbe.c_str(), &strRoot[0], static_cast<DWORD>(strRoot.size()))) {
            strRoot.resize(wcslen(strRoot.c_str()));
            nBytes = ClusterBytesOf(strRoot);
        }
        if (nBytes == 0)
            nBytes = ClusterBytesOf(strProbe);
        return nBytes != 0;
    };
    return QueryNearestFolder(strFolder, query) ? nBytes : 0;
}

std::wstring JoinNames(const std::wstring& strFirst, const std::wstring& strSecond)
{
    if (strFirst.empty())
        return strSecond;
    if (strSecond.empty())
        return strFirst;
    const wchar_t last = strFirst.back();
    return last == L'\\' || last == L'/' ? strFirst + strSecond : strFirst + L"\\" + strSecond;
}

std::wstring LongPathForm(const std::wstring& strPath)
{
    if (strPath.size() < MAX_PATH || HasDevicePrefix(strPath))
        return strPath;
    if (strPath.size() > 2 && (strPath[0] == L'\\' || strPath[0] == L'/') && (strPath[1] == L'\\' || strPath[1] == L'/'))
        return L"\\\\?\\UNC\\" + strPath.substr(2);
    return L"\\\\?\\" + strPath;
}

bool IsNotFoundError(unsigned long dwError)
{
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
}
