#include "setup/InstallTarget.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <unordered_map>

#include "foundation/FinalPath.h"
#include "foundation/Identifiers.h"
#include "foundation/LinkFreeFolder.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"
#include "package/PayloadItems.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "setup/FolderJudgement.h"
#include "setup/ProductConfig.h"
#include "setup/Relaunch.h"

const wchar_t kAsideFolderName[] = L"InstallerTemp";

namespace {

struct Entry {
    std::wstring name;
    DWORD attributes;
};

bool IsDotEntry(const wchar_t* name)
{
    return lstrcmpW(name, L".") == 0 || lstrcmpW(name, L"..") == 0;
}

// The entries of a folder; false when it cannot be listed (a folder that is
// not there lists as empty).
bool ListFolder(const std::wstring& folder, std::vector<Entry>& entries)
{
    entries.clear();
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return IsNotFoundError(error);
    }
    do {
        if (!IsDotEntry(data.cFileName))
            entries.push_back({data.cFileName, data.dwFileAttributes});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return true;
}

// A folder to walk into: a folder that is no link, junction or other
// reparse point (what such an entry leads to is not below the folder).
bool IsPlainFolder(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsAsideFolder(const std::wstring& relative)
{
    return lstrcmpiW(relative.c_str(), kAsideFolderName) == 0;
}

// A name of the product-file list (a file) or a folder on the way to one.
bool IsListed(const std::wstring& relative, bool folder, const std::vector<std::wstring>& names)
{
    for (const std::wstring& name : names) {
        if (!folder && EqualsNoCase(relative, name))
            return true;
        if (folder && name.size() > relative.size() && name[relative.size()] == L'\\' &&
            StartsWithNoCase(name, relative))
            return true;
    }
    return false;
}

// Below a GUID-named folder of the setup's: the product's files it moved
// aside there, nothing else.
bool HoldsMoreThanMovedFiles(const std::wstring& folder, const std::wstring& relative,
                             const std::vector<std::wstring>& movedNames)
{
    std::vector<Entry> entries;
    if (!ListFolder(folder, entries))
        return true;
    for (const Entry& entry : entries) {
        const std::wstring name = relative.empty() ? entry.name : relative + L"\\" + entry.name;
        const bool isFolder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !IsListed(name, isFolder, movedNames))
            return true;
        if (isFolder && HoldsMoreThanMovedFiles(folder + L"\\" + entry.name, name, movedNames))
            return true;
    }
    return false;
}

// The setup's folder for files in use holds what the setup puts there:
// GUID-named folders with moved product files.  Anything else in it is the
// user's.
bool HoldsMoreThanTheSetupsOwn(const std::wstring& asideFolder, const std::vector<std::wstring>& movedNames)
{
    std::vector<Entry> entries;
    if (!ListFolder(asideFolder, entries))
        return true;
    for (const Entry& entry : entries)
        if (!IsPlainFolder(entry.attributes) || !IsGuidString(entry.name) ||
            HoldsMoreThanMovedFiles(asideFolder + L"\\" + entry.name, std::wstring(), movedNames))
            return true;
    return false;
}

bool HoldsAnythingBelow(const std::wstring& folder, bool top, const std::vector<std::wstring>& movedNames)
{
    std::vector<Entry> entries;
    if (!ListFolder(folder, entries))
        return true;
    for (const Entry& entry : entries) {
        if (!IsPlainFolder(entry.attributes))
            return true;
        const std::wstring path = folder + L"\\" + entry.name;
        const bool holds = top && IsAsideFolder(entry.name) ? HoldsMoreThanTheSetupsOwn(path, movedNames)
                                                            : HoldsAnythingBelow(path, false, movedNames);
        if (holds)
            return true;
    }
    return false;
}

// The path's names hold the names one after another somewhere, each a
// whole name (compared without case): "D:\Apps\Tarnix\Rillvane\Sub" holds
// "Tarnix", "Rillvane"; "D:\My Tarnix\Rillvane" does not.
bool HoldsNames(const std::wstring& path, const std::vector<std::wstring>& names)
{
    std::vector<std::wstring> pathNames;
    SplitByCharsW(pathNames, path, L"\\/");
    const auto sameName = [](const std::wstring& a, const std::wstring& b) { return EqualsNoCase(a, b); };
    return std::search(pathNames.begin(), pathNames.end(), names.begin(), names.end(), sameName) != pathNames.end();
}

// What one folder on the items' paths is.
enum class ItemFolder { Missing, Plain, Link, Unopened };

// A folder opened as itself, not what a junction leads to (Wine follows its
// Unix links anyway).
HANDLE OpenFolderAsItself(const std::wstring& path, DWORD flags)
{
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

ItemFolder LookAtItemFolder(const std::wstring& folder, const std::wstring& folderFinal, const std::wstring& below,
                            DWORD& error)
{
    const libhelmkit::ScopedHandle handle(OpenFolderAsItself(folder + L"\\" + below, FILE_FLAG_OPEN_REPARSE_POINT));
    if (!handle.IsValid()) {
        error = GetLastError();
        // A name the engine would spell otherwise is none of the disk's
        // either.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
                   ? ItemFolder::Missing
                   : ItemFolder::Unopened;
    }
    // A file at a folder's name fails its items by itself.
    BY_HANDLE_FILE_INFORMATION info = {};
    if (GetFileInformationByHandle(handle.Get(), &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ItemFolder::Missing;
    // A junction shows by its tag, a link Wine follows by its final path.
    return IsChildOf(handle.Get(), folderFinal, below) ? ItemFolder::Plain : ItemFolder::Link;
}

// Why the items may not be written into the folder below the install
// folder, or empty; present tells whether it is there as a plain folder.
std::string DescribeItemFolder(const std::wstring& folder, const std::wstring& folderFinal, const std::wstring& below,
                               bool& present)
{
    DWORD error = ERROR_SUCCESS;
    const ItemFolder kind = LookAtItemFolder(folder, folderFinal, below, error);
    present = kind == ItemFolder::Plain;
    if (kind == ItemFolder::Link)
        return "(" + WideToAnsi(folder + L"\\" + below) +
               "), a folder the package writes into, is a link or junction to another place";
    if (kind == ItemFolder::Unopened)
        return "(" + WideToAnsi(folder + L"\\" + below) +
               "), a folder the package writes into, cannot be checked for a link: " + DescribeFolderError(error);
    return std::string();
}

InstallTargetVerdict Refuse(const char* error, const std::string& reason)
{
    InstallTargetVerdict verdict;
    verdict.error = error;
    verdict.reason = reason;
    return verdict;
}

} // namespace

std::vector<std::wstring> GetSetupOwnFolders()
{
    std::vector<std::wstring> folders{GetUninstallerCopiesFolder()};
    for (const std::wstring& temporary : GetTemporaryFolders())
        folders.push_back(PathJoin(temporary, GetProductNameW()));
    return folders;
}

bool HoldsAnything(const std::wstring& folder, const std::vector<std::wstring>& movedNames)
{
    // "C:\Link\" names the link itself, as "C:\Link" does.
    const std::wstring path = WithoutTrailingSeparators(folder);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // A file, or a link that leads elsewhere, stands at the folder's name.
    if (!IsPlainFolder(attributes))
        return true;
    return HoldsAnythingBelow(path, true, movedNames);
}

InstallTargetVerdict JudgeInstallTarget(const InstallTargetFacts& facts,
                                        const std::vector<std::wstring>& protectedFolders)
{
    // The log names where the path leads when that is not what its text
    // says: "(C:\Alias\Music, which leads to c:\users\bob\music)".
    const std::wstring& named = facts.named.empty() ? facts.folder : facts.named;
    std::string folder = WideToAnsi(named);
    const FolderNames names = NameFolder(facts.folder);
    if (names.text.empty())
        return Refuse("InvalidPathError", "(" + folder + ") is not a full folder path");
    if (names.error != ERROR_SUCCESS)
        return Refuse("InvalidPathError", "(" + folder + ") cannot be judged: " + DescribeFolderError(names.error));
    if (names.final != FolderText(named))
        folder += ", which leads to " + WideToAnsi(names.final);
    if (IsProtectedFolderIn(names, protectedFolders))
        return Refuse("ProtectedFolderError", "(" + folder + ") is a drive root or holds a system or user folder");
    if (IsFolderInOrBelow(names, facts.setupFolders))
        return Refuse("ProtectedFolderError", "(" + folder + ") is or lies in the folder of the uninstaller's copies");
    InstallTargetVerdict verdict;
    verdict.earlierInstall = IsSameFolder(names, NameFolder(facts.ownLocation)) ||
                             IsSameFolder(names, NameFolder(facts.oldLocation));
    if (!verdict.earlierInstall && facts.holdsAnything(names))
        return Refuse("FolderNotEmptyError",
                      "(" + folder + ") already holds files and is no install of this product");
    verdict.allowed = true;
    return verdict;
}

std::wstring AppendProductFolder(const std::wstring& chosen, const std::wstring& folderName)
{
    std::vector<std::wstring> wanted;
    if (SplitByCharsW(wanted, folderName, L"\\/") == 0 || HoldsNames(chosen, wanted))
        return chosen;
    wchar_t path[MAX_PATH] = {};
    if (chosen.size() >= MAX_PATH)
        return std::wstring();
    lstrcpynW(path, chosen.c_str(), MAX_PATH);
    if (!PathAppendW(path, folderName.c_str()))
        return std::wstring();
    return path;
}

std::string DescribeLinkOnItemPaths(const std::wstring& folder, const std::vector<PayloadItem>& items)
{
    std::wstring folderFinal;
    {
        const libhelmkit::ScopedHandle handle(OpenFolderAsItself(folder, 0));
        if (!handle.IsValid())
            return std::string();
        folderFinal = GetFinalPathOfHandle(handle.Get());
    }
    if (folderFinal.empty())
        return "(" + WideToAnsi(folder) + ") cannot be checked for links on the package's paths";
    // Each folder by its lower-case names below the folder: whether it is
    // there (and plain).
    std::unordered_map<std::wstring, bool> present;
    for (const PayloadItem& item : items) {
        const size_t end = item.bFolder ? item.strPath.size() : item.strPath.rfind(L'\\');
        if (end == std::wstring::npos || end == 0)
            continue;
        // Its parents from the top; a folder that is not there has nothing
        // below it.
        for (size_t cut = item.strPath.find(L'\\'); ; cut = item.strPath.find(L'\\', cut + 1)) {
            const std::wstring below = item.strPath.substr(0, cut < end ? cut : end);
            const auto known = present.emplace(LowerCase(below), false);
            if (known.second) {
                const std::string reason = DescribeItemFolder(folder, folderFinal, below, known.first->second);
                if (!reason.empty())
                    return reason;
            }
            if (!known.first->second || cut >= end)
                break;
        }
    }
    return std::string();
}
