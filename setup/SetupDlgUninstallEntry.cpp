// The product's entry in Windows' list of installed programs, and the names
// under which it and the product's links are made.

#include "setup/SetupDlg.h"
#include "setup/UninstallEntryValues.h"

#include "foundation/Log.h"
#include "foundation/RegValues.h"
#include "foundation/TextConv.h"
#include "package/PackageUnpacker.h"
#include "setup/ProductConfig.h"
#include "setup/SetupOptions.h"

namespace {

constexpr DWORD kEstimatedSize = 227016;
constexpr DWORD kEstimatedSize2 = 229986;

} // namespace

std::string SetupDlg::MakeUninstallKeyName(const std::string& name)
{
    return GetArchMode() == 2 && packageHeader.Is64Bit() ? name + " (x64)" : name;
}

std::string SetupDlg::MakeDisplayName(const std::string& name)
{
    return GetArchMode() == 2 && packageHeader.Is64Bit() ? name + " (x64)" : name;
}

UninstallEntry SetupDlg::MakeUninstallEntry()
{
    // Registry values are read back with the ANSI functions: the folder goes
    // through the ANSI code page.
    std::string folder;
    WideToAnsiString(GetPackageInstallPath(), folder);
    UninstallEntry entry;
    entry.key = GetUninstallEntryName();
    const std::string version = packageHeader.GetVersion();
    const std::string date = packageHeader.GetDate();
    const std::string webAddress = packageHeader.GetWebAddress();
    const std::string exeName = packageHeader.Is64Bit() ? GetMainExeName64() : GetMainExeName();

    entry.AddText("DisplayIcon", JoinInstallFolder(folder, exeName));
    entry.AddText("Version", version);
    entry.AddText("DisplayVersion", version);
    const std::string displayName = IsFromWinStore()
                                        ? GetStoreProductName()
                                        : MakeDatedDisplayName(MakeDisplayName(packageHeader.GetProductName()), date);
    entry.AddText("DisplayName", displayName);
    entry.AddNumber("EstimatedSize", kEstimatedSize);
    entry.AddText("HelpLink", webAddress);
    entry.AddText("InstallDate", MakeInstallDate(date));
    entry.AddText("InstallLocation", folder);
    entry.AddNumber("NoModify", 1);
    entry.AddNumber("NoRepair", 1);
    entry.AddText("Publisher", GetPublisher());
    const std::string uninstaller = JoinInstallFolder(folder, "uninstall.exe");
    entry.AddText("QuietUninstallString", MakeQuietUninstallString(uninstaller));
    entry.AddNumber("sEstimatedSize2", kEstimatedSize2);
    entry.AddText("UninstallString", MakeUninstallString(uninstaller));
    entry.AddText("URLInfoAbout", webAddress);
    entry.AddText("URLUpdateInfo", webAddress);
    if (!IsSilentOption())
        entry.AddNumber("cfg_flag", static_cast<uint32_t>(nCfgFlag));
    return entry;
}

void SetupDlg::WriteUninstallEntry()
{
    const UninstallEntry entry = MakeUninstallEntry();
    if (entry.key.empty()) {
        LogPrintf("Skip writing the uninstall entry: no product name.\n");
        return;
    }
    WriteUninstallEntryValues(entry);
    if (!IsSilentOption())
        LogPrintf("Write Setup Cfg Flag : %d, root(%s), key(%s).\n", nCfgFlag, "cfg_flag", entry.key.c_str());
}
