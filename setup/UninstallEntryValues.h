#pragma once

// Texts of the uninstall entry that are made from the package header.

#include <cstdint>
#include <string>
#include <vector>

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

// The entry as the install writes it, value by value, in order: kept in the
// install's journal too, so that a run cut off after its package step had
// succeeded has its entry written by the next run.
struct UninstallEntryValue {
    std::string name;
    bool number = false; // a REG_DWORD; else a REG_SZ of text
    std::string text;
    uint32_t value = 0;
};

struct UninstallEntry {
    std::string key; // the entry's name below the list of installed programs
    std::vector<UninstallEntryValue> values;

    void AddText(const std::string& name, const std::string& text);
    void AddNumber(const std::string& name, uint32_t value);
};

// Writes every value of the entry under its key; an entry whose key cannot
// name one is not written.
void WriteUninstallEntryValues(const UninstallEntry& entry);
