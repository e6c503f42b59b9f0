// The product's links: created by the after-install step when the
// configuration asks for them, removed by the uninstall.

#include "setup/SetupDlg.h"

#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "foundation/ShellIcons.h"
#include "foundation/Shortcuts.h"
#include "setup/SetupOptions.h"
#include "setup/ShortcutInfo.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/LangText.h"
#include "skinui/LangTextId.h"

namespace {

// The shell keeps links and folders open for a moment after it has shown
// them; the repeated passes are the only retry.
constexpr int kRemovalPasses = 3;
constexpr int kIconRefreshes = 3;

std::wstring Text(int textId)
{
    const wchar_t* text = GetLangText(textId);
    return text ? text : L"";
}

// A link of the product; a link without a working folder passes an empty
// folder text.
void MakeLink(const std::wstring& target, const std::wstring& folder, const std::wstring& linkName, int kind,
              const std::wstring& subFolder, const std::wstring& description)
{
    CreateShortcut(target.c_str(), folder.empty() ? nullptr : folder.c_str(), linkName.c_str(), kind,
                   subFolder.empty() ? nullptr : subFolder.c_str(), description.c_str(), nullptr, nullptr);
}

} // namespace

ShortcutInfo SetupDlg::MakeShortcutInfo(const std::wstring& folder, const std::wstring& exeName,
                                        const std::wstring& linkName, const std::wstring& onlineUrl)
{
    ShortcutInfo info;
    info.folder = folder;
    info.exeName = exeName;
    info.linkName = linkName;
    info.onlineUrl = onlineUrl;
    // A silent run follows the stored option flags (all set when none were
    // stored), an interactive one the desktop box; "/no_desktop" and
    // "/very_silent" make none.
    const bool desktopBox = pChkDesktop && pChkDesktop->GetCheck() != 0;
    const bool wantsDesktop = (IsSilentOption() && (nCfgFlag & 1)) || desktopBox;
    info.desktop = wantsDesktop && IsDesktopShortcutOption() ? 1 : 0;
    // The uninstall and online links only for a store install.
    info.startMenu = info.commonMenu = IsFromWinStore() ? 1 : 0;
    return info;
}

void SetupDlg::ReplaceShortcuts(const ShortcutInfo& info)
{
    const std::wstring linkFile = info.linkName + L".lnk";
    for (int pass = 0; pass < kRemovalPasses; ++pass) {
        DeleteStartMenuFolders(info.linkName);
        DeleteShortcutFile(ShortcutFolder_QuickLaunch, linkFile);
        DeleteShortcutFile(ShortcutFolder_TaskbarPinned, linkFile);
    }
    CreateShortcuts(info);
    for (int i = 0; i < kIconRefreshes; ++i)
        RefreshShellIcons();
    LogPrintf("Refresh Icons Finish.");
}

void SetupDlg::CreateShortcuts(const ShortcutInfo& info)
{
    const std::wstring exe = PathJoin(info.folder, info.exeName);
    const std::wstring uninstaller = PathJoin(info.folder, L"uninstall.exe");
    const std::wstring appDescription = info.linkName + Text(E_Text_Application);
    const std::wstring uninstallName = Text(E_Text_UninstallProduct);
    const std::wstring uninstallDescription = info.linkName + Text(E_Text_UninstallApplication);
    const std::wstring onlineName = Text(E_Text_ProductOnline);
    const std::wstring onlineDescription = info.linkName + Text(E_Text_Homepage);

    if (info.desktop) {
        MakeLink(exe, info.folder, info.linkName, ShortcutFolder_Desktop, std::wstring(), appDescription);
        LogPrintf("Create DESKTOP Icons Finish.");
    }
    // The uninstall and online links of one programs menu.
    const auto makeMenuLinks = [&](int menu, const char* doneText) {
        MakeLink(uninstaller, info.folder, uninstallName, menu, info.linkName, uninstallDescription);
        MakeLink(info.onlineUrl, std::wstring(), onlineName, menu, info.linkName, onlineDescription);
        LogPrintf("%s", doneText);
    };
    if (info.startMenu)
        makeMenuLinks(ShortcutFolder_Programs, "Create START_MENU Icons Finish.");
    if (info.commonMenu)
        makeMenuLinks(ShortcutFolder_CommonPrograms, "Create COMMON_MENU Icons Finish.");
    MakeLink(exe, info.folder, info.linkName, ShortcutFolder_Programs, info.linkName, appDescription);
    MakeLink(exe, info.folder, info.linkName, ShortcutFolder_CommonPrograms, info.linkName, appDescription);
}

void SetupDlg::DeleteShortcuts(const std::wstring& linkName)
{
    const std::wstring linkFile = linkName + L".lnk";
    for (int pass = 0; pass < kRemovalPasses; ++pass) {
        DeleteStartMenuFolders(linkName);
        DeleteShortcutFile(ShortcutFolder_Desktop, linkFile);
        DeleteShortcutFile(ShortcutFolder_QuickLaunch, linkFile);
        DeleteShortcutFile(ShortcutFolder_TaskbarPinned, linkFile);
    }
    LogPrintf("End delete Icon.");
}
