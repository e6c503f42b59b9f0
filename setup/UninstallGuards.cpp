#include "setup/UninstallGuards.h"

#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>
#include <shlwapi.h>

#include <cstring>

#include "foundation/TextConv.h"
#include "package/PackageHeader.h"

namespace {

std::wstring ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return std::wstring();
    return path;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path)
        result = path;
    CoTaskMemFree(path);
    return result;
}

std::wstring EnvironmentFolder(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(path) : std::wstring();
}

// Full path with "." and ".." resolved, "/" turned into "\", the long name
// where the path exists, no trailing separator, lower case; empty when the
// text is not an absolute path.
std::wstring Normalize(const std::wstring& path)
{
    if (path.empty())
        return std::wstring();
    std::wstring text = path;
    for (wchar_t& c : text)
        if (c == L'/')
            c = L'\\';
    const bool absolute = (text.size() >= 3 && text[1] == L':' && text[2] == L'\\') ||
                          (text.size() >= 2 && text[0] == L'\\' && text[1] == L'\\');
    if (!absolute)
        return std::wstring();
    wchar_t full[MAX_PATH * 2] = {};
    const DWORD length = GetFullPathNameW(text.c_str(), MAX_PATH * 2, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 2)
        return std::wstring();
    // The long name of what exists, so that a short 8.3 name and its long
    // name compare equal.
    wchar_t longName[MAX_PATH * 2] = {};
    const DWORD longLength = GetLongPathNameW(full, longName, MAX_PATH * 2);
    std::wstring result = longLength > 0 && longLength < MAX_PATH * 2 ? longName : full;
    while (!result.empty() && result.back() == L'\\')
        result.pop_back();
    CharLowerBuffW(&result[0], static_cast<DWORD>(result.size()));
    return result;
}

bool IsRoot(const std::wstring& normalized)
{
    if (normalized.size() <= 2) // "c:" (or what is left of "\\")
        return true;
    if (normalized.compare(0, 2, L"\\\\") == 0) {
        // \\server\share is the root of a share.
        const size_t server = normalized.find(L'\\', 2);
        return server == std::wstring::npos || normalized.find(L'\\', server + 1) == std::wstring::npos;
    }
    return false;
}

UninstallVerdict Refuse(const char* error, const std::string& reason)
{
    UninstallVerdict verdict;
    verdict.error = error;
    verdict.reason = reason;
    return verdict;
}

bool EqualsOrContains(const std::wstring& folder, const std::wstring& other)
{
    if (other.size() < folder.size())
        return false;
    if (other.compare(0, folder.size(), folder) != 0)
        return false;
    return other.size() == folder.size() || other[folder.size()] == L'\\';
}

} // namespace

std::vector<std::wstring> GetProtectedFolders()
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
        KnownFolder(FOLDERID_Downloads),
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
    std::vector<std::wstring> result;
    for (const std::wstring& folder : folders)
        if (!folder.empty())
            result.push_back(folder);
    return result;
}

bool IsProtectedFolderIn(const std::wstring& folder, const std::vector<std::wstring>& protectedFolders)
{
    const std::wstring target = Normalize(folder);
    if (target.empty() || IsRoot(target))
        return true;
    for (const std::wstring& other : protectedFolders) {
        const std::wstring normalized = Normalize(other);
        if (!normalized.empty() && EqualsOrContains(target, normalized))
            return true;
    }
    return false;
}

bool IsFullFolderPath(const std::wstring& folder)
{
    return !Normalize(folder).empty();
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
    const std::wstring a = Normalize(first);
    return !a.empty() && a == Normalize(second);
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
