#pragma once

// What an uninstall may delete.  The install folder comes from a path on the
// command line, so a wrong or missing path must never turn into the deletion
// of a folder that holds the user's or the system's files.

#include <string>
#include <vector>

struct PackageHeader;

// Folders whose deletion (or the deletion of a folder that contains them)
// would take the system's or the user's files: the Windows folder, the
// Program Files roots, the user profile, the AppData roots and every known
// folder of the system for the current user and the common ones
// (Documents, Desktop, Downloads, Saved Games, Public, ...), and the user's
// and the system's temporary folders.  The install never goes into one of
// them, so that no uninstall has to delete one.
std::vector<std::wstring> GetProtectedFolders();

// True for an empty or relative path, a drive or share root, and any folder
// that equals or contains one of the given folders.  Both are compared as
// their texts (without case and trailing separators, "." and ".." resolved,
// long names) and as the folders they lead to (FinalFolderPath: through
// links, other drive letters, device paths and this machine's drive
// shares); a path that leads to a share is also compared by the identity of
// what it reaches.
bool IsProtectedFolderIn(const std::wstring& folder, const std::vector<std::wstring>& protectedFolders);

// True for a path that names its drive or share ("C:\..." or
// "\\server\..."); false for an empty or relative one.
bool IsFullFolderPath(const std::wstring& folder);

// IsProtectedFolderIn with this machine's protected folders.
bool IsProtectedFolder(const std::wstring& folder);

// True when one of the command-line arguments is "/file" followed by the
// path of an existing file equal to setupFile.
bool IsSetupFileFromCommandLine(const std::vector<std::wstring>& args, const std::wstring& setupFile);

// True when both paths lead to the same folder (compared as
// IsProtectedFolderIn compares); an empty or relative path names no folder.
bool IsSameFolder(const std::wstring& first, const std::wstring& second);

// True when the header holds what every package header of this product
// holds: its tag and a product name that ends inside its field.  A header
// that no read filled has no product name.
bool IsValidPackageHeader(const PackageHeader& header);

// What an uninstall run learns about the folder it is asked to delete.
struct UninstallTargetFacts {
    std::wstring folder;          // the folder of the uninstaller named with "/file"
    bool uninstallerNamed = false; // "/file" names an existing file (IsSetupFileFromCommandLine)
    bool headerCopyFound = false;  // "<file>.bin" exists beside it
    bool headerValid = false;      // ...and holds a package header (IsValidPackageHeader)
    std::string entry;            // the uninstall entry that header names
    std::wstring location;        // that entry's "InstallLocation"; empty when the entry or value is missing
};

// Whether the run may stop the product and delete the folder: only an install
// of this product, i.e. a folder whose header copy names an entry that has
// this folder as its install location, and never a protected folder.
struct UninstallVerdict {
    bool allowed = false;
    std::string error;  // for the statistics ("" when allowed)
    std::string reason; // for the log ("" when allowed)
};
UninstallVerdict JudgeUninstallTarget(const UninstallTargetFacts& facts,
                                      const std::vector<std::wstring>& protectedFolders);
