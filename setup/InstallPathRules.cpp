#include "setup/InstallPathRules.h"

#include <vector>

#include "foundation/StringUtil.h"

namespace {

struct FolderEntry
{
    std::wstring name;
    bool isFolder;
};

std::vector<FolderEntry> ListEntries(const std::wstring& folder)
{
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return entries;
}

} // namespace

int GetOsVersionBit(DWORD major, DWORD minor, DWORD build)
{
    if ((build & 0xFFFF) >= 22000)
        return 0x40;
    if (major >= 10)
        return 0x20;
    if (major == 6) {
        switch (minor) {
        case 3: return 0x10;
        case 2: return 0x08;
        case 1: return 0x04;
        case 0: return 0x02;
        default: return 0;
        }
    }
    return 0x01;
}

bool IsOsVersionSupported(DWORD major, DWORD minor, DWORD build, int supportedMask)
{
    return (GetOsVersionBit(major, minor, build) & supportedMask) != 0;
}

bool IsLeftoverData(const std::wstring& folder)
{
    const std::vector<FolderEntry> entries = ListEntries(folder);
    if (entries.size() != 1 || !entries[0].isFolder || !EqualsNoCase(entries[0].name, L"Log"))
        return !entries.empty();
    const std::vector<FolderEntry> logEntries = ListEntries(folder + L"\\" + entries[0].name);
    const bool onlyOwnLog =
        logEntries.size() == 1 && !logEntries[0].isFolder && EqualsNoCase(logEntries[0].name, L"install.log");
    return !onlyOwnLog;
}
