#include "setup/UninstallGuards.h"

#include <windows.h>

#include <cstring>

#include "foundation/TextConv.h"
#include "package/PackageHeader.h"

namespace {

UninstallVerdict Refuse(const char* error, const std::string& reason)
{
    UninstallVerdict verdict;
    verdict.error = error;
    verdict.reason = reason;
    return verdict;
}

} // namespace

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

std::wstring FileArgument(const std::vector<std::wstring>& args)
{
    for (const std::wstring& arg : args)
        if (arg.compare(0, 5, L"/file") == 0 && arg.size() > 5)
            return arg.substr(5);
    return std::wstring();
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
    // What cannot be opened cannot be told apart from a user's folder; the
    // log says so, rather than what the missing file would suggest.
    const FolderNames names = NameFolder(facts.folder);
    if (names.error != ERROR_SUCCESS)
        return Refuse("NotInstallFolderError", "(" + folder + ") cannot be judged: " + DescribeFolderError(names.error));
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
    if (!IsSameFolder(names, NameFolder(facts.location)))
        return Refuse("NotInstallFolderError", "(" + folder + ") is not the install location (" +
                                                   WideToAnsi(facts.location) + ") of the uninstall entry (" +
                                                   facts.entry + ")");
    if (IsProtectedFolderIn(names, protectedFolders))
        return Refuse("ProtectedFolderError", "protected folder (" + folder + ")");
    UninstallVerdict verdict;
    verdict.allowed = true;
    return verdict;
}
