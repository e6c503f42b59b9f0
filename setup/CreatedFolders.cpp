#include "setup/CreatedFolders.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "foundation/Folders.h"
#include "foundation/PathUtil.h"

namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool Exists(const std::wstring& strPath)
{
    return GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The folder is the path itself or one of its parents (case-insensitive).
bool IsOnPath(const std::wstring& strFolder, const std::wstring& strPath)
{
    if (strFolder.empty() || strPath.size() < strFolder.size() ||
        _wcsnicmp(strFolder.c_str(), strPath.c_str(), strFolder.size()) != 0)
        return false;
    return strPath.size() == strFolder.size() || IsSeparator(strPath[strFolder.size()]);
}

} // namespace

CreatedFolders::~CreatedFolders()
{
    Remove();
}

bool CreatedFolders::Create(const std::wstring& strPath)
{
    std::wstring strFolder = WithoutTrailingSeparators(strPath);
    std::vector<std::wstring> vecMissing;
    while (!strFolder.empty() && !Exists(strFolder)) {
        vecMissing.push_back(strFolder);
        const size_t nCut = strFolder.find_last_of(L"\\/");
        strFolder.resize(nCut == std::wstring::npos ? 0 : nCut);
    }
    CreateDirectoryTree(strPath);
    for (const std::wstring& strMissing : vecMissing)
        if (Exists(strMissing))
            m_vecFolders.push_back(strMissing);
    return !strPath.empty() && Exists(strPath);
}

void CreatedFolders::KeepOnPathOf(const std::wstring& strPath)
{
    m_vecFolders.erase(std::remove_if(m_vecFolders.begin(), m_vecFolders.end(),
                                      [&](const std::wstring& strFolder) { return IsOnPath(strFolder, strPath); }),
                       m_vecFolders.end());
}

void CreatedFolders::KeepAll()
{
    m_vecFolders.clear();
}

void CreatedFolders::Remove()
{
    // RemoveDirectoryW removes only empty folders: whatever was put into one
    // meanwhile keeps it, and its parents, in place.
    for (const std::wstring& strFolder : m_vecFolders)
        RemoveDirectoryW(strFolder.c_str());
    m_vecFolders.clear();
}
