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

void SetupDlg::WriteUninstallEntry()
{
    // Registry values are read back with the ANSI functions: the folder goes
    // through the ANSI code page.
    std::string folder;
    WideToAnsiString(GetPackageInstallPath(), folder);
    const std::string entry = GetUninstallEntryName();
    if (entry.empty()) {
        LogPrintf("Skip writing the uninstall entry: no product name.\n");
        return;
    }
    const std::string version = packageHeader.GetVersion();
    const std::string date = packageHeader.GetDate();
    const std::string webAddress = packageHeader.GetWebAddress();
    const std::string exeName = packageHeader.Is64Bit() ? GetMainExeName64() : GetMainExeName();

    SetUninstallString(entry, "DisplayIcon", JoinInstallFolder(folder, exeName));
    SetUninstallString(entry, "Version", version);
    SetUninstallString(entry, "DisplayVersion", version);
    const std::string displayName = IsFromWinStore()
                                        ? GetStoreProductName()
                                        : MakeDatedDisplayName(MakeDisplayName(packageHeader.GetProductName()), date);
    SetUninstallString(entry, "DisplayName", displayName);
    SetUninstallDWORD(entry, "EstimatedSize", kEstimatedSize);
    SetUninstallString(entry, "HelpLink", webAddress);
    SetUninstallString(entry, "InstallDate", MakeInstallDate(date));
    SetUninstallString(entry, "InstallLocation", folder);
    SetUninstallDWORD(entry, "NoModify", 1);
    SetUninstallDWORD(entry, "NoRepair", 1);
    SetUninstallString(entry, "Publisher", GetPublisher());
    const std::string uninstaller = JoinInstallFolder(folder, "uninstall.exe");
    SetUninstallString(entry, "QuietUninstallString", MakeQuietUninstallString(uninstaller));
    SetUninstallDWORD(entry, "sEstimatedSize2", kEstimatedSize2);
    SetUninstallString(entry, "UninstallString", MakeUninstallString(uninstaller));
    SetUninstallString(entry, "URLInfoAbout", webAddress);
    SetUninstallString(entry, "URLUpdateInfo", webAddress);
    if (!IsSilentOption()) {
        SetUninstallDWORD(entry, "cfg_flag", static_cast<DWORD>(nCfgFlag));
        LogPrintf("Write Setup Cfg Flag : %d, root(%s), key(%s).\n", nCfgFlag, "cfg_flag", entry.c_str());
    }
}
