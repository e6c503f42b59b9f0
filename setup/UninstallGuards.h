#pragma once

// What an uninstall may delete.  The install folder comes from a path on the
// command line, so a wrong or missing path must never turn into the deletion
// of a folder that holds the user's or the system's files.

#include <string>
#include <vector>

// Folders whose deletion (or the deletion of a folder that contains them)
// would take the system's or the user's files: the Windows folder, the
// Program Files roots, the user profile, Documents, Desktop and the AppData
// roots of this machine.
std::vector<std::wstring> GetProtectedFolders();

// True for an empty or relative path, a drive or share root, and any folder
// that equals or contains one of the given folders (compared without case and
// trailing separators, after "." and ".." are resolved).
bool IsProtectedFolderIn(const std::wstring& folder, const std::vector<std::wstring>& protectedFolders);

// IsProtectedFolderIn with this machine's protected folders.
bool IsProtectedFolder(const std::wstring& folder);

// True when one of the command-line arguments is "/file" followed by the
// path of an existing file equal to setupFile.
bool IsSetupFileFromCommandLine(const std::vector<std::wstring>& args, const std::wstring& setupFile);
