// Where the product goes and what an earlier install left: the install
// folder, the new / repeated install decision, the supported Windows
// versions and the identity the main product stored.

#include "setup/SetupDlg.h"
#include "setup/InstallPathForm.h"
#include "setup/InstallPathRules.h"

#include <shlwapi.h>

#include "foundation/Folders.h"
#include "foundation/Log.h"
#include "foundation/MyRegKey.h"
#include "foundation/RegValues.h"
#include "foundation/TextConv.h"
#include "foundation/WinVersion.h"
#include "setup/ProductConfig.h"
#include "setup/SetupOptions.h"
#include "foundation/ShellFolders.h"
#include "foundation/PathUtil.h"
#include "setup/UserFolders.h"

namespace {

// HKLM with the caller's view, read-only: a lookup never creates a key.
constexpr REGSAM kReadDefaultView = KEY_READ;
constexpr REGSAM kRead64View = KEY_READ | KEY_WOW64_64KEY;

std::string ReadRegString(const std::string& path, const char* valueName, REGSAM access)
{
    CMyRegKey key;
    std::string value;
    if (key.Open(HKEY_LOCAL_MACHINE, path.c_str(), access) == ERROR_SUCCESS)
        key.QueryString(valueName, value);
    return value;
}

std::wstring CompanyDataFolderBelow(const std::wstring& root)
{
    if (root.empty())
        return std::wstring();
    return PathJoin(root, GetCompanyProductFolderW());
}

bool FolderExists(const std::wstring& path)
{
    return !path.empty() && PathFileExistsW(path.c_str());
}

std::string g_cachedUserIdentity;

} // namespace

std::string SetupDlg::GetPackageProductName()
{
    return packageHeader.GetProductName();
}

std::string SetupDlg::FindOldInstallPath()
{
    std::string location;
    if (!GetInstallLocation(GetUninstallEntryName(), location) || location.empty()) {
        LogPrintf("Don't find install path for old version.\n");
        return std::string();
    }
    LogPrintf("Find install path: (%s)\n", location.c_str());
    return location;
}

std::string SetupDlg::GetUninstallEntryName()
{
    const std::string configured = GetUninstallKeyName();
    if (configured.empty())
        return MakeUninstallKeyName(GetPackageProductName());
    return packageHeader.Is64Bit() ? configured + " (x64)" : configured;
}

std::wstring SetupDlg::GetDefaultInstallPath()
{
    std::wstring name;
    if (IsFromWinStore()) {
        name = GetStoreProductNameW();
    } else {
        const std::wstring company = GetCompanyNameW();
        name = company.empty() ? GetInstallFolderNameW() : company + L"\\" + GetInstallFolderNameW();
    }
    wchar_t buffer[MAX_PATH] = {};
    // Empty then: the install's folder check refuses it.
    if (!GetProgramFilesPath(buffer, name.c_str(), false, packageHeader.Is64Bit()))
        LogPrintf("No default install folder: the Program Files folder is unknown or the path too long.\n");
    return buffer;
}

void SetupDlg::ChooseInstallPath()
{
    const auto choose = [this]() -> std::wstring {
        const std::wstring requested = GetInstallPathOption();
        if (IsSilentOption() && !requested.empty())
            return requested;
        const std::string old = FindOldInstallPath();
        if (!old.empty() && PathFileExistsA(old.c_str()))
            return AnsiToWide(old);
        return GetDefaultInstallPath();
    };
    const std::wstring chosen = choose();
    // Shown, and compared with the folder finally chosen, in the form the
    // install uses; one without a form stays as given, for the install's
    // check to refuse.  Offered as it stands: the check judges it.
    const InstallPathForm form = MakeInstallPathForm(chosen);
    installFolder.Name(form.path.empty() ? chosen : form.path);
}

bool SetupDlg::IsNewInstall(const std::wstring& folder)
{
    const bool hasOld = PathFileExistsW(PathJoin(folder, L"uninstall.exe").c_str()) != FALSE;
    LogPrintf("Begin IsNewInstall : bHasOldVersion (%d)\n", hasOld ? 1 : 0);
    bool found = hasOld;
    if (!found) {
        const std::string old = FindOldInstallPath();
        found = !old.empty() && PathFileExistsA(old.c_str());
    }
    if (found) {
        LogPrintf("IsNewInstall : bHasOldVersion(%d).\n", hasOld ? 1 : 0);
        return false;
    }
    if (FolderExists(CompanyDataFolderBelow(GetAppDataFolderPath()))) {
        LogPrintf("IsNewInstall : appdata folder\n");
        return false;
    }
    return true;
}

std::string FindInstallPathByName(const std::string& name, bool x64)
{
    std::string location;
    if (!GetInstallLocation(x64 ? name + " (x64)" : name, location))
        return std::string();
    return location;
}

int InstallStateChecker::GetInstallState() const
{
    const std::string product = GetProductName();
    std::string registered = FindInstallPathByName(product, true);
    if (registered.empty())
        registered = FindInstallPathByName(product, false);

    bool appDataFiles = false;
    const std::wstring appData = CompanyDataFolderBelow(GetAppDataFolderPath());
    if (FolderExists(appData))
        appDataFiles = !ListFilesRecursive(appData, false).empty();
    if (!registered.empty() || appDataFiles)
        return 2;

    const std::wstring documents = CompanyDataFolderBelow(GetDocumentsFolderPath());
    if (FolderExists(documents) && IsLeftoverData(documents))
        return 1;
    return 0;
}

bool SetupDlg::FindInstalledVariant()
{
    const std::string legacy = GetLegacyProductName();
    if (legacy.empty())
        return false;
    for (const std::string& name : {legacy, legacy + "(x64)", legacy + " (x64)"}) {
        std::string location;
        if (GetInstallLocation(name, location) && !location.empty())
            return true;
    }
    return false;
}

bool SetupDlg::IsOsSupported()
{
    if (!IsWin7OrLater())
        return false;
    DWORD major = 0, minor = 0, build = 0;
    GetWindowsVersion(major, minor, build);
    return IsOsVersionSupported(major, minor, build, GetSupportedOsMask());
}

void ForgetUserIdentity()
{
    g_cachedUserIdentity.clear();
}

std::string SetupDlg::GetUserIdentity()
{
    if (!g_cachedUserIdentity.empty())
        return g_cachedUserIdentity;
    const std::string path = "Software\\" + GetCompanyName() + "\\RegInfo\\Username";
    // Both reads only look: the identity belongs to the main product, and a
    // lookup must not leave an empty key of it behind.
    for (REGSAM access : {kReadDefaultView, kRead64View}) {
        CMyRegKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, path.c_str(), access) != ERROR_SUCCESS)
            continue;
        char buffer[780] = {};
        DWORD size = sizeof(buffer) - 1;
        if (key.QueryStringValue("Key", buffer, &size) == ERROR_SUCCESS && buffer[0]) {
            g_cachedUserIdentity = buffer;
            break;
        }
    }
    return g_cachedUserIdentity;
}

bool SetupDlg::HasRegistryInstallPath()
{
    const std::string path = "Software\\" + GetCompanyName() + "\\" + MakeDisplayName(GetProductName());
    bool found = false;
    if (!ReadRegString(path, "InstallPath", kReadDefaultView).empty()) {
        found = true;
        LogPrintf("IsNewInstall : InstallPath false\n");
    }
    if (!ReadRegString(path, "InstallPath", kRead64View).empty()) {
        found = true;
        LogPrintf("IsNewInstall : WOW6432Node InstallPath false\n");
    }
    return found;
}
