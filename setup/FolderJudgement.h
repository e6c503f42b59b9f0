#pragma once

// The judgement of a folder that install and uninstall share.  The uninstall
// deletes its install folder whole, and the install folder comes from a path
// a user or a command line gave: a folder that holds the system's or a
// user's files must never be one, by whatever name the path gives it.
//
// A folder is judged in one pass: its names and identity are worked out
// once (NameFolder), then compared with each folder it must not be.

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/FolderIdentity.h"

// The names the temporary folders go by.  Each may name another folder:
// a process's environment is its own, and an elevated run's may be another
// account's than the desktop user's.
struct TemporaryFolderNames {
    std::wstring tempPath;                 // the system's answer (GetTempFolder)
    std::wstring tempVariable;             // %TEMP%
    std::wstring tmpVariable;              // %TMP%
    std::wstring windowsTemp;              // the Windows folder's Temp
    std::vector<std::wstring> desktopUser; // the desktop user's %TEMP% and %TMP%
};

// This process's temporary folders, and the desktop user's by the token of
// that user (null: none).
TemporaryFolderNames ReadTemporaryFolderNames(HANDLE desktopUser);

// Every name of the temporary folders, empty ones left out.
std::vector<std::wstring> ListTemporaryFolders(const TemporaryFolderNames& names);

// Folders whose deletion (or the deletion of a folder that contains them)
// would take the system's or a user's files: the Windows folder, the
// Program Files roots, the user profile, the AppData roots and every known
// folder of the system (Documents, Desktop, Downloads, Saved Games, Public,
// ...) for this process's user, for the desktop user by that user's token
// (null: none) and the common ones, and the temporary folders.
std::vector<std::wstring> MakeProtectedFolders(const TemporaryFolderNames& temporary, HANDLE desktopUser);

// MakeProtectedFolders for this machine and its desktop user, made once per
// process (asking for every known folder takes a while).
std::vector<std::wstring> GetProtectedFolders();

// The temporary folders among GetProtectedFolders.
std::vector<std::wstring> GetTemporaryFolders();

// True for an empty or relative path, one that cannot be judged, a drive or
// share root, and any folder that equals or contains one of the given
// folders.  Both are compared as their texts (without case and trailing
// separators, "." and ".." resolved, long names), as the folders they lead
// to (through links, other drive letters, device paths and this machine's
// drive shares) and, where both exist, by identity.
bool IsProtectedFolderIn(const FolderNames& folder, const std::vector<std::wstring>& protectedFolders);
bool IsProtectedFolderIn(const std::wstring& folder, const std::vector<std::wstring>& protectedFolders);

// IsProtectedFolderIn with this machine's protected folders.
bool IsProtectedFolder(const std::wstring& folder);

// True when the folder is one of the given folders or lies below one,
// compared as IsProtectedFolderIn compares.
bool IsFolderInOrBelow(const FolderNames& folder, const std::vector<std::wstring>& folders);

// True when both lead to the same folder, compared as IsProtectedFolderIn
// compares; an empty or relative path, or one that cannot be judged, names
// no folder.
bool IsSameFolder(const FolderNames& first, const FolderNames& second);
bool IsSameFolder(const std::wstring& first, const std::wstring& second);

// Why a folder cannot be judged, for the log: "error 5 (Access denied)".
std::string DescribeFolderError(DWORD error);
