// The options panel on a real window: opening and closing, the boxes' first
// states and toggles, the layout without some features, the folder dialog,
// and what the install target check leaves behind when it refuses.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "MainWindowTestSupport.h"
#include "foundation/Folders.h"
#include "setup/CreatedFolders.h"
#include "skinui/ButtonColorCtrlEx.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/HyLinkCtrlEx.h"
#include "skinui/LangTextId.h"
#include "skinui/StaticCtrl.h"
#include "support/UnixLinks.h"

using namespace maintest;

namespace {

// This product's flags with the Custom box shown.
constexpr int kCustomShown = 0xFFBD;

class OptionsPanel : public ::testing::Test
{
protected:
    // The boxes' choices are the process's: each test starts from the
    // defaults and leaves them behind.
    void SetUp() override
    {
        SelectLanguage(L"Rillvane Dazad", kEnglish);
        ResetChoices();
    }
    void TearDown() override { ResetChoices(); }
    static void ResetChoices()
    {
        g_CreateDesktop = 1;
        g_AddPlan = 1;
    }
};

// A fresh scratch folder below %TEMP%, removed at the end.
class ScratchFolder
{
public:
    explicit ScratchFolder(const wchar_t* name)
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_path = std::wstring(temp) + name;
        DeleteDirectoryTree(m_path);
        CreateDirectoryTree(m_path);
    }
    ~ScratchFolder() { DeleteDirectoryTree(m_path); }
    std::wstring operator/(const std::wstring& rest) const { return m_path + L"\\" + rest; }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The dialog on a screen of 144 dpi: Scale makes 933 of 622.
class HighDpiDlg : public WindowedDlg
{
public:
    HighDpiDlg() : WindowedDlg(true) {}
    int GetDpi() override { return 144; }
};

// The window's size.
SIZE WindowSize(HWND window)
{
    RECT rc = {};
    GetWindowRect(window, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

// The product with the options panel's link addresses and feature flags of
// a test.
struct LinkConfig : RillvaneDazadProductConfig
{
    LinkConfig(int features, std::string plan, std::string licence)
        : m_features(features), m_plan(std::move(plan)), m_licence(std::move(licence))
    {
    }
    int GetFeatureFlags() const override { return m_features; }
    std::string GetPlanUrl() const override { return m_plan; }
    std::string GetLicenseUrl() const override { return m_licence; }

    int m_features;
    std::string m_plan, m_licence;
};

std::wstring EditText(HWND edit)
{
    wchar_t text[1024] = {};
    GetWindowTextW(edit, text, 1024);
    return text;
}

} // namespace

TEST_F(OptionsPanel, OpeningGrowsTheWindowAndShowsThePanel)
{
    ConfigFlags flags(kCustomShown, 0xFFFE);
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    const std::vector<CommonCtrl*> panel = {dialog.pChkAccept,  dialog.pLinkLicense, dialog.pBtnBrowse,
                                            dialog.pChkDesktop, dialog.pChkJoinPlan, dialog.pLinkPlan,
                                            dialog.pChkRunAfterInstall};
    for (CommonCtrl* ctrl : panel)
        EXPECT_FALSE(ctrl->IsVisible());
    EXPECT_FALSE(IsWindowVisible(dialog.hPathEdit));
    EXPECT_FALSE(IsWindowEnabled(dialog.hPathEdit));
    EXPECT_EQ(EditText(dialog.hPathEdit), dialog.strInstallPath());
    ASSERT_FALSE(dialog.strInstallPath().empty());
    // A multi-line box takes no password mask: the path shows as typed.
    EXPECT_EQ(SendMessageW(dialog.hPathEdit, EM_GETPASSWORDCHAR, 0, 0), 0);

    ShowWindow(dialog.GetHwnd(), SW_SHOWNOACTIVATE);
    dialog.OnCommand(ID_BTN_CUSTOM, 0);
    Pump();
    EXPECT_EQ(dialog.WindowHeight(), 405 + 175);
    for (CommonCtrl* ctrl : panel)
        EXPECT_TRUE(ctrl->IsVisible());
    EXPECT_TRUE(IsWindowVisible(dialog.hPathEdit));
    EXPECT_TRUE(IsWindowEnabled(dialog.hPathEdit));
    // The posted caret message put the caret after the path.
    DWORD start = 0, end = 0;
    SendMessageW(dialog.hPathEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, dialog.strInstallPath().size());
    EXPECT_EQ(end, dialog.strInstallPath().size());

    dialog.OnCommand(ID_BTN_CUSTOM, 0);
    EXPECT_EQ(dialog.WindowHeight(), 405);
    for (CommonCtrl* ctrl : panel)
        EXPECT_FALSE(ctrl->IsVisible());
    EXPECT_FALSE(IsWindowVisible(dialog.hPathEdit));
    EXPECT_FALSE(IsWindowEnabled(dialog.hPathEdit));
}

TEST_F(OptionsPanel, ProgrammeRowShowsOnlyWithItsFeature)
{
    ConfigFlags flags(kCustomShown & ~0x08, 0xFFFE);
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    dialog.OnCommand(ID_BTN_CUSTOM, 0);
    EXPECT_TRUE(dialog.pChkDesktop->IsVisible());
    EXPECT_FALSE(dialog.pChkJoinPlan->IsVisible());
    EXPECT_FALSE(dialog.pLinkPlan->IsVisible());
}

TEST_F(OptionsPanel, BoxesStartFromTheOptionAndStoredFlags)
{
    const struct {
        int options;
        int cfgFlag;
        int accept, desktop, join, runAfter;
    } kCases[] = {
        {0xFFFE, -1, 1, 1, 1, 0}, // this product, nothing stored: every stored box ticked
        {0x0001, 2, 0, 0, 1, 1},
        {0x0003, 1, 1, 1, 0, 1},
        {0x0000, 0, 0, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        ConfigFlags flags(0xFF9D, c.options);
        WindowedDlg dialog(true);
        dialog.nCfgFlag = c.cfgFlag;
        dialog.CreateMainControls();
        const std::string at = "options " + std::to_string(c.options) + ", cfg_flag " + std::to_string(c.cfgFlag);
        EXPECT_EQ(dialog.pChkAccept->GetCheck(), c.accept) << at;
        EXPECT_EQ(dialog.pBtnInstall->IsEnabled(), c.accept == 1) << at;
        EXPECT_EQ(dialog.pChkDesktop->GetCheck(), c.desktop) << at;
        EXPECT_EQ(dialog.pChkJoinPlan->GetCheck(), c.join) << at;
        EXPECT_EQ(dialog.pChkRunAfterInstall->GetCheck(), c.runAfter) << at;
        // The statistics' option choices change only when the user toggles.
        EXPECT_EQ(g_CreateDesktop, 1) << at;
        EXPECT_EQ(g_AddPlan, 1) << at;
    }
}

TEST_F(OptionsPanel, TogglesInvertTheirBoxesAndTheirChoices)
{
    ConfigFlags flags(kCustomShown, 0x0000);
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    ASSERT_FALSE(dialog.pBtnInstall->IsEnabled());

    dialog.OnCommand(ID_CHK_ACCEPT, 0);
    EXPECT_EQ(dialog.pChkAccept->GetCheck(), 1);
    EXPECT_TRUE(dialog.pBtnInstall->IsEnabled());
    dialog.OnCommand(ID_CHK_ACCEPT, 0);
    EXPECT_EQ(dialog.pChkAccept->GetCheck(), 0);
    EXPECT_FALSE(dialog.pBtnInstall->IsEnabled());

    dialog.OnCommand(ID_CHK_DESKTOP, 0);
    EXPECT_EQ(dialog.pChkDesktop->GetCheck(), 0);
    EXPECT_EQ(g_CreateDesktop, 0);
    dialog.OnCommand(ID_CHK_DESKTOP, 0);
    EXPECT_EQ(g_CreateDesktop, 1);

    dialog.OnCommand(ID_CHK_JOIN_PLAN, 0);
    EXPECT_EQ(dialog.pChkJoinPlan->GetCheck(), 0);
    EXPECT_EQ(g_AddPlan, 0);

    dialog.OnCommand(ID_CHK_RUN_AFTER_INSTALL, 0);
    EXPECT_EQ(dialog.pChkRunAfterInstall->GetCheck(), 1);
}

TEST_F(OptionsPanel, LayoutWithoutTheRunAndLicenceFeatures)
{
    ConfigFlags flags(kCustomShown & ~0x01 & ~0x04, 0xFFFE);
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    // The programme row takes the run-after-install box's place, which is
    // neither clickable nor drawn.
    EXPECT_TRUE(SameRect(RectOf(dialog.pChkJoinPlan), {44, 514, 99, 534})) << ToText(RectOf(dialog.pChkJoinPlan));
    EXPECT_TRUE(SameRect(RectOf(dialog.pLinkPlan), {99, 514, 419, 534})) << ToText(RectOf(dialog.pLinkPlan));
    const auto& clicks = dialog.vecClickCtrls;
    EXPECT_EQ(std::count(clicks.begin(), clicks.end(), dialog.pChkRunAfterInstall), 0);
    // The licence's name follows the acceptance text; its link is an empty area.
    EXPECT_TRUE(SameRect(RectOf(dialog.pChkAccept), {44, 413, 284, 433})) << ToText(RectOf(dialog.pChkAccept));
    EXPECT_EQ(dialog.pChkAccept->GetText(),
              std::wstring(GetLangText(E_Text_Accept)) + GetLangText(E_Text_LicenseAgreement));
    EXPECT_TRUE(SameRect(RectOf(dialog.pLinkLicense), {284, 413, 449, 433})) << ToText(RectOf(dialog.pLinkLicense));
    EXPECT_EQ(dialog.pLinkLicense->GetText(), L"");
}

TEST(CreatedFoldersTest, OnlyWhatWasMadeAndNotKeptIsTakenBack)
{
    ScratchFolder scratch(L"pages-created-folders");
    {
        CreatedFolders created;
        EXPECT_TRUE(created.Create(scratch / L"a\\b\\c"));
        EXPECT_EQ(created.GetFolders(),
                  (std::vector<std::wstring>{scratch / L"a\\b\\c", scratch / L"a\\b", scratch / L"a"}));
    }
    EXPECT_FALSE(Exists(scratch / L"a")) << "a refused step removes its whole chain";
    EXPECT_TRUE(Exists(scratch.Path())) << "a folder that existed before stays";

    {
        CreatedFolders kept;
        {
            CreatedFolders created;
            created.Create(scratch / L"a\\b\\c\\");
            kept.TakeOverOnPathOf(created, scratch / L"A\\B\\Demo");
        }
        EXPECT_TRUE(Exists(scratch / L"a\\b")) << "the chosen folder's parents stay";
        EXPECT_FALSE(Exists(scratch / L"a\\b\\c")) << "a folder beside the chosen one goes";
        // The step that goes on from there takes them over with its own,
        // deepest first, so that it can take back the whole chain.
        CreatedFolders install;
        install.Create(scratch / L"a\\b\\Demo");
        install.TakeOverOnPathOf(kept, scratch / L"a\\b\\Demo");
        EXPECT_EQ(install.GetFolders(),
                  (std::vector<std::wstring>{scratch / L"a\\b\\Demo", scratch / L"a\\b", scratch / L"a"}));
        EXPECT_TRUE(kept.GetFolders().empty());
        install.KeepAll();
    }

    {
        CreatedFolders created;
        created.Create(scratch / L"a\\b\\d\\e");
        // Something put into a made folder meanwhile keeps it and its parents.
        CloseHandle(CreateFileW((scratch / L"a\\b\\d\\note.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                0, nullptr));
    }
    EXPECT_FALSE(Exists(scratch / L"a\\b\\d\\e"));
    EXPECT_TRUE(Exists(scratch / L"a\\b\\d\\note.txt"));

    {
        CreatedFolders created;
        EXPECT_FALSE(created.Create(scratch / L"x\\bad|name"));
    }
    EXPECT_FALSE(Exists(scratch / L"x")) << "a chain that could not be finished is taken back";
}

TEST_F(OptionsPanel, RefusedTargetLeavesNoFolderBehind)
{
    ScratchFolder scratch(L"pages-refused-target");
    OptionsFromArgs options({L"setup.exe", L"/install", L"/very_silent"});
    LogRecorder log;
    WindowedDlg dialog(true);
    dialog.CreateMainControls();

    dialog.installFolder.Name(scratch / L"made\\bad|name");
    EXPECT_FALSE(dialog.CheckInstallTarget());
    EXPECT_TRUE(LogRecorder::Contains("Install target refused: install folder cannot be created."));
    EXPECT_FALSE(Exists(scratch / L"made"));

    // A path of MAX_PATH characters or more is refused whole, never cut.
    std::wstring tooLong = scratch / L"long\\";
    tooLong.append(MAX_PATH - tooLong.size(), L'x');
    dialog.installFolder.Name(tooLong);
    EXPECT_FALSE(dialog.CheckInstallTarget());
    EXPECT_TRUE(LogRecorder::Contains("Install target refused: install folder path too long."));
    EXPECT_FALSE(Exists(scratch / L"long"));
    EXPECT_EQ(dialog.strInstallPath(), tooLong);
}

// The typed folder is taken in the one form the install uses: no folder is
// made under the name as typed, and a failed install takes back all it made.
TEST_F(OptionsPanel, TypedFolderIsTakenInItsFullForm)
{
    ScratchFolder scratch(L"pages-typed-form");
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    SetWindowTextW(dialog.hPathEdit, (scratch / L"typed.\\.\\A\\..\\Rillvane ").c_str());

    ASSERT_TRUE(dialog.CheckInstallTarget());
    EXPECT_EQ(dialog.strInstallPath(), scratch / L"typed\\Rillvane");
    EXPECT_TRUE(Exists(scratch / L"typed\\Rillvane"));
    dialog.TakeBackFailedInstall();
    EXPECT_FALSE(Exists(scratch / L"typed"));
}

// The statistics count a change of the install folder only when the user
// typed another folder: another name of the folder offered (a link to it,
// its short name, the very text offered when that leads through a link)
// is no change.
TEST_F(OptionsPanel, AnotherNameOfTheOfferedFolderIsNoChangeOfFolder)
{
    ScratchFolder scratch(L"pages-change-path");
    const std::wstring target = scratch / L"Offered Programs";
    CreateDirectoryTree(target);
    unixlinks::ScopedUnixLink link(scratch / L"Link", target);
    ASSERT_TRUE(link.Made());
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameW(target.c_str(), shortName, MAX_PATH), 0u);
    ASSERT_NE(std::wstring(shortName), target) << "the folder has no short name";
    const struct {
        const char* name;
        std::wstring offered;
        std::wstring typed;
        BYTE changed;
    } kCases[] = {
        {"the folder offered", target + L"\\Rillvane", target + L"\\Rillvane", 0},
        {"the folder offered, through a link", target + L"\\Rillvane", scratch / L"Link\\Rillvane", 0},
        {"the folder offered, by its short name", target + L"\\Rillvane", std::wstring(shortName) + L"\\Rillvane",
         0},
        {"a folder offered through a link, as offered", scratch / L"Link\\Rillvane", scratch / L"Link\\Rillvane", 0},
        {"another folder", target + L"\\Rillvane", target + L"\\Other", 1},
    };
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g_ChangeInstallPath = 0;
        dialog.installFolder.Name(c.offered);
        SetWindowTextW(dialog.hPathEdit, c.typed.c_str());
        BoxDriver refusal(WM_CLOSE, 0);
        ASSERT_TRUE(dialog.CheckInstallTarget());
        EXPECT_FALSE(refusal.Seen());
        EXPECT_EQ(g_ChangeInstallPath, c.changed);
        dialog.TakeBackFailedInstall();
    }
    g_ChangeInstallPath = 0;
}

// A product name that cannot name the uninstall entry: a broken package,
// refused as one before the typed folder is made.
TEST_F(OptionsPanel, PackageWhoseNameCannotNameItsEntryIsRefusedBeforeAnyFolderIsMade)
{
    ScratchFolder scratch(L"pages-broken-name");
    LogRecorder log;
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    SetWindowTextW(dialog.hPathEdit, (scratch / L"typed\\Rillvane").c_str());
    dialog.bPackageHeaderRead = true;
    for (const char* name : {"", "Rill\\vane Dazad"}) {
        char* field = reinterpret_cast<char*>(dialog.packageHeader.bytes + PackageHeader::kProductName);
        std::memset(field, 0, PackageHeader::kProductNameWidth);
        std::strcpy(field, name);
        BoxDriver closer(WM_CLOSE, 0, [](HWND box) { return EditText(box) == L"ERROR"; });
        EXPECT_FALSE(dialog.CheckInstallTarget()) << name;
        EXPECT_TRUE(closer.Seen()) << "the package's failure is shown: " << name;
        EXPECT_TRUE(LogRecorder::Contains("Broken package: its product name (" + std::string(name) +
                                          ") cannot name an uninstall entry."));
        EXPECT_TRUE(LogRecorder::Contains("Install failed: package error 10001 (SetupFileError).")) << name;
        EXPECT_FALSE(Exists(scratch / L"typed")) << name;
        EXPECT_EQ(dialog.eRunOutcome.load(), RunOutcome::Failed) << name;
    }
}

TEST_F(OptionsPanel, TypedPathTooLongIsRefusedWithAMessage)
{
    ScratchFolder scratch(L"pages-typed-path");
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    const std::wstring before = dialog.strInstallPath();
    std::wstring typed = scratch / L"typed\\";
    typed.append(300, L'y');
    SetWindowTextW(dialog.hPathEdit, typed.c_str());

    BoxDriver closer(WM_CLOSE, 0);
    EXPECT_FALSE(dialog.CheckInstallTarget());
    EXPECT_TRUE(closer.Seen()) << "the user was told";
    EXPECT_EQ(dialog.strInstallPath(), before);
    EXPECT_FALSE(Exists(scratch / L"typed"));
}

namespace {

// What a stand-in for the folder dialog was asked to select.
std::vector<std::pair<WPARAM, std::wstring>> g_selectionRequests;

LRESULT CALLBACK RecordSelectionRequests(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == BFFM_SETSELECTIONW)
        g_selectionRequests.emplace_back(wParam, reinterpret_cast<const wchar_t*>(lParam));
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

// The folder dialog opens on the folder the setup hands its callback: once
// the dialog is ready it is asked to select that path, and nothing else.
TEST(FolderDialogCallback, AsksTheReadyDialogToSelectItsFolder)
{
    g_selectionRequests.clear();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecordSelectionRequests;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FolderDialogCallbackTest";
    RegisterClassW(&wc);
    HWND dialog = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                                  nullptr);
    ASSERT_NE(dialog, nullptr);
    wchar_t folder[MAX_PATH] = L"C:\\Apps\\Start";

    EXPECT_EQ(BrowseFolderCallback(dialog, BFFM_SELCHANGED, 0, reinterpret_cast<LPARAM>(folder)), 0);
    EXPECT_TRUE(g_selectionRequests.empty()) << "only the ready dialog is asked";
    EXPECT_EQ(BrowseFolderCallback(dialog, BFFM_INITIALIZED, 0, reinterpret_cast<LPARAM>(folder)), 0);
    ASSERT_EQ(g_selectionRequests.size(), 1u);
    EXPECT_EQ(g_selectionRequests[0].first, static_cast<WPARAM>(TRUE)) << "the selection is a path";
    EXPECT_EQ(g_selectionRequests[0].second, L"C:\\Apps\\Start");
    DestroyWindow(dialog);
}

TEST_F(OptionsPanel, FolderDialogTakesBackWhatItMadeWhenCancelled)
{
    ScratchFolder scratch(L"pages-browse");
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    std::strcpy(reinterpret_cast<char*>(dialog.packageHeader.bytes + PackageHeader::kFolderName), "Demo");

    const std::wstring start = scratch / L"Apps\\Start";
    dialog.installFolder.Name(start);
    {
        FolderDialogRequests asked;
        ASSERT_TRUE(asked.Watching());
        BoxDriver cancel(WM_COMMAND, IDCANCEL);
        dialog.OnBtnBrower();
        EXPECT_TRUE(cancel.Seen());
        EXPECT_EQ(asked.Folders(), std::vector<std::wstring>{start}) << "the dialog opens on the install folder";
    }
    EXPECT_EQ(dialog.strInstallPath(), start);
    EXPECT_FALSE(Exists(scratch / L"Apps")) << "the folder made for the dialog is gone";

    // Chosen: the folder the dialog opened on, with the product's folder
    // name appended; the chosen folder stays.
    {
        FolderDialogRequests asked;
        BoxDriver choose(WM_COMMAND, IDOK, TreeSelectionReaches(start));
        dialog.OnBtnBrower();
        EXPECT_TRUE(choose.Seen());
        EXPECT_EQ(asked.Folders(), std::vector<std::wstring>{start}) << "the dialog opens on the install folder";
    }
    EXPECT_EQ(dialog.strInstallPath(), start + L"\\Demo");
    EXPECT_EQ(EditText(dialog.hPathEdit), start + L"\\Demo");
    EXPECT_TRUE(Exists(start));

    // The install goes there and fails: it takes back what the dialog made
    // for it as well as its own folder.
    OptionsFromArgs options({L"setup.exe", L"/install", L"/very_silent"});
    ASSERT_TRUE(dialog.CheckInstallTarget());
    EXPECT_TRUE(Exists(start + L"\\Demo"));
    dialog.TakeBackFailedInstall();
    EXPECT_FALSE(Exists(scratch / L"Apps")) << "the folders made for the chosen folder are gone";
    EXPECT_TRUE(Exists(scratch.Path()));
}

// An install folder that cannot be made (a file stands in its way) opens
// the dialog at the nearest folder of its path that exists, not at the
// dialog's root.
TEST_F(OptionsPanel, FolderDialogOpensAtTheNearestFolderThatExists)
{
    ScratchFolder scratch(L"pages-browse-nearest");
    HANDLE file = CreateFileW((scratch / L"Blocked").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    dialog.installFolder.Name(scratch / L"Blocked\\Apps");
    {
        FolderDialogRequests asked;
        BoxDriver cancel(WM_COMMAND, IDCANCEL);
        dialog.OnBtnBrower();
        EXPECT_TRUE(cancel.Seen());
        EXPECT_EQ(asked.Folders(), std::vector<std::wstring>{scratch.Path()});
    }
    EXPECT_EQ(dialog.strInstallPath(), scratch / L"Blocked\\Apps");
}

constexpr WPARAM kSecondButton = 1630;

// The folder dialog, told from the window's other boxes by its folder tree.
bool IsFolderDialog(HWND box)
{
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (std::wstring(name) == L"SysTreeView32" || FindWindowExW(child, nullptr, L"SysTreeView32", nullptr))
            return true;
    }
    return false;
}

// The dialog holds the window: the window owns it and is disabled, and a
// close request meanwhile waits for the dialog's answer and then comes
// again.  The folders made for the dialog and kept for the chosen folder go
// with the window when no install took them over.
TEST_F(OptionsPanel, FolderDialogHoldsTheWindowAndItsFoldersGoWithIt)
{
    ScratchFolder scratch(L"pages-browse-hold");
    const std::wstring start = scratch / L"Apps\\Start";
    LogRecorder log;
    {
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        std::strcpy(reinterpret_cast<char*>(dialog.packageHeader.bytes + PackageHeader::kFolderName), "Demo");
        dialog.installFolder.Name(start);
        std::atomic<HWND> owner{nullptr};
        std::atomic<bool> windowEnabled{true};
        std::atomic<bool> closeSent{false};
        std::atomic<bool> questionSeen{false};
        const auto held = [] {
            for (const std::string& line : LogRecorder::Lines())
                if (line.find("Close request while the folder dialog is open") != std::string::npos)
                    return true;
            return false;
        };
        const auto walked = TreeSelectionReaches(start);
        {
            BoxDriver choose(WM_COMMAND, IDOK, [&](HWND box) {
                // Any other box (the cancel question) is answered "No".
                if (!IsFolderDialog(box)) {
                    questionSeen = true;
                    PostMessageW(box, WM_COMMAND, kSecondButton, 0);
                    return false;
                }
                owner = GetWindow(box, GW_OWNER);
                windowEnabled = IsWindowEnabled(dialog.GetHwnd()) != FALSE;
                if (!closeSent.exchange(true))
                    PostMessageW(dialog.GetHwnd(), WM_CLOSE, 0, 0);
                return walked(box) && held();
            });
            dialog.OnBtnBrower();
            EXPECT_TRUE(choose.Seen());
        }
        EXPECT_FALSE(questionSeen.load()) << "a question over the open folder dialog";
        EXPECT_EQ(owner.load(), dialog.GetHwnd());
        EXPECT_FALSE(windowEnabled.load());
        EXPECT_EQ(dialog.strInstallPath(), start + L"\\Demo");
        MSG msg;
        EXPECT_TRUE(PeekMessageW(&msg, dialog.GetHwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE))
            << "the close request comes again once the dialog is closed";
        EXPECT_TRUE(Exists(start));
    }
    EXPECT_FALSE(Exists(scratch / L"Apps")) << "the folders made for the dialog go with the window";
    EXPECT_TRUE(Exists(scratch.Path()));
}

// The product gets a folder of its own below the chosen one: its name
// elsewhere in the path does not make a folder the product's own; a chosen
// folder of its name (in any case) is kept as it is.
TEST_F(OptionsPanel, FolderDialogPutsTheProductInAFolderOfItsOwn)
{
    const struct {
        const wchar_t* chosen;
        const wchar_t* expected;
    } kCases[] = {
        {L"Sub", L"Sub\\Demo"},
        {L"DEMO", L"DEMO"},
    };
    for (const auto& c : kCases) {
        ScratchFolder scratch(L"pages-named-Demo");
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        std::strcpy(reinterpret_cast<char*>(dialog.packageHeader.bytes + PackageHeader::kFolderName), "Demo");
        dialog.installFolder.Name(scratch / c.chosen);
        {
            FolderDialogRequests asked;
            BoxDriver choose(WM_COMMAND, IDOK, TreeSelectionReaches(scratch / c.chosen));
            dialog.OnBtnBrower();
            EXPECT_TRUE(choose.Seen());
            EXPECT_EQ(asked.Folders(), std::vector<std::wstring>{scratch / c.chosen}) << "opened on the folder";
        }
        EXPECT_EQ(dialog.strInstallPath(), scratch / c.expected);
        EXPECT_EQ(EditText(dialog.hPathEdit), scratch / c.expected);
        EXPECT_TRUE(Exists(scratch / c.chosen));
    }
}

// The page is painted at its 96-dpi size, so the window takes that size
// whatever the screen's dpi (the dialog's own start size is scaled; the
// panel's first closing puts it right).
TEST_F(OptionsPanel, WindowKeepsThePagesSizeOnAScaledScreen)
{
    ConfigFlags flags(kCustomShown, 0xFFFE);
    HighDpiDlg dialog;
    ASSERT_EQ(dialog.Scale(622), 933);
    // As the dialog's initialisation sizes it.
    dialog.CommonDlg::OnInitDialog(dialog.GetHwnd());
    SIZE size = WindowSize(dialog.GetHwnd());
    ASSERT_EQ(size.cx, 933);
    ASSERT_EQ(size.cy, 607);

    dialog.CreateMainControls();
    size = WindowSize(dialog.GetHwnd());
    EXPECT_EQ(size.cx, 622);
    EXPECT_EQ(size.cy, 405);

    dialog.OnCommand(ID_BTN_CUSTOM, 0);
    size = WindowSize(dialog.GetHwnd());
    EXPECT_EQ(size.cx, 622);
    EXPECT_EQ(size.cy, 405 + 175);

    dialog.OnCommand(ID_BTN_CUSTOM, 0);
    size = WindowSize(dialog.GetHwnd());
    EXPECT_EQ(size.cx, 622);
    EXPECT_EQ(size.cy, 405);
}

// The licence and plan links open their configured address with the
// version, the origin, the click's tracking block and the client block, in
// that order before the address's own query.
TEST_F(OptionsPanel, LinksOpenTheirAddressWithTheClickParameters)
{
    const std::wstring kClickBlock = L"c_bm=tarnix&c_app=rillvane_dazad&c_sys=x86&c_dt=click&c_wh=install"
                                     L"&c_ad=tarnix_rillvane_dazad&c_ver=241&client_m=";
    const struct {
        const char* what;
        int features;
        std::string plan, licence;
        int command;
        std::wstring page; // the address up to its query; empty: nothing opened
    } kCases[] = {
        {"plan link", 0xFF9D, "https://p.tarnix.example/plan.htm?ver=", "", ID_LINK_PLAN,
         L"https://p.tarnix.example/plan.htm"},
        {"plan link without the licence feature", 0xFF99, "https://p.tarnix.example/plan.htm?ver=", "",
         ID_LINK_PLAN, L"https://p.tarnix.example/plan.htm"},
        {"licence link", 0xFF9D, "", "https://p.tarnix.example/eula.htm?ver=", ID_LINK_LICENSE,
         L"https://p.tarnix.example/eula.htm"},
        {"licence link without its feature (0x04)", 0xFF99, "", "https://p.tarnix.example/eula.htm?ver=",
         ID_LINK_LICENSE, L""},
        {"plan link without an address", 0xFF9D, "", "https://p.tarnix.example/eula.htm?ver=", ID_LINK_PLAN, L""},
        {"licence link without an address", 0xFF9D, "https://p.tarnix.example/plan.htm?ver=", "", ID_LINK_LICENSE,
         L""},
    };
    for (const auto& c : kCases) {
        ConfigSwap config(new LinkConfig(c.features, c.plan, c.licence));
        OpenedPages opened;
        WindowedDlg dialog(true);
        const char version[] = "2.4.1";
        std::memcpy(dialog.packageHeader.bytes + PackageHeader::kVersion, version, sizeof(version));
        dialog.strAppFrom = "mail";
        dialog.OnCommand(c.command, 0);
        const std::vector<std::wstring>& pages = OpenedPages::Pages();
        if (c.page.empty()) {
            EXPECT_TRUE(pages.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(pages.size(), 1u) << c.what;
        const std::wstring& address = pages[0];
        const std::wstring start = c.page + L"?c_app_from=mail&" + kClickBlock;
        EXPECT_EQ(address.compare(0, start.size(), start), 0)
            << c.what << ": " << std::string(address.begin(), address.end());
        const std::wstring end = L"&ver=2.4.1";
        ASSERT_GE(address.size(), start.size() + end.size()) << c.what;
        EXPECT_EQ(address.compare(address.size() - end.size(), end.size(), end), 0) << c.what;
        EXPECT_EQ(std::count(address.begin(), address.end(), L'?'), 1) << c.what;
        EXPECT_EQ(address.find(L"c_dt=popup"), std::wstring::npos) << c.what;
    }
}
