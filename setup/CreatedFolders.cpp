#include "setup/CreatedFolders.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "foundation/Folders.h"
#include "foundation/LinkFreeFolder.h"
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

// "C:", "\\?\C:", "\\.\C:": no folder of the path, its drive.  (A device
// path's drive name is no file at all.)
bool IsDriveName(const std::wstring& strFolder)
{
    return !strFolder.empty() && strFolder.back() == L':';
}

// The base to open the made folders from: a drive's bare name ("C:") is
// its current folder, its root is meant.
std::wstring BaseToOpen(const std::wstring& strFolder)
{
    return IsDriveName(strFolder) ? strFolder + L"\\" : strFolder;
}

// The names of a made folder below its base, separated by backslashes.
std::wstring NamesBelow(const std::wstring& strBase, const std::wstring& strPath)
{
    std::wstring strBelow = strPath.substr(strBase.size());
    std::replace(strBelow.begin(), strBelow.end(), L'/', L'\\');
    const size_t nStart = strBelow.find_first_not_of(L'\\');
    return nStart == std::wstring::npos ? std::wstring() : strBelow.substr(nStart);
}

// The folder that a create of the path made: Windows drops the trailing
// blanks and dots of the last name it is given, so "C:\a \b" made "C:\a"
// on its way before it failed at "b".  That folder is the one to take
// back, by the name it has.
std::wstring MadeFolderPath(std::wstring strPath)
{
    const size_t nNameStart = strPath.find_last_of(L"\\/") + 1;
    size_t nEnd = strPath.size();
    while (nEnd > nNameStart && (strPath[nEnd - 1] == L' ' || strPath[nEnd - 1] == L'.'))
        --nEnd;
    if (nEnd > nNameStart)
        strPath.resize(nEnd);
    return strPath;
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
    while (!strFolder.empty() && !Exists(strFolder) && !IsDriveName(strFolder)) {
        vecMissing.push_back(strFolder);
        const size_t nCut = strFolder.find_last_of(L"\\/");
        strFolder.resize(nCut == std::wstring::npos ? 0 : nCut);
    }
    // What is left of the path is the folder that existed before: the made
    // ones are reached from it, as long as it is still that folder.
    const std::wstring strBase = BaseToOpen(strFolder);
    FileIdentity baseIdentity;
    const bool bBaseKnown = !strFolder.empty() && GetFileIdentity(strBase, baseIdentity);
    CreateDirectoryTree(strPath);
    std::vector<Made> vecMade;
    for (const std::wstring& strMissing : vecMissing) {
        if (!Exists(strMissing))
            continue;
        const std::wstring strMade = MadeFolderPath(strMissing);
        vecMade.push_back(
            {strMade, bBaseKnown ? strBase : std::wstring(), NamesBelow(strFolder, strMade), baseIdentity});
    }
    // A chain made later may lie below one made earlier: it goes first.
    m_vecMade.insert(m_vecMade.begin(), vecMade.begin(), vecMade.end());
    return !strPath.empty() && Exists(strPath);
}

void CreatedFolders::KeepAll()
{
    m_vecMade.clear();
}

void CreatedFolders::TakeOver(CreatedFolders& other)
{
    if (&other == this)
        return;
    m_vecMade.insert(m_vecMade.begin(), other.m_vecMade.begin(), other.m_vecMade.end());
    other.m_vecMade.clear();
}

void CreatedFolders::Adopt(const std::vector<Made>& made)
{
    m_vecMade.insert(m_vecMade.begin(), made.begin(), made.end());
}

void CreatedFolders::TakeOverOnPathOf(CreatedFolders& other, const std::wstring& strPath)
{
    if (&other == this)
        return;
    const auto onPath = std::stable_partition(other.m_vecMade.begin(), other.m_vecMade.end(),
                                              [&](const Made& made) { return IsOnPath(made.strPath, strPath); });
    m_vecMade.insert(m_vecMade.end(), other.m_vecMade.begin(), onPath);
    other.m_vecMade.erase(other.m_vecMade.begin(), onPath);
    // All of them lie on one path: the longer a folder's path, the deeper
    // it is, and the deepest goes first.
    std::stable_sort(m_vecMade.begin(), m_vecMade.end(),
                     [](const Made& a, const Made& b) { return a.strPath.size() > b.strPath.size(); });
}

std::vector<std::wstring> CreatedFolders::Remove()
{
    // Only an empty folder can be removed: whatever was put into one
    // meanwhile keeps it, and its parents, in place.
    std::vector<std::wstring> vecStay;
    for (const Made& made : m_vecMade)
        if (!RemoveMade(made) && Exists(made.strPath))
            vecStay.push_back(made.strPath);
    m_vecMade.clear();
    return vecStay;
}

std::vector<std::wstring> CreatedFolders::GetFolders() const
{
    std::vector<std::wstring> vecFolders;
    for (const Made& made : m_vecMade)
        vecFolders.push_back(made.strPath);
    return vecFolders;
}

bool CreatedFolders::RemoveMade(const Made& made)
{
    // A base that is another folder by now (renamed away, a link put at its
    // name) would lead the names below it somewhere else: the folder opened
    // is the one compared.
    if (made.strBase.empty() || made.strBelow.empty())
        return false;
    const size_t nCut = made.strBelow.find_last_of(L'\\');
    LinkFreeFolder parent;
    if (!parent.Open(made.strBase, nCut == std::wstring::npos ? std::wstring() : made.strBelow.substr(0, nCut), false,
                     false, &made.baseIdentity))
        return false;
    return parent.RemoveEmptyFolder(nCut == std::wstring::npos ? made.strBelow : made.strBelow.substr(nCut + 1));
}
