#pragma once

// Texts of the uninstall entry that are made from the package header.

#include <string>

// "YYYYMMDD" from a release date "YYYY?MM?DD" (any separators); characters
// the date lacks are left out.
std::string MakeInstallDate(const std::string& date);

// "<name> (<date>)": the display name of an install that is not from the store.
std::string MakeDatedDisplayName(const std::string& name, const std::string& date);

// A file of the install folder: the folder, one backslash, the name; the
// folder alone for an empty name. Never cut, however long the folder: a
// shortened path would make Windows' list start another program.
std::string JoinInstallFolder(const std::string& folder, const std::string& name);

// The quoted uninstaller path, as "UninstallString" holds it, and with the
// quiet switch, as "QuietUninstallString" holds it.
std::string MakeUninstallString(const std::string& uninstallerPath);
std::string MakeQuietUninstallString(const std::string& uninstallerPath);

// Whether the name can be the entry's key below the list of installed
// programs: not empty, at most 255 characters, printable characters only and
// no backslash, which would put the entry one key further down.
bool IsUninstallKeyName(const std::string& name);
