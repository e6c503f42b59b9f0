// The end of an install seen by the user: the installed product started as
// the desktop user, and the finish web page opened in the default browser.

#include "setup/SetupDlg.h"

#include <shlwapi.h>

#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "foundation/RunProgram.h"
#include "foundation/TextConv.h"
#include "setup/ProductConfig.h"
#include "setup/SetupOptions.h"
#include "setup/TrackingLinks.h"
#include "setup/WebPage.h"

namespace {

constexpr size_t kCommandChars = 780;
constexpr int kFinishPageFeature = 0x10;

// The start functions take texts of at most 779 characters.
std::wstring Limit(std::wstring text)
{
    if (text.size() >= kCommandChars)
        text.resize(kCommandChars - 1);
    return text;
}

bool IsExistingFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

void SetupDlg::LaunchProduct(std::wstring parameters)
{
    const std::wstring exeName = packageHeader.Is64Bit() ? GetMainExeName64W() : GetMainExeNameW();
    // Without a product executable the joined path would be the install
    // folder itself, and the start would open the folder instead.
    if (exeName.empty()) {
        LogPrintf("No product executable is configured: nothing to start.\n");
        return;
    }
    const std::wstring exe = PathJoin(strInstallPath(), exeName);
    if (exe.empty() || !IsExistingFile(exe)) {
        LogPrintf("Product executable %s not found: nothing started.\n", WideToOem(exe).c_str());
        return;
    }

    bool started;
    if (IsRunAsAdmin()) {
        const std::wstring command = Limit(L"\"" + exe + L"\" " + parameters);
        started = RunAsShellUser(nullptr, command.c_str(), nullptr, SW_SHOWNORMAL);
    } else {
        const std::wstring program = Limit(exe);
        const std::wstring arguments = Limit(parameters);
        started = RunAsShellUser(program.c_str(), arguments.c_str(), nullptr, SW_SHOWNORMAL);
    }
    LogPrintf("Run Orvo!!! %s  - %s \n", WideToOem(exe).c_str(), WideToOem(parameters).c_str());
    if (!started)
        LogPrintf("The product could not be started (error %lu).\n", GetLastError());
    LogPrintf("Finish and Close Setup!");
}

int SetupDlg::ShowFinishWebPage(int isNew, bool isOld)
{
    if ((GetFeatureFlags() & kFinishPageFeature) == 0 || !IsThankYouOption())
        return 0;
    LogPrintf("ShowFinishWebPage bNewFlag(%d)", isNew);
    if (isNew == 0)
        return 0;

    const bool x64 = packageHeader.Is64Bit();
    std::string address;
    if (isOld && IsSilentOption())
        address = x64 ? GetSilentOldVersionUrl64() : GetSilentOldVersionUrl();
    else if (isOld)
        address = x64 ? GetOldVersionUrl64(false) : GetOldVersionUrl(false);
    else
        address = x64 ? GetThankYouUrl64(false) : GetThankYouUrl(false);
    // The version and the parameters alone are no page: the browser would
    // be handed a text that names nothing.
    if (address.empty()) {
        LogPrintf("ShowFinishWebPage : no finish page is configured, nothing opened.\n");
        return 0;
    }

    address += packageHeader.GetVersion();
    LogPrintf("ShowFinishWebPage : bNewFlag.\n");
    address = AppendClientParams(address);
    address = AppendTrackingParams(address, true, isOld ? kTrackingSuffixOldVersion : kTrackingSuffixThankYou,
                                   std::string());
    address = AppendAppFromParam(address);
    LogPrintf("thankyou url: %s\n", address.c_str());

    const HINSTANCE result = OpenWebPage(AnsiToWide(address));
    g_ShellExeReturn = static_cast<int>(reinterpret_cast<INT_PTR>(result));
    LogPrintf("ShellExecute return : %d\n", g_ShellExeReturn);
    // Only a page that really opened counts as shown.
    return g_ShellExeReturn > 32 ? isNew : 0;
}
