#pragma once

// The paths of the system's known folders: the user's own folders
// (Documents, Downloads, Saved Games, Contacts, Links, ...), the common
// ones (Public, ProgramData, ...) and the system's (Windows, Program
// Files, ...).

#include <windows.h>

#include <string>
#include <vector>

// Every known folder that has a path on this machine, for the user of the
// token (null: this process's user) and the common ones, also where the
// folder does not exist yet.  The list comes from the system's known-folder
// manager; where that cannot be asked, from every known-folder id the SDK
// defines.
std::vector<std::wstring> GetKnownFolderPaths(HANDLE token = nullptr);
