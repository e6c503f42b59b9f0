#include "setup/UninstallGuards.h"

#include <windows.h>
#include <shlwapi.h>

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

NamedUninstaller NameUninstaller(const std::vector<std::wstring>& fileValues)
{
    NamedUninstaller named;
    if (fileValues.empty())
        return named;
    for (const std::wstring& value : fileValues) {
        if (lstrcmpiW(value.c_str(), fileValues.front().c_str()) != 0) {
            named.differing = fileValues;
            return named;
        }
    }
    named.file = fileValues.front();
    return named;
}

bool IsSetupFileNamed(const std::wstring& named, const std::wstring& setupFile)
{
    if (named.empty() || lstrcmpiW(named.c_str(), setupFile.c_str()) != 0)
        return false;
    const DWORD attributes = GetFileAttributesW(named.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool HoldUninstallTarget(const std::wstring& uninstaller, UninstallTarget& target)
{
    target.uninstaller = uninstaller;
    wchar_t folder[MAX_PATH] = {};
    lstrcpynW(folder, uninstaller.c_str(), MAX_PATH);
    PathRemoveFileSpecW(folder);
    target.folder.Name(folder);
    std::wstring base, below, name;
    return SplitBelowTrustedBase(uninstaller, base, below, name) && target.folder.HoldBelow(base, below);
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
    if (!facts.differingFiles.empty()) {
        std::string files;
        for (const std::wstring& file : facts.differingFiles)
            files += (files.empty() ? "" : ", ") + WideToAnsi(file);
        return Refuse("NoUninstallerError", "/file names different files (" + files + ")");
    }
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
