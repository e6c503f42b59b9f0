#include "foundation/libhelmkit/HelmFolders.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "foundation/PathUtil.h"
#include "foundation/libhelmkit/HelmPathText.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "foundation/libhelmkit/HelmSystemLibrary.h"
#include "foundation/libhelmkit/HelmUtf8Files.h"

namespace libhelmkit {

namespace {

constexpr size_t kMaxChainLength = 260;

bool IsFolderAttributes(DWORD dwAttributes)
{
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The form FolderExists tests: a drive gets its root, one trailing '/' goes;
// an empty text for a path that cannot be a folder. A longer path is
// refused whole: its first MAX_PATH characters name some other folder.
std::string FolderTestPath(const std::string& strPath)
{
    if (strPath.size() <= 1)
        return std::string();
    std::string strTest = strPath;
    if (strTest.size() == 2)
        return strTest[1] == ':' ? strTest + '/' : std::string();
    strTest = WithoutTrailingSeparatorsA(strTest);
    if (strTest.size() > MAX_PATH)
        return std::string();
    return strTest;
}

// Calls createOne for every prefix that ends just before a separator: the
// next '/' while the rest holds one, else the next '\'.
template <class CreateFn>
int WalkFolderChain(const std::string& strPath, CreateFn createOne)
{
    if (strPath.size() > kMaxChainLength)
        return 0;
    int nResult = 1;
    size_t nPos = 0;
    while (nPos < strPath.size())
    {
        size_t nSep = strPath.find('/', nPos);
        if (nSep == std::string::npos)
            nSep = strPath.find('\\', nPos);
        if (nSep == std::string::npos)
            break;
        if (nSep > 0)
            nResult = createOne(strPath.substr(0, nSep));
        nPos = nSep + 1;
    }
    return nResult;
}

bool IsDotEntry(const char* pszName)
{
    return std::strcmp(pszName, ".") == 0 || std::strcmp(pszName, "..") == 0;
}

}  // namespace

int CreateFolder(const char* pszPath)
{
    if (!pszPath || !*pszPath)
        return 0;
    // An existing file of that name is no folder, so the test is on the
    // attributes rather than on ERROR_ALREADY_EXISTS.
    return CreateDirectoryA(pszPath, nullptr) || FolderExists(pszPath) ? 1 : 0;
}

int CreateFolderUtf8(const std::string& strPath)
{
    if (strPath.empty())
        return 0;
    return CreateDirectoryUtf8(strPath, nullptr) || FolderExistsUtf8(strPath) ? 1 : 0;
}

int CreateFolderChain(const char* pszPath)
{
    if (!pszPath)
        return 0;
    return WalkFolderChain(pszPath, [](const std::string& strPrefix) { return CreateFolder(strPrefix.c_str()); });
}

int CreateFolderChainUtf8(const std::string& strPath)
{
    return WalkFolderChain(strPath, [](const std::string& strPrefix) { return CreateFolderUtf8(strPrefix); });
}

bool FolderExists(const char* pszPath)
{
    if (!pszPath)
        return false;
    std::string strTest = FolderTestPath(pszPath);
    return !strTest.empty() && IsFolderAttributes(GetFileAttributesA(strTest.c_str()));
}

bool FolderExistsUtf8(const std::string& strPath)
{
    std::string strTest = FolderTestPath(strPath);
    return !strTest.empty() && IsFolderAttributes(GetFileAttributesUtf8(strTest));
}

bool IsLinkEntry(DWORD dwAttributes, DWORD dwReparseTag)
{
    if (!(dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // Windows gives every reparse point a tag, and 0 is none it hands out.
    // A reparse point without one cannot be told from a link, so it is
    // taken for one and never entered: Wine shows its Unix symbolic links
    // that way.
    return dwReparseTag == IO_REPARSE_TAG_MOUNT_POINT || dwReparseTag == IO_REPARSE_TAG_SYMLINK ||
           dwReparseTag == 0;
}

HANDLE FindFirstEntryA(const char* pszPattern, WIN32_FIND_DATAA* pData)
{
    pData->dwReserved0 = 0;
    return FindFirstFileA(pszPattern, pData);
}

BOOL FindNextEntryA(HANDLE hFind, WIN32_FIND_DATAA* pData)
{
    pData->dwReserved0 = 0;
    return FindNextFileA(hFind, pData);
}

int FolderHasNoFiles(const char* pszFolder)
{
    if (!pszFolder)
        return 0;
    const std::string strFolder = pszFolder;
    WIN32_FIND_DATAA data;
    ScopedFindHandle find(FindFirstEntryA((strFolder + "*.*").c_str(), &data));
    if (!find.IsValid())
        return 0;
    do
    {
        if (IsDotEntry(data.cFileName))
            continue;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return 0;
        // A link to another folder is not part of this tree.
        if (IsLinkEntry(data.dwFileAttributes, data.dwReserved0))
            continue;
        if (!FolderHasNoFiles((strFolder + data.cFileName + "/").c_str()))
            return 0;
    } while (FindNextEntryA(find.Get(), &data));
    return 1;
}

int ListMatchingFiles(const char* pszPattern, std::vector<std::string>& vecFiles, bool bFullPath)
{
    vecFiles.clear();
    if (!pszPattern)
        return 1;
    char szDrive[_MAX_DRIVE] = {};
    char szDir[_MAX_DIR] = {};
    _splitpath_s(pszPattern, szDrive, sizeof(szDrive), szDir, sizeof(szDir), nullptr, 0, nullptr, 0);
    WIN32_FIND_DATAA data;
    ScopedFindHandle find(FindFirstFileA(pszPattern, &data));
    if (!find.IsValid())
        return 1;
    do
    {
        if (!bFullPath)
        {
            vecFiles.push_back(data.cFileName);
            continue;
        }
        std::string strPath = std::string(szDrive) + szDir + data.cFileName;
        for (char& c : strPath)
        {
            if (c == '/')
                c = '\\';
        }
        vecFiles.push_back(strPath);
    } while (FindNextFileA(find.Get(), &data));
    return 1;
}

int CreateUniqueTempFolder(char* pszOut, size_t nSize)
{
    if (!pszOut || nSize == 0)
        return 0;
    pszOut[0] = '\0';
    char szTemp[MAX_PATH] = {};
    DWORD dwLength = GetTempPathA(MAX_PATH, szTemp);
    if (dwLength == 0 || dwLength >= MAX_PATH)
        return 0;
    ToForwardSlashes(szTemp);
    for (;;)
    {
        int nLength = std::snprintf(pszOut, nSize, "%s%lx/", szTemp, GetTickCount());
        if (nLength < 0 || static_cast<size_t>(nLength) >= nSize)
        {
            pszOut[0] = '\0';
            return 0;
        }
        if (!FolderExists(pszOut))
            break;
        Sleep(0);
    }
    return CreateFolderChain(pszOut);
}

void GetDocumentsSubfolder(const char* pszName, char* pszOut, size_t nSize)
{
    if (!pszOut || nSize == 0)
        return;
    std::snprintf(pszOut, nSize, "%c:/", 'C');
    using SHGetFolderPathAFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
    SystemLibrary shfolder(L"SHFolder.dll");
    auto pfnGetFolderPath = shfolder.Proc<SHGetFolderPathAFn>("SHGetFolderPathA");
    if (!pfnGetFolderPath)
        return;
    char szDocuments[MAX_PATH] = {};
    if (FAILED(pfnGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, szDocuments)))
        return;
    // A path that would have to be cut names another folder: keep the root.
    std::string strPath = std::string(szDocuments) + "/" + (pszName ? pszName : "") + "/";
    if (strPath.size() < nSize)
        std::memcpy(pszOut, strPath.c_str(), strPath.size() + 1);
}

std::string GetLocalAppDataShortPath()
{
    LPITEMIDLIST pidl = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_LOCAL_APPDATA, &pidl)) || !pidl)
        return std::string();
    char szLong[MAX_PATH] = {};
    BOOL bHavePath = SHGetPathFromIDListA(pidl, szLong);
    CoTaskMemFree(pidl);
    if (!bHavePath)
        return std::string();
    char szShort[MAX_PATH] = {};
    DWORD dwLength = GetShortPathNameA(szLong, szShort, MAX_PATH);
    if (dwLength == 0 || dwLength >= MAX_PATH)
        return std::string();
    return szShort;
}

}  // namespace libhelmkit
