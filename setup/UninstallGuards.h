#pragma once

// What an uninstall may delete.  The install folder comes from a path on the
// command line, so a wrong or missing path must never turn into the deletion
// of a folder that holds the user's or the system's files.  The folder
// itself is judged as the install judges it (FolderJudgement).

#include <string>
#include <vector>

#include "setup/FolderJudgement.h"

struct PackageHeader;

// True when one of the command-line arguments is "/file" followed by the
// path of an existing file equal to setupFile.
bool IsSetupFileFromCommandLine(const std::vector<std::wstring>& args, const std::wstring& setupFile);

// The path the first "/file" argument names, whether or not anything can be
// opened there; empty when there is none.
std::wstring FileArgument(const std::vector<std::wstring>& args);

// True when the header holds what every package header of this product
// holds: its tag and a product name that ends inside its field.  A header
// that no read filled has no product name.
bool IsValidPackageHeader(const PackageHeader& header);

// What an uninstall run learns about the folder it is asked to delete.
struct UninstallTargetFacts {
    std::wstring folder;          // the folder of the uninstaller named with "/file" (FileArgument)
    bool uninstallerNamed = false; // "/file" names an existing file (IsSetupFileFromCommandLine)
    bool headerCopyFound = false;  // "<file>.bin" exists beside it
    bool headerValid = false;      // ...and holds a package header (IsValidPackageHeader)
    std::string entry;            // the uninstall entry that header names
    std::wstring location;        // that entry's "InstallLocation"; empty when the entry or value is missing
};

// Whether the run may stop the product and delete the folder: only an install
// of this product, i.e. a folder whose header copy names an entry that has
// this folder as its install location, and never a protected folder nor one
// that cannot be judged.
struct UninstallVerdict {
    bool allowed = false;
    std::string error;  // for the statistics ("" when allowed)
    std::string reason; // for the log ("" when allowed)
};
UninstallVerdict JudgeUninstallTarget(const UninstallTargetFacts& facts,
                                      const std::vector<std::wstring>& protectedFolders);
