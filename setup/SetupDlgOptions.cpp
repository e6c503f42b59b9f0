// The options panel of the install welcome page: the Custom toggle grows the
// window downwards and reveals the licence box and link, the install-path
// box with its browse button, and the option boxes.  The panel's controls
// lie below the window's normal height, outside the window while it is
// closed.

#include "setup/SetupDlg.h"
#include "setup/InstallTarget.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "foundation/TextConv.h"
#include "foundation/UiFont.h"
#include "setup/ControlLook.h"
#include "setup/CreatedFolders.h"
#include "setup/ProductConfig.h"
#include "setup/WebPage.h"
#include "skinui/AppInstance.h"
#include "skinui/ButtonColorCtrlEx.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/HyLinkCtrlEx.h"
#include "skinui/LangText.h"
#include "skinui/LangTextId.h"
#include "skinui/StaticCtrl.h"

namespace {

constexpr int kPixels = 96; // units per inch of a font size in pixels
constexpr int kPanelHeight = 175;
constexpr UINT kFormatLine = DT_VCENTER | DT_SINGLELINE;
constexpr UINT kFormatRightLine = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
constexpr COLORREF kBoxTextColour = 0x777777;
constexpr COLORREF kLinkColour = 0xE58C19;
constexpr DWORD kPathEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_PASSWORD;

// Feature flags of the panel.
constexpr int kFeatureRunAfterInstall = 0x01;
constexpr int kFeatureLicenseLink = 0x04;
constexpr int kFeatureJoinPlan = 0x08;
// Option flags: the boxes' first states.
constexpr int kOptionRunAfterInstall = 0x01;
constexpr int kOptionAccepted = 0x02;

// One of the panel's plain boxes: a 14 x 14 image at the left, grey text
// after it.
CheckButtonCtrlEx* NewOptionBox(HWND parent, const RECT& rc, int id, const std::wstring& text, int textWidth,
                                HFONT font)
{
    auto* box = new CheckButtonCtrlEx(parent, rc.left, rc.top, rc.right, rc.bottom);
    box->SetId(id);
    SetLook(box, kCheckBoxLook);
    SetCheckedLook(box, kCheckBoxTickedLook);
    box->SetImageRect(0, 3, 14, 14);
    box->SetTextRect(20, 0, textWidth, 20);
    box->SetText(text.c_str());
    box->SetTextColors(kBoxTextColour, kBoxTextColour, kBoxTextColour, kBoxTextColour);
    box->SetTextFormat(kFormatLine);
    box->SetFont(font);
    box->SetVisible(false);
    return box;
}

HyLinkCtrlEx* NewLink(HWND parent, const RECT& rc, int id, HFONT font)
{
    auto* link = new HyLinkCtrlEx(parent, rc.left, rc.top, rc.right, rc.bottom);
    link->SetId(id);
    link->SetTextFormat(kFormatLine);
    link->SetFont(font);
    link->SetVisible(false);
    return link;
}

void MakeLinkLive(HyLinkCtrlEx* link, int textId, HFONT hoverFont)
{
    link->SetTextColors(kLinkColour, kLinkColour, kLinkColour, kLinkColour);
    link->SetHoverFont(hoverFont);
    link->SetText(GetLangText(textId));
}

// Inverts a box; returns its new state.
bool Toggle(CheckButtonCtrl* box)
{
    box->SetCheck(!box->GetCheck());
    return box->GetCheck() != 0;
}

} // namespace

void SetupDlg::CreateOptionsPanel()
{
    const int W = m_nWidth;
    const int H = m_nHeight;
    const int rb = H + 69; // the path box's bottom
    const int features = GetFeatureFlags();
    const bool licenseLink = (features & kFeatureLicenseLink) != 0;
    const std::wstring face = GetUiFontFace();
    // One 14 px font for all the panel's text; a control does not own its font.
    const HFONT font = CreateScaledFont(14, kPixels, m_hWnd, face.c_str());
    const HFONT hoverFont = CreateScaledFont(14, kPixels, m_hWnd, face.c_str(), true);

    pChkCustom = new CheckButtonCtrlEx(m_hWnd, W - 148, H - 46, W - 13, H - 20);
    pChkCustom->SetId(ID_BTN_CUSTOM);
    SetLook(pChkCustom, {165, 166, 166});
    SetCheckedLook(pChkCustom, {167, 168, 168});
    const int customWidth = pChkCustom->GetRect()->Width();
    pChkCustom->SetImageRect(customWidth - 14, 9, 14, 8);
    pChkCustom->SetTextRect(0, 0, customWidth - 16, 26);
    pChkCustom->SetText(GetLangText(E_Text_Custom));
    pChkCustom->SetTextColors(0xCEC0A3, 0xE3A378, 0xE3A378, 0xCCCBC2);
    pChkCustom->SetTextFormat(kFormatRightLine);
    pChkCustom->SetFont(font);
    vecClickCtrls.push_back(pChkCustom);

    // Without its own link the licence's name follows the acceptance text.
    std::wstring acceptText = GetLangText(E_Text_Accept);
    int acceptRight = 44 + GetLanguageWidth(0);
    if (!licenseLink) {
        acceptText += GetLangText(E_Text_LicenseAgreement);
        acceptRight += GetLanguageWidth(1);
    }
    pChkAccept = NewOptionBox(m_hWnd, {44, H + 8, acceptRight, H + 28}, ID_CHK_ACCEPT, acceptText, acceptRight - 69,
                              font);
    vecClickCtrls.push_back(pChkAccept);

    pLinkLicense = NewLink(m_hWnd, {acceptRight, H + 8, acceptRight + GetLanguageWidth(1), H + 28}, ID_LINK_LICENSE,
                           font);
    if (licenseLink)
        MakeLinkLive(pLinkLicense, E_Text_LicenseAgreement, hoverFont);
    vecClickCtrls.push_back(pLinkLicense);

    rcPathEdit = {44, H + 43, 549, rb};
    hPathEdit = CreateWindowExW(0, L"edit", L"", kPathEditStyle, rcPathEdit.left, rcPathEdit.top,
                                rcPathEdit.right - rcPathEdit.left, rcPathEdit.bottom - rcPathEdit.top, m_hWnd,
                                nullptr, g_hInstance, nullptr);
    if (hPathEdit) {
        SendMessageW(hPathEdit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        RECT rcText = {};
        GetClientRect(hPathEdit, &rcText);
        OffsetRect(&rcText, 4, 1);
        SendMessageW(hPathEdit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&rcText));
        SetWindowTextW(hPathEdit, strInstallPath().c_str());
    }

    pBtnBrowse = new ButtonCtrlEx(m_hWnd, 549, H + 43, 578, rb);
    pBtnBrowse->SetId(ID_BTN_BROWSE);
    SetLook(pBtnBrowse, {171, 170, 169});
    vecClickCtrls.push_back(pBtnBrowse);

    const int boxRight = W / 2 + 100;
    pChkDesktop = NewOptionBox(m_hWnd, {44, rb + 10, boxRight, rb + 30}, ID_CHK_DESKTOP,
                               GetLangText(E_Text_DesktopShortcut), boxRight - 69, font);
    vecClickCtrls.push_back(pChkDesktop);

    // Without its feature the run-after-install box is neither drawn nor
    // clickable, and the programme row moves up into its place.
    const bool runAfterInstall = (features & kFeatureRunAfterInstall) != 0;
    pChkRunAfterInstall = NewOptionBox(m_hWnd, {44, rb + 40, boxRight, rb + 60}, ID_CHK_RUN_AFTER_INSTALL,
                                       GetLangText(E_Text_StartAfterInstall), boxRight - 69, font);
    if (runAfterInstall)
        vecClickCtrls.push_back(pChkRunAfterInstall);

    const int planTop = runAfterInstall ? rb + 70 : rb + 40;
    const int joinRight = 44 + GetLanguageWidth(2);
    pChkJoinPlan = NewOptionBox(m_hWnd, {44, planTop, joinRight, planTop + 20}, ID_CHK_JOIN_PLAN,
                                GetLangText(E_Text_Join), GetLanguageWidth(2) - 25, font);
    vecClickCtrls.push_back(pChkJoinPlan);
    pLinkPlan = NewLink(m_hWnd, {joinRight, planTop, joinRight + GetLanguageWidth(3), planTop + 20}, ID_LINK_PLAN, font);
    MakeLinkLive(pLinkPlan, E_Text_UxProgram, hoverFont);
    vecClickCtrls.push_back(pLinkPlan);

    const int options = GetOptionFlags();
    pChkAccept->SetCheck((options & kOptionAccepted) ? 1 : 0);
    if (pBtnInstall)
        pBtnInstall->SetEnabled(pChkAccept->GetCheck() != 0);
    // Without stored flags (-1) every box starts ticked.
    pChkDesktop->SetCheck((nCfgFlag & 1) ? 1 : 0);
    pChkJoinPlan->SetCheck((nCfgFlag & 2) ? 1 : 0);
    pChkRunAfterInstall->SetCheck((options & kOptionRunAfterInstall) ? 1 : 0);
}

void SetupDlg::RelayoutOptions(bool open)
{
    RECT rcWindow = {};
    GetWindowRect(m_hWnd, &rcWindow);
    const int currentHeight = rcWindow.bottom - rcWindow.top;
    int targetHeight = m_nHeight;
    if (open) {
        // Whoever opens the panel is choosing: the automatic start ends for good.
        KillTimer(m_hWnd, TIMER_AUTO_START);
        SetVisibleIfBuilt(pLblStatus, false);
        targetHeight += kPanelHeight;
        if (hPathEdit)
            EnableWindow(hPathEdit, TRUE);
        SetVisibleIfBuilt(pChkAccept, true);
        SetVisibleIfBuilt(pLinkLicense, true);
        if (hPathEdit)
            ShowWindow(hPathEdit, SW_SHOW);
        SetVisibleIfBuilt(pBtnBrowse, true);
        SetVisibleIfBuilt(pChkDesktop, true);
        const bool joinPlan = (GetFeatureFlags() & kFeatureJoinPlan) != 0;
        SetVisibleIfBuilt(pChkJoinPlan, joinPlan);
        SetVisibleIfBuilt(pLinkPlan, joinPlan);
        SetVisibleIfBuilt(pChkRunAfterInstall, true);
        PostMessageW(m_hWnd, WM_SETUP_PATH_CARET_END, 0, 0);
    } else {
        if (hPathEdit) {
            EnableWindow(hPathEdit, FALSE);
            ShowWindow(hPathEdit, SW_HIDE);
        }
        for (CommonCtrl* ctrl : std::initializer_list<CommonCtrl*>{pChkAccept, pLinkLicense, pBtnBrowse, pChkDesktop,
                                                                    pChkJoinPlan, pLinkPlan, pChkRunAfterInstall})
            SetVisibleIfBuilt(ctrl, false);
    }
    // The page is painted at its 96-dpi size (W x H, the panel below it), so
    // the window takes that size unscaled whatever the screen's dpi: a
    // scaled window would show the page in its top-left corner and nothing
    // in the rest.
    if (targetHeight != currentHeight)
        MoveWindow(m_hWnd, rcWindow.left, rcWindow.top, m_nWidth, targetHeight, TRUE);
}

void SetupDlg::OnBtnCustom()
{
    if (!pChkCustom)
        return;
    RelayoutOptions(Toggle(pChkCustom));
}

void SetupDlg::OnBtnAccept()
{
    if (!pChkAccept)
        return;
    const bool accepted = Toggle(pChkAccept);
    if (pBtnInstall)
        pBtnInstall->SetEnabled(accepted);
}

void SetupDlg::OnBtnDesktop()
{
    if (pChkDesktop)
        g_CreateDesktop = Toggle(pChkDesktop) ? 1 : 0;
}

void SetupDlg::OnBtnJoinPlan()
{
    if (pChkJoinPlan)
        g_AddPlan = Toggle(pChkJoinPlan) ? 1 : 0;
}

void SetupDlg::OnBtnRunAfterInstall()
{
    if (pChkRunAfterInstall)
        Toggle(pChkRunAfterInstall);
}

namespace {

// The configured address with the package's version and the query
// parameters of a click, opened in the default browser.  Without a
// configured address nothing is opened: the version and the parameters
// alone name no page.
void OpenLinkAddress(SetupDlg& dialog, const std::string& configured, const char* link)
{
    if (configured.empty()) {
        LogPrintf("%s: no address is configured, nothing opened.\n", link);
        return;
    }
    std::string address = configured + dialog.packageHeader.GetVersion();
    address = dialog.AppendClientParams(address);
    address = dialog.AppendTrackingParams(address, false, 0, std::string());
    address = dialog.AppendAppFromParam(address);
    OpenWebPage(AnsiToWide(address));
}

} // namespace

void SetupDlg::OnLicenseLink()
{
    // Without its feature the link is an empty area whose click does nothing.
    if (GetFeatureFlags() & kFeatureLicenseLink)
        OpenLinkAddress(*this, GetLicenseUrl(), "OnLicenseLink");
}

void SetupDlg::OnPlanLink()
{
    OpenLinkAddress(*this, GetPlanUrl(), "OnPlanLink");
}

int CALLBACK BrowseFolderCallback(HWND hWnd, UINT message, LPARAM, LPARAM data)
{
    if (message == BFFM_INITIALIZED) {
        SendMessageW(hWnd, BFFM_SETSELECTIONW, TRUE, data);
        // The dialog's first fill of its tree can be refreshed once more
        // right after it shows (the shell's change notices), which takes the
        // walk back to its root: asked again behind that, it stays.  The
        // path lives until the dialog has returned.
        PostMessageW(hWnd, BFFM_SETSELECTIONW, TRUE, data);
    }
    return 0;
}

namespace {

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The path itself when it is a folder, else its nearest parent that is
// ("C:\" for a drive's root); empty when none is.  The dialog can only
// select a folder that exists: given any other path it falls back to its
// own root, far from where the user was.
std::wstring NearestExistingFolder(const std::wstring& path)
{
    std::wstring folder = WithoutTrailingSeparators(path);
    while (!folder.empty()) {
        const std::wstring candidate = folder.back() == L':' ? folder + L"\\" : folder;
        if (IsFolder(candidate))
            return candidate;
        const size_t cut = folder.find_last_of(L"\\/");
        if (cut == std::wstring::npos)
            break;
        folder.resize(cut);
    }
    return std::wstring();
}

} // namespace

// While the folder dialog is open it holds the window: the window is its
// owner, which it disables, and a close request waits for its answer.
SetupDlg::FolderDialogHold::FolderDialogHold(SetupDlg& dialog) : m_dialog(dialog)
{
    m_dialog.bFolderDialogOpen = true;
}

SetupDlg::FolderDialogHold::~FolderDialogHold()
{
    m_dialog.bFolderDialogOpen = false;
    if (m_dialog.bCloseAfterFolderDialog) {
        m_dialog.bCloseAfterFolderDialog = false;
        PostMessageW(m_dialog.m_hWnd, WM_CLOSE, 0, 0);
    }
}

bool SetupDlg::HoldCloseForFolderDialog()
{
    if (!bFolderDialogOpen)
        return false;
    LogPrintf("Close request while the folder dialog is open: it follows the dialog's answer.\n");
    bCloseAfterFolderDialog = true;
    return true;
}

void SetupDlg::TakeBackFolderDialogFolders()
{
    // No install took these over: the run is over and nothing uses them.
    for (const std::wstring& left : browseMadeFolders.Remove()) {
        std::string text;
        WideToAnsiString(left, text);
        LogPrintf("A folder made for the folder dialog stays: (%s).\n", text.c_str());
    }
}

void SetupDlg::OnBtnBrower()
{
    // Once the install has started its worker reads the install folder: a
    // new choice then would change it under the work.  The folder is chosen
    // only where the install button may still start an install.
    const int state = eInstall;
    if (!bInstallMode || (state != E_Install_Welcome && state != E_Install_Failed)) {
        LogPrintf("OnBtnBrower() ignored: the install folder is not chosen on page %d.\n", state);
        return;
    }
    const std::wstring offered = strInstallPath();
    std::string pathText;
    WideToOemString(offered, pathText);
    LogPrintf("OnBtnBrower() path = %s", pathText.c_str());

    wchar_t displayName[MAX_PATH] = {};
    wchar_t path[MAX_PATH] = {};
    BROWSEINFOW info = {};
    info.hwndOwner = m_hWnd;
    info.pszDisplayName = displayName;
    info.lpszTitle = GetLangText(E_Text_SelectFolder);
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseFolderCallback;
    info.lParam = reinterpret_cast<LPARAM>(path);

    // The dialog can only select a folder that exists.  What is created for
    // it here is taken back unless the user keeps it as the install folder
    // (or a folder below it); what is kept belongs to the install, which
    // takes it back should it fail, or to the run, which takes it back at
    // its end should no install take it over.
    CreatedFolders created;
    created.Create(offered);
    lstrcpynW(path, NearestExistingFolder(offered).c_str(), MAX_PATH);
    WideToOemString(path, pathText);
    LogPrintf("OnBtnBrower() opens at %s", pathText.c_str());

    PIDLIST_ABSOLUTE idl = nullptr;
    {
        FolderDialogHold hold(*this);
        idl = SHBrowseForFolderW(&info);
    }
    if (!idl) {
        LogPrintf("OnBtnBrower()NULL == idl, error = %p", reinterpret_cast<void*>(static_cast<UINT_PTR>(GetLastError())));
        return;
    }
    SHGetPathFromIDListW(idl, path);
    CoTaskMemFree(idl);

    // The product gets a folder of its own below the chosen one, unless the
    // chosen path already holds the product's folder.
    const std::wstring folder = AppendProductFolder(path, AnsiToWide(packageHeader.GetFolderName()));
    if (folder.empty()) {
        // The product's own folder would not fit into a path: nothing changes.
        LogPrintf("OnBtnBrower() chosen folder too long for the product folder");
        return;
    }
    browseMadeFolders.TakeOverOnPathOf(created, folder);
    installFolder.Name(folder);
    if (hPathEdit)
        SetWindowTextW(hPathEdit, folder.c_str());
}
