#pragma once

// What an uninstall may delete.  The install folder comes from a path on the
// command line, so a wrong or missing path must never turn into the deletion
// of a folder that holds the user's or the system's files.  The folder
// itself is judged as the install judges it (FolderJudgement).

#include <string>
#include <vector>

#include "setup/InstallFolder.h"
#include "setup/FolderJudgement.h"

struct PackageHeader;

// What the "/file" values (each in its full form, GetFileArguments) name:
// the one uninstaller, whether or not anything can be opened there. Values
// that name different files name none: which one was meant, and so which
// folder may go, cannot be told.
struct NamedUninstaller {
    std::wstring file;                  // empty when there is no value or they differ
    std::vector<std::wstring> differing; // every value, when they name different files
};
NamedUninstaller NameUninstaller(const std::vector<std::wstring>& fileValues);

// True when the named file exists, is no folder, and is setupFile (the
// file the run read its header copy beside).
bool IsSetupFileNamed(const std::wstring& named, const std::wstring& setupFile);

// The install folder an uninstall run works on, worked out once: the
// judgement and every step that stops, starts or deletes anything take it
// from here, and the deletion goes through the folder held since the
// judgement, never through its path again.
struct UninstallTarget {
    std::wstring uninstaller; // the one file "/file" names, in its full form
    // Its folder, held with every folder above it (pinned) so that none of
    // them can be renamed or replaced by a link until the deletion.
    InstallFolder folder;
};

// Names the target after the uninstaller's full path and holds its folder
// through the link-free walk (from the user's Documents or the path's
// root). False when the folder cannot be held: folder.Held().WasLink() and
// folder.Held().GetLastError() tell why.
bool HoldUninstallTarget(const std::wstring& uninstaller, UninstallTarget& target);

// True when the header holds what every package header of this product
// holds: its tag and a product name that ends inside its field.  A header
// that no read filled has no product name.
bool IsValidPackageHeader(const PackageHeader& header);

// What an uninstall run learns about the folder it is asked to delete.
struct UninstallTargetFacts {
    std::vector<std::wstring> differingFiles; // "/file" values that name different files (NameUninstaller)
    std::wstring folder;          // the folder of the uninstaller named with "/file"
    bool uninstallerNamed = false; // "/file" names an existing file, the setup file (IsSetupFileNamed)
    bool headerCopyFound = false;  // "<file>.bin" exists beside it
    bool headerValid = false;      // ...and holds a package header (IsValidPackageHeader)
    std::string entry;            // the uninstall entry that header names
    std::wstring location;        // that entry's "InstallLocation"; empty when the entry or value is missing
};

// Whether the run may stop the product and delete the folder: only an install
// of this product, i.e. a folder whose header copy names an entry that has
// this folder as its install location, and never a protected folder nor one
// that cannot be judged, nor any when "/file" names different files.
struct UninstallVerdict {
    bool allowed = false;
    std::string error;  // for the statistics ("" when allowed)
    std::string reason; // for the log ("" when allowed)
};
UninstallVerdict JudgeUninstallTarget(const UninstallTargetFacts& facts,
                                      const std::vector<std::wstring>& protectedFolders);
