#include "setup/FolderJudgement.h"

#include <shlobj.h>

#include <set>

#include "foundation/DesktopUser.h"
#include "foundation/KnownFolderPaths.h"
#include "foundation/PathUtil.h"
#include "foundation/TextConv.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"

namespace {

std::wstring ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return std::wstring();
    return path;
}

std::wstring EnvironmentFolder(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(path) : std::wstring();
}

std::wstring WindowsTempFolder()
{
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(windows) + L"\\Temp" : std::wstring();
}

// The folders and every folder that contains one, by identity: a name that
// reaches one of them by a way no text shows (a share of this machine under
// any of its names) still leads to the same object.
std::set<FileIdentity> IdentitiesOfFoldersAndTheirParents(const std::vector<FolderNames>& folders)
{
    std::set<std::wstring> seen;
    std::set<FileIdentity> identities;
    for (const FolderNames& names : folders) {
        std::wstring folder = names.final;
        while (!folder.empty() && seen.insert(folder).second) {
            FileIdentity identity;
            if (GetFileIdentity(folder, identity))
                identities.insert(identity);
            const size_t cut = folder.find_last_of(L'\\');
            if (cut == std::wstring::npos || IsRootFolderText(folder))
                break;
            folder.resize(cut);
        }
    }
    return identities;
}

std::vector<FolderNames> NameFolders(const std::vector<std::wstring>& folders)
{
    std::vector<FolderNames> named;
    for (const std::wstring& folder : folders) {
        FolderNames names = NameFolder(folder);
        if (!names.text.empty())
            named.push_back(std::move(names));
    }
    return named;
}

// 'folder' is 'other' or one of its parents by one of their comparable
// names.
bool NamesEqualOrContain(const FolderNames& folder, const FolderNames& other)
{
    for (const std::wstring& mine : {folder.text, folder.final})
        for (const std::wstring& theirs : {other.text, other.final})
            if (FolderTextEqualsOrContains(mine, theirs))
                return true;
    return false;
}

struct JudgedLists {
    std::vector<std::wstring> protectedFolders;
    std::vector<std::wstring> temporaryFolders;
};

const JudgedLists& ThisMachinesLists()
{
    static const JudgedLists s_lists = [] {
        const libhelmkit::ScopedHandle desktopUser(OpenDesktopUserToken());
        const HANDLE token = desktopUser.IsValid() ? desktopUser.Get() : nullptr;
        const TemporaryFolderNames temporary = ReadTemporaryFolderNames(token);
        return JudgedLists{MakeProtectedFolders(temporary, token), ListTemporaryFolders(temporary)};
    }();
    return s_lists;
}

} // namespace

TemporaryFolderNames ReadTemporaryFolderNames(HANDLE desktopUser)
{
    TemporaryFolderNames names;
    names.tempPath = GetTempFolder();
    names.tempVariable = EnvironmentFolder(L"TEMP");
    names.tmpVariable = EnvironmentFolder(L"TMP");
    names.windowsTemp = WindowsTempFolder();
    names.desktopUser = GetUserTemporaryFolders(desktopUser);
    return names;
}

std::vector<std::wstring> ListTemporaryFolders(const TemporaryFolderNames& names)
{
    std::vector<std::wstring> folders = {names.tempPath, names.tempVariable, names.tmpVariable, names.windowsTemp};
    folders.insert(folders.end(), names.desktopUser.begin(), names.desktopUser.end());
    std::vector<std::wstring> named;
    for (std::wstring& folder : folders)
        if (!folder.empty())
            named.push_back(std::move(folder));
    return named;
}

std::vector<std::wstring> MakeProtectedFolders(const TemporaryFolderNames& temporary, HANDLE desktopUser)
{
    std::vector<std::wstring> folders = {
        ShellFolder(CSIDL_WINDOWS),
        ShellFolder(CSIDL_SYSTEM),
        ShellFolder(CSIDL_PROGRAM_FILES),
        ShellFolder(CSIDL_PROGRAM_FILESX86),
        ShellFolder(CSIDL_PROGRAM_FILES_COMMON),
        EnvironmentFolder(L"ProgramW6432"),
        EnvironmentFolder(L"ProgramFiles"),
        EnvironmentFolder(L"ProgramFiles(x86)"),
        ShellFolder(CSIDL_PROFILE),
        EnvironmentFolder(L"USERPROFILE"),
        ShellFolder(CSIDL_PERSONAL),
        ShellFolder(CSIDL_COMMON_DOCUMENTS),
        ShellFolder(CSIDL_DESKTOPDIRECTORY),
        ShellFolder(CSIDL_MYPICTURES),
        ShellFolder(CSIDL_MYMUSIC),
        ShellFolder(CSIDL_MYVIDEO),
        ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY),
        ShellFolder(CSIDL_APPDATA),
        ShellFolder(CSIDL_LOCAL_APPDATA),
        ShellFolder(CSIDL_COMMON_APPDATA),
        ShellFolder(CSIDL_PROGRAMS),
        ShellFolder(CSIDL_COMMON_PROGRAMS),
    };
    // The temporary folders are no known folders, yet everybody's programs
    // keep their files there.
    for (std::wstring& folder : ListTemporaryFolders(temporary))
        folders.push_back(std::move(folder));
    // Every known folder too, so that no folder of a user's depends on this
    // list naming it: this account's, and the desktop user's when the run
    // is elevated as another account.
    for (std::wstring& folder : GetKnownFolderPaths())
        folders.push_back(std::move(folder));
    if (desktopUser)
        for (std::wstring& folder : GetKnownFolderPaths(desktopUser))
            folders.push_back(std::move(folder));
    std::vector<std::wstring> result;
    std::set<std::wstring> seen;
    for (const std::wstring& folder : folders)
        if (!folder.empty() && seen.insert(FolderText(folder)).second)
            result.push_back(folder);
    return result;
}

std::vector<std::wstring> GetProtectedFolders()
{
    return ThisMachinesLists().protectedFolders;
}

std::vector<std::wstring> GetTemporaryFolders()
{
    return ThisMachinesLists().temporaryFolders;
}

bool IsProtectedFolderIn(const FolderNames& folder, const std::vector<std::wstring>& protectedFolders)
{
    if (folder.text.empty() || folder.error != ERROR_SUCCESS || IsRootFolderText(folder.text) ||
        IsRootFolderText(folder.final))
        return true;
    const std::vector<FolderNames> protectedNames = NameFolders(protectedFolders);
    for (const FolderNames& names : protectedNames)
        if (NamesEqualOrContain(folder, names))
            return true;
    return folder.exists && IdentitiesOfFoldersAndTheirParents(protectedNames).count(folder.identity) != 0;
}

bool IsProtectedFolderIn(const std::wstring& folder, const std::vector<std::wstring>& protectedFolders)
{
    return IsProtectedFolderIn(NameFolder(folder), protectedFolders);
}

bool IsProtectedFolder(const std::wstring& folder)
{
    return IsProtectedFolderIn(folder, GetProtectedFolders());
}

bool IsFolderInOrBelow(const FolderNames& folder, const std::vector<std::wstring>& folders)
{
    const std::vector<FolderNames> named = NameFolders(folders);
    std::set<FileIdentity> identities;
    for (const FolderNames& names : named) {
        if (NamesEqualOrContain(names, folder))
            return true;
        if (names.exists)
            identities.insert(names.identity);
    }
    // The folder and its parents by identity: one of them may be one of the
    // folders under a name no text shows.
    if (identities.empty() || folder.final.empty())
        return false;
    for (const FileIdentity& identity : IdentitiesOfFoldersAndTheirParents({folder}))
        if (identities.count(identity) != 0)
            return true;
    return false;
}

bool IsSameFolder(const FolderNames& first, const FolderNames& second)
{
    if (first.text.empty() || second.text.empty() || first.error != ERROR_SUCCESS ||
        second.error != ERROR_SUCCESS)
        return false;
    if (first.text == second.text || first.final == second.final)
        return true;
    return first.exists && second.exists && first.identity == second.identity;
}

bool IsSameFolder(const std::wstring& first, const std::wstring& second)
{
    return IsSameFolder(NameFolder(first), NameFolder(second));
}

std::string DescribeFolderError(DWORD error)
{
    std::string text = "error " + std::to_string(error);
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length > 0 && message) {
        std::wstring wide(message, length);
        while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L'.' ||
                                 wide.back() == L' '))
            wide.pop_back();
        if (!wide.empty())
            text += " (" + WideToAnsi(wide) + ")";
    }
    LocalFree(message);
    return text;
}
