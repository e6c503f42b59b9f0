#include "setup/UninstallEntryValues.h"

#include "foundation/RegValues.h"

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

void UninstallEntry::AddText(const std::string& name, const std::string& text)
{
    UninstallEntryValue entryValue;
    entryValue.name = name;
    entryValue.text = text;
    values.push_back(entryValue);
}

void UninstallEntry::AddNumber(const std::string& name, uint32_t value)
{
    UninstallEntryValue entryValue;
    entryValue.name = name;
    entryValue.number = true;
    entryValue.value = value;
    values.push_back(entryValue);
}

void WriteUninstallEntryValues(const UninstallEntry& entry)
{
    if (!IsUninstallKeyName(entry.key))
        return;
    for (const UninstallEntryValue& one : entry.values) {
        if (one.number)
            SetUninstallDWORD(entry.key, one.name, one.value);
        else
            SetUninstallString(entry.key, one.name, one.text);
    }
}
