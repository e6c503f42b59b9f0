#include "setup/UninstallEntryValues.h"

std::string MakeInstallDate(const std::string& date)
{
    std::string result;
    for (size_t index : {0, 1, 2, 3, 5, 6, 8, 9})
        if (index < date.size())
            result += date[index];
    return result;
}

std::string MakeDatedDisplayName(const std::string& name, const std::string& date)
{
    return name + " (" + date + ")";
}

std::string JoinInstallFolder(const std::string& folder, const std::string& name)
{
    if (name.empty())
        return folder;
    if (!folder.empty() && folder.back() == '\\')
        return folder + name;
    return folder + "\\" + name;
}

std::string MakeUninstallString(const std::string& uninstallerPath)
{
    return "\"" + uninstallerPath + "\"";
}

std::string MakeQuietUninstallString(const std::string& uninstallerPath)
{
    return MakeUninstallString(uninstallerPath) + " /SILENT";
}

bool IsUninstallKeyName(const std::string& name)
{
    constexpr size_t kLongestKeyName = 255;
    if (name.empty() || name.size() > kLongestKeyName)
        return false;
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\')
            return false;
    }
    return true;
}
