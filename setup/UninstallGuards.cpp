#include "setup/UninstallGuards.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>
#include <set>

#include "foundation/TextConv.h"
#include "package/PackageHeader.h"
#include "setup/FolderIdentity.h"
#include "setup/KnownFolderPaths.h"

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

// The ways a path names its folder: its text and where it leads.
struct FolderNames {
    std::wstring text;
    std::wstring final;
};

FolderNames NamesOf(const std::wstring& path)
{
    FolderNames names;
    names.text = FolderText(path);
    if (!names.text.empty())
        names.final = FinalFolderPath(path);
    return names;
}

// A path that leads to a share: its final path names the server, not the
// folder, which may well be one of this machine's under a name no text
// shows (the machine's address, a share of a protected folder).  Only the
// folder's identity tells.
bool LeadsToShare(const FolderNames& names)
{
    return names.final.compare(0, 2, L"\\\\") == 0;
}

// The protected folders and every folder that contains one, by identity:
// a name that reaches one of them by a way no text shows (a share of this
// machine under any of its names) still leads to the same object.
std::set<FileIdentity> IdentitiesOfProtectedAndTheirParents(const std::vector<FolderNames>& protectedNames)
{
    std::set<std::wstring> seen;
    std::set<FileIdentity> identities;
    for (const FolderNames& names : protectedNames) {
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

std::wstring TempPathFolder()
{
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    return length > 0 && length <= MAX_PATH ? std::wstring(path) : std::wstring();
}

std::wstring WindowsTempFolder()
{
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(windows) + L"\\Temp" : std::wstring();
}

UninstallVerdict Refuse(const char* error, const std::string& reason)
{
    UninstallVerdict verdict;
    verdict.error = error;
    verdict.reason = reason;
    return verdict;
}

std::vector<std::wstring> MakeProtectedFolders()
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
        // The temporary folders are no known folders, yet everybody's
        // programs keep their files there.
        TempPathFolder(),
        EnvironmentFolder(L"TEMP"),
        EnvironmentFolder(L"TMP"),
        WindowsTempFolder(),
    };
    // Every known folder too, so that no folder of the user's depends on
    // this list naming it.
    for (std::wstring& folder : GetKnownFolderPaths())
        folders.push_back(std::move(folder));
    std::vector<std::wstring> result;
    std::set<std::wstring> seen;
    for (const std::wstring& folder : folders)
        if (!folder.empty() && seen.insert(FolderText(folder)).second)
            result.push_back(folder);
    return result;
}

} // namespace

std::vector<std::wstring> GetProtectedFolders()
{
    // Asking for every known folder takes a while (the registry is read for
    // each) and a run asks several times: the list is made once per process.
    static const std::vector<std::wstring> s_folders = MakeProtectedFolders();
    return s_folders;
}

bool IsProtectedFolderIn(const std::wstring& folder, const std::vector<std::wstring>& protectedFolders)
{
    const FolderNames target = NamesOf(folder);
    if (target.text.empty() || IsRootFolderText(target.text) || IsRootFolderText(target.final))
        return true;
    std::vector<FolderNames> protectedNames;
    for (const std::wstring& other : protectedFolders) {
        FolderNames names = NamesOf(other);
        if (names.text.empty())
            continue;
        for (const std::wstring& mine : {target.text, target.final})
            for (const std::wstring& theirs : {names.text, names.final})
                if (FolderTextEqualsOrContains(mine, theirs))
                    return true;
        protectedNames.push_back(std::move(names));
    }
    FileIdentity identity;
    return LeadsToShare(target) && GetFileIdentity(folder, identity) &&
           IdentitiesOfProtectedAndTheirParents(protectedNames).count(identity) != 0;
}

bool IsFullFolderPath(const std::wstring& folder)
{
    return !FolderText(folder).empty();
}

bool IsProtectedFolder(const std::wstring& folder)
{
    return IsProtectedFolderIn(folder, GetProtectedFolders());
}

bool IsSetupFileFromCommandLine(const std::vector<std::wstring>& args, const std::wstring& setupFile)
{
    if (setupFile.empty())
        return false;
    for (const std::wstring& arg : args) {
        const size_t at = arg.find(L"/file");
        if (at == std::wstring::npos || arg.size() <= 5)
            continue;
        const std::wstring path = arg.substr(5);
        if (lstrcmpiW(path.c_str(), setupFile.c_str()) != 0)
            continue;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return true;
    }
    return false;
}

bool IsSameFolder(const std::wstring& first, const std::wstring& second)
{
    const FolderNames a = NamesOf(first);
    const FolderNames b = NamesOf(second);
    if (a.text.empty() || b.text.empty())
        return false;
    if (a.text == b.text || a.final == b.final)
        return true;
    FileIdentity identityA;
    FileIdentity identityB;
    return (LeadsToShare(a) || LeadsToShare(b)) && GetFileIdentity(first, identityA) &&
           GetFileIdentity(second, identityB) && identityA == identityB;
}

bool IsValidPackageHeader(const PackageHeader& header)
{
    // A prepared header carries the tag: compare with one.
    const PackageHeader prepared;
    if (std::memcmp(header.bytes + PackageHeader::kTag, prepared.bytes + PackageHeader::kTag, 8) != 0)
        return false;
    const unsigned char* name = header.bytes + PackageHeader::kProductName;
    return name[0] != 0 && std::memchr(name, 0, PackageHeader::kProductNameWidth) != nullptr;
}

UninstallVerdict JudgeUninstallTarget(const UninstallTargetFacts& facts,
                                      const std::vector<std::wstring>& protectedFolders)
{
    const std::string folder = WideToAnsi(facts.folder);
    if (!facts.uninstallerNamed)
        return Refuse("NoUninstallerError", "no uninstaller was named with /file");
    if (!facts.headerCopyFound)
        return Refuse("HeaderCopyError", "no header copy beside the uninstaller in (" + folder + ")");
    if (!facts.headerValid)
        return Refuse("HeaderCopyError", "the header copy in (" + folder + ") is no package header");
    if (facts.entry.empty())
        return Refuse("HeaderCopyError", "the header copy in (" + folder + ") names no product");
    if (facts.location.empty())
        return Refuse("NotInstallFolderError",
                      "no uninstall entry (" + facts.entry + ") with an install location for (" + folder + ")");
    if (!IsSameFolder(facts.folder, facts.location))
        return Refuse("NotInstallFolderError", "(" + folder + ") is not the install location (" +
                                                   WideToAnsi(facts.location) + ") of the uninstall entry (" +
                                                   facts.entry + ")");
    if (IsProtectedFolderIn(facts.folder, protectedFolders))
        return Refuse("ProtectedFolderError", "protected folder (" + folder + ")");
    UninstallVerdict verdict;
    verdict.allowed = true;
    return verdict;
}
