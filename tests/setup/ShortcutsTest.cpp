// The product's links: which ones the after-install step asks for (the
// options, the stored option flags, the desktop box, a store install), and
// the links a store install makes in both Start menus, removed again by the
// uninstall's deletion.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "setup/ShortcutInfo.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/LangTextId.h"

using namespace maintest;

namespace {

const wchar_t kLinkName[] = L"Shortcut Test Product";

std::wstring SpecialFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

// desktop: a silent run follows the stored flags' bit 0 (all set when none
// were stored), an interactive run the desktop box; "/no_desktop" and
// "/very_silent" make none.  The uninstall and online links in both Start
// menus only for a store install.
TEST(Shortcuts, TheRecordFollowsTheOptionsTheStoredFlagsAndTheDesktopBox)
{
    const struct {
        const char* what;
        std::vector<std::wstring> args;
        int cfgFlag;
        int desktopBox; // -1: no box (a silent run builds no panel)
        int desktop, menus;
    } kCases[] = {
        {"silent, nothing stored", {L"/install", L"/silent"}, -1, -1, 1, 0},
        {"silent, stored without the desktop bit", {L"/install", L"/silent"}, 2, -1, 0, 0},
        {"silent, /no_desktop", {L"/install", L"/silent", L"/no_desktop"}, -1, -1, 0, 0},
        {"very silent", {L"/install", L"/very_silent"}, -1, -1, 0, 0},
        {"interactive, box ticked", {L"/install"}, 0, 1, 1, 0},
        {"interactive, box cleared, stored flags set", {L"/install"}, -1, 0, 0, 0},
        {"interactive, box ticked, /no_desktop", {L"/install", L"/no_desktop"}, 0, 1, 0, 0},
        {"store install, silent", {L"/install", L"/silent", L"/app_from:winstore"}, -1, -1, 1, 1},
        {"store install, interactive, box cleared", {L"/install", L"/app_from:winstore"}, 0, 0, 0, 1},
    };
    for (const auto& c : kCases) {
        std::vector<std::wstring> args = {L"setup.exe"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        OptionsFromArgs options(args);
        RillvaneDazadSetupDlg dialog;
        dialog.bInstallMode = 1;
        dialog.nCfgFlag = c.cfgFlag;
        CheckButtonCtrlEx box(nullptr, 44, 484, 411, 504);
        if (c.desktopBox >= 0) {
            box.SetCheck(c.desktopBox);
            dialog.pChkDesktop = &box;
        }
        const ShortcutInfo info =
            dialog.MakeShortcutInfo(L"C:\\Apps\\Product", L"product.exe", kLinkName, L"https://p.tarnix.example/o");
        dialog.pChkDesktop = nullptr;
        EXPECT_EQ(info.folder, L"C:\\Apps\\Product") << c.what;
        EXPECT_EQ(info.exeName, L"product.exe") << c.what;
        EXPECT_EQ(info.linkName, kLinkName) << c.what;
        EXPECT_EQ(info.onlineUrl, L"https://p.tarnix.example/o") << c.what;
        EXPECT_EQ(info.desktop, c.desktop) << c.what;
        EXPECT_EQ(info.startMenu, c.menus) << c.what;
        EXPECT_EQ(info.commonMenu, c.menus) << c.what;
    }
}

// A store install's record: the product, uninstall and online links in the
// sub-folder of both Start menus; no desktop link when none was asked for.
// The uninstall's deletion takes them all away again.
TEST(Shortcuts, AStoreInstallMakesTheUninstallAndOnlineLinksInBothMenus)
{
    SelectLanguage(L"Rillvane Dazad", kEnglish);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    ShortcutInfo info;
    info.folder = std::wstring(temp) + L"shortcut-test-product";
    CreateDirectoryW(info.folder.c_str(), nullptr);
    info.exeName = L"product.exe";
    info.linkName = kLinkName;
    info.onlineUrl = L"https://p.tarnix.example/online.htm?ver=2.4.1";
    info.desktop = 0;
    info.startMenu = 1;
    info.commonMenu = 1;

    RillvaneDazadSetupDlg dialog;
    dialog.DeleteShortcuts(kLinkName);
    dialog.CreateShortcuts(info);
    const std::wstring product = std::wstring(kLinkName) + L".lnk";
    const std::wstring uninstall = std::wstring(GetLangText(E_Text_UninstallProduct)) + L".lnk";
    const std::wstring online = std::wstring(GetLangText(E_Text_ProductOnline)) + L".lnk";
    for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) {
        const std::wstring folder = SpecialFolder(csidl) + L"\\" + kLinkName + L"\\";
        const std::string at = csidl == CSIDL_PROGRAMS ? "user's menu" : "all users' menu";
        EXPECT_TRUE(Exists(folder + product)) << at;
        EXPECT_TRUE(Exists(folder + uninstall)) << at;
        EXPECT_TRUE(Exists(folder + online)) << at;
    }
    EXPECT_FALSE(Exists(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + L"\\" + product));

    dialog.DeleteShortcuts(kLinkName);
    for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS})
        EXPECT_FALSE(Exists(SpecialFolder(csidl) + L"\\" + kLinkName));
    RemoveDirectoryW(info.folder.c_str());
    CoUninitialize();
}
