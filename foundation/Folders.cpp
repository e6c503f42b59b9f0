#include "foundation/Folders.h"

#include <functional>
#include <windows.h>

#include "foundation/PathUtil.h"
#include "foundation/libhelmkit/HelmFolders.h"

namespace {

constexpr size_t kMaxPath = MAX_PATH;

// Owns one FindFirstFileW search handle.
class FindHandle {
public:
    explicit FindHandle(HANDLE hFind) : m_hFind(hFind) {}
    ~FindHandle()
    {
        if (IsValid())
            FindClose(m_hFind);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;

    bool IsValid() const { return m_hFind != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_hFind; }

private:
    HANDLE m_hFind;
};

std::wstring WithSeparator(const std::wstring& strFolder)
{
    if (!strFolder.empty() && strFolder.back() != L'\\')
        return strFolder + L'\\';
    return strFolder;
}

bool IsDotEntry(const wchar_t* szName)
{
    return lstrcmpiW(szName, L".") == 0 || lstrcmpiW(szName, L"..") == 0;
}

bool IsLink(const WIN32_FIND_DATAW& data)
{
    return libhelmkit::IsLinkEntry(data.dwFileAttributes, data.dwReserved0);
}

// Calls visit for every entry of strFolder except "." and "..". Returns
// false when the folder cannot be listed. An empty folder text is refused:
// it would otherwise list the root of the current drive.
bool ForEachEntry(const std::wstring& strFolder,
                  const std::function<void(const WIN32_FIND_DATAW&)>& visit)
{
    if (strFolder.empty())
        return false;
    WIN32_FIND_DATAW data = {};
    FindHandle find(FindFirstFileW((WithSeparator(strFolder) + L"*.*").c_str(), &data));
    if (!find.IsValid())
        return false;
    do {
        if (!IsDotEntry(data.cFileName))
            visit(data);
    } while (FindNextFileW(find.Get(), &data));
    return true;
}

// The find entry of the path itself (not of what is in it), for its reparse
// tag; false when there is none, as for a drive's root.
bool FindItself(const std::wstring& strPath, WIN32_FIND_DATAW& data)
{
    FindHandle find(FindFirstFileW(WithoutTrailingSeparatorsKeepingRoot(strPath).c_str(), &data));
    return find.IsValid();
}

// A link is removed as itself, never entered: a directory link (junction or
// symbolic link) with RemoveDirectoryW, which deletes the link and not its
// target, a file link with DeleteFileW. True when it went.
bool DeleteLink(const std::wstring& strPath, DWORD dwAttributes)
{
    if (dwAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return RemoveDirectoryW(strPath.c_str()) != FALSE;
    return DeleteFileW(strPath.c_str()) != FALSE;
}

// Deletes what can be deleted and goes on past the rest. True only when the
// folder is gone with everything in it.
bool DeleteTree(const std::wstring& strFolder)
{
    WIN32_FIND_DATAW top = {};
    if (FindItself(strFolder, top) && IsLink(top)) {
        // The folder itself is a link: what it points at is not ours.
        return DeleteLink(strFolder, top.dwFileAttributes);
    }
    const std::wstring strBase = WithSeparator(strFolder);
    bool bAllGone = true;
    const bool bListed = ForEachEntry(strFolder, [&](const WIN32_FIND_DATAW& data) {
        const std::wstring strPath = strBase + data.cFileName;
        bool bGone;
        if (IsLink(data))
            bGone = DeleteLink(strPath, data.dwFileAttributes);
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            bGone = DeleteTree(strPath);
        else
            bGone = DeleteFileW(strPath.c_str()) != FALSE;
        bAllGone = bAllGone && bGone;
    });
    if (!bListed)
        return false;
    return RemoveDirectoryW(strFolder.c_str()) != FALSE && bAllGone;
}

} // namespace

int CreateDirectoryTree(const std::wstring& strPath)
{
    if (strPath.size() > kMaxPath)
        return 0;
    for (size_t nPos = strPath.find(L'\\'); nPos != std::wstring::npos;
         nPos = strPath.find(L'\\', nPos + 1)) {
        if (nPos > 0)
            CreateDirectoryW(strPath.substr(0, nPos).c_str(), nullptr);
    }
    if (!strPath.empty() && strPath.back() != L'\\')
        CreateDirectoryW(strPath.c_str(), nullptr);
    return 1;
}

int CreateParentDirectory(const std::wstring& strFilePath)
{
    const size_t nPos = strFilePath.rfind(L'\\');
    if (nPos == std::wstring::npos)
        return 1;
    return CreateDirectoryTree(strFilePath.substr(0, nPos + 1));
}

std::vector<std::wstring> ListFilesRecursive(const std::wstring& strFolder, bool bRecursive)
{
    std::vector<std::wstring> vecNames;
    const std::wstring strBase = WithSeparator(strFolder);
    ForEachEntry(strFolder, [&](const WIN32_FIND_DATAW& data) {
        if (data.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY) {
            vecNames.push_back(data.cFileName);
            return;
        }
        if (!bRecursive)
            return;
        const std::wstring strName = data.cFileName;
        for (const std::wstring& strSub : ListFilesRecursive(strBase + strName, true))
            vecNames.push_back(strName + L'\\' + strSub);
    });
    return vecNames;
}

std::vector<std::wstring> ListFoldersRecursive(const std::wstring& strFolder, bool bRecursive)
{
    std::vector<std::wstring> vecNames;
    const std::wstring strBase = WithSeparator(strFolder);
    ForEachEntry(strFolder, [&](const WIN32_FIND_DATAW& data) {
        if (data.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY)
            return;
        const std::wstring strName = data.cFileName;
        if (bRecursive) {
            for (const std::wstring& strSub : ListFoldersRecursive(strBase + strName, true))
                vecNames.push_back(strName + L'\\' + strSub);
        }
        vecNames.push_back(strName);
    });
    return vecNames;
}

void CollectFilesRecursive(const std::wstring& strFolder, std::vector<std::wstring>& vecFiles)
{
    ForEachEntry(strFolder, [&](const WIN32_FIND_DATAW& data) {
        const std::wstring strName = data.cFileName;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            vecFiles.push_back(strFolder + strName);
        else if (!IsLink(data) && strName[0] != L'.')
            CollectFilesRecursive(strFolder + strName + L"//", vecFiles);
    });
}

bool DeleteDirectoryTree(const std::wstring& strFolder)
{
    return DeleteTree(strFolder);
}

void RemoveDirectoryTree(const std::wstring& strFolder)
{
    DeleteTree(strFolder);
}

void DeleteMatchingEntries(const std::wstring& strBase, const std::wstring& strSub,
                           const std::wstring& strText)
{
    const std::wstring strFolder = WithSeparator(strBase) + strSub;
    const std::wstring strPrefix = WithSeparator(strFolder);
    ForEachEntry(strFolder, [&](const WIN32_FIND_DATAW& data) {
        const std::wstring strName = data.cFileName;
        if (strName.find(strText) == std::wstring::npos)
            return;
        const std::wstring strPath = strPrefix + strName;
        if (IsLink(data))
            DeleteLink(strPath, data.dwFileAttributes);
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveDirectoryTree(strPath);
        else
            DeleteFileW(strPath.c_str());
    });
    RemoveDirectoryW(strFolder.c_str());
}
