// The main window's controls: the layout of the dialog's mode, built once
// when the dialog initialises, and the page display that shows, hides and
// re-labels them whenever the page state changes.  Coordinates are client
// pixels at 96 dpi and are never scaled; fonts follow the screen's dpi.

#include "setup/SetupDlg.h"

#include <algorithm>

#include "foundation/UiFont.h"
#include "setup/ControlLook.h"
#include "setup/ProductConfig.h"
#include "setup/SetupOptions.h"
#include "skinui/ButtonColorCtrlEx.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/LangText.h"
#include "skinui/LangTextId.h"
#include "skinui/ProcessCtrl.h"
#include "skinui/SkinBitmap.h"
#include "skinui/StaticCtrl.h"

namespace {

constexpr int kPixels = 96; // units per inch of a font size in pixels
constexpr int kPoints = 72; // units per inch of a font size in points

constexpr UINT kFormatStatus = DT_CENTER | DT_BOTTOM | DT_WORDBREAK;
constexpr UINT kFormatLine = DT_VCENTER | DT_SINGLELINE;
constexpr UINT kFormatCentredLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

constexpr int kPictureSize = 311;
constexpr int kInstallButtonHeight = 40;
constexpr int kFinishedButtonGrowth = 100;
constexpr int kInstallButtonWidthIndex = 4;
// The keep-configuration label decides whether the user's settings go: a
// darker shade of the skin's green, so that it reads at 4.8 : 1 on the
// bottom band (0xFDFBF7).
constexpr COLORREF kKeepConfigColour = 0x6A7C22;

constexpr SkinLook kCloseLook = {140, 143, 142};
constexpr SkinLook kMinimizeLook = {144, 147, 146};
constexpr SkinLook kCloseFinishedLook = {148, 143, 142};
constexpr SkinLook kMinimizeFinishedLook = {149, 151, 150};
constexpr SkinLook kUninstallButtonLook = {161, 162, 163};
constexpr SkinLook kLargeCloseLook = {306, 307, 308};

// A picture copies its bitmap from the top-left corner over its rectangle.
StaticCtrl* NewPicture(HWND parent, const RECT& rc, UINT bitmapId)
{
    auto* picture = new StaticCtrl(parent, rc.left, rc.top, rc.right, rc.bottom);
    SetLook(picture, {bitmapId, 0, 0});
    return picture;
}

// A feature counts as on when its bit is set, or when the flags predate the
// feature bits (nothing in 0xFF00).
bool IsFeatureOn(int flag)
{
    const int features = GetFeatureFlags();
    return (features & flag) != 0 || (features & 0xFF00) == 0;
}

// Close, minimize, both logos and the version label: the same in the install
// layout and the small uninstall layout, apart from the version's colour.
void CreateTitleControls(SetupDlg& dialog, int width, COLORREF versionColour)
{
    const HWND parent = dialog.GetHwnd();
    const bool x64 = dialog.packageHeader.Is64Bit();
    dialog.pBtnClose = NewBitmapButton(parent, {width - 22, 0, width - 5, 21}, ID_BTN_CLOSE, kCloseLook);
    dialog.vecClickCtrls.push_back(dialog.pBtnClose);
    dialog.pBtnMinimize = NewBitmapButton(parent, {width - 42, 0, width - 25, 21}, ID_BTN_MINIMIZE, kMinimizeLook);
    dialog.vecClickCtrls.push_back(dialog.pBtnMinimize);
    dialog.pImgLogo = NewPicture(parent, {0, 0, 206, 45}, x64 ? 187 : 138);
    dialog.vecPaintCtrls.push_back(dialog.pImgLogo);
    dialog.pImgLogoFinished = NewPicture(parent, {0, 0, 206, 45}, x64 ? 188 : 139);
    dialog.pImgLogoFinished->SetVisible(false);
    dialog.vecPaintCtrls.push_back(dialog.pImgLogoFinished);
    const HFONT versionFont = CreateScaledFont(12, kPixels, parent, dialog.GetUiFontFace().c_str());
    dialog.pLblVersion = NewLabel(parent, {13, 39, 413, 59}, L"", versionFont, versionColour, kFormatLine);
    dialog.pLblVersion->SetVisible(false);
    dialog.vecPaintCtrls.push_back(dialog.pLblVersion);
}

} // namespace

void SetupDlg::CreateMainControls()
{
    vecClickCtrls.clear();
    vecPaintCtrls.clear();
    if (bInstallMode) {
        CreateInstallLayout();
    } else if (UseLargeUninstallWindow()) {
        CreateFeedbackPage();
        CreateSurveyPage();
        CreateLargeUninstallFrame();
    } else {
        CreateSmallUninstallLayout();
    }
    UpdateCtrlStatus(eInstall);
    // Clickable controls paint after, and so over, labels and pictures.
    vecPaintCtrls.insert(vecPaintCtrls.end(), vecClickCtrls.begin(), vecClickCtrls.end());
}

RECT SetupDlg::GetInstallButtonRect() const
{
    const int width = GetLanguageWidth(kInstallButtonWidthIndex);
    const int left = (m_nWidth - width) / 2;
    const int top = m_nHeight - 51;
    return {left, top, left + width, top + kInstallButtonHeight};
}

void SetupDlg::CreateInstallLayout()
{
    const int W = m_nWidth;
    const int H = m_nHeight;
    const std::wstring face = GetUiFontFace();

    const RECT rcInstall = GetInstallButtonRect();
    pBtnInstall = new ButtonColorCtrlEx(m_hWnd, rcInstall.left, rcInstall.top, rcInstall.right, rcInstall.bottom);
    pBtnInstall->SetId(ID_BTN_INSTALL);
    pBtnInstall->SetText(GetLangText(E_Text_ClickToInstall));
    pBtnInstall->SetFont(CreateScaledFont(20, kPoints, m_hWnd, face.c_str()));
    const SkinColors skin = GetSkinColors();
    pBtnInstall->SetTextColors(skin[0], skin[1], skin[2], skin[3]);
    pBtnInstall->SetBorderColors(skin[4], skin[5], skin[6], skin[7]);
    pBtnInstall->SetBkColors(skin[8], skin[9], skin[10], skin[11]);
    pBtnInstall->SetBorderWidth(2);
    vecClickCtrls.push_back(pBtnInstall);

    // The picture sits where the progress animation draws its sprite.
    const int left = W / 2 - bmProduct.GetWidth() / 2;
    const int top = (H - 50 - bmProduct.GetHeight()) / 2 + 2;
    pImgProduct = NewPicture(m_hWnd, {left, top, left + kPictureSize, top + kPictureSize}, 190);
    vecPaintCtrls.push_back(pImgProduct);

    ChooseInstallPath();

    const SecondaryColors secondary = GetSecondaryColors();
    std::copy(secondary.begin(), secondary.end(), clrSecondary);
    pLblStatus = NewLabel(m_hWnd, {3, H - 94, W - 3, H - 57}, L"", CreateScaledFont(14, kPixels, m_hWnd, face.c_str()),
                          clrSecondary[2], kFormatStatus);
    pLblStatus->SetVisible(!IsSilentOption());
    vecPaintCtrls.push_back(pLblStatus);
    if (!IsSilentOption()) {
        CreateOptionsPanel();
        RelayoutOptions(false);
    }

    CreateTitleControls(*this, W, clrSecondary[1]);
}

void SetupDlg::CreateSmallUninstallLayout()
{
    const std::wstring face = GetUiFontFace();

    pLblQuestion = NewLabel(m_hWnd, {20, 38, 582, 70}, GetLangText(E_Text_ConfirmUninstall),
                            CreateScaledFont(16, kPoints, m_hWnd, face.c_str()), 0x8CA623, kFormatCentredLine);
    vecPaintCtrls.push_back(pLblQuestion);
    pImgUninstall = NewPicture(m_hWnd, {140, 70, 482, 298}, 154);
    vecPaintCtrls.push_back(pImgUninstall);

    pChkKeepConfig = new CheckButtonCtrl(m_hWnd, 12, 364, 26, 378);
    pChkKeepConfig->SetId(ID_CHK_KEEP_CONFIG);
    SetLook(pChkKeepConfig, kCheckBoxLook);
    SetCheckedLook(pChkKeepConfig, kCheckBoxTickedLook);
    pChkKeepConfig->SetCheck(1);
    bKeepConfig = pChkKeepConfig->GetCheck() != 0 ? 1 : 0;
    vecClickCtrls.push_back(pChkKeepConfig);
    pLblKeepConfig = NewLabel(m_hWnd, {34, 360, 392, 380}, GetLangText(E_Text_KeepConfig),
                              CreateScaledFont(11, kPoints, m_hWnd, face.c_str()), kKeepConfigColour, kFormatLine);
    vecPaintCtrls.push_back(pLblKeepConfig);

    const HFONT buttonFont = CreateUninstallButtonFont(m_hWnd, face.c_str());
    const struct {
        ButtonCtrlEx*& button;
        RECT rc;
        int id;
        int textId;
    } kButtons[] = {
        {pBtnUninstall, {402, 356, 502, 388}, ID_BTN_UNINSTALL, E_Text_Uninstall},
        {pBtnCancel, {512, 356, 612, 388}, ID_BTN_CANCEL, E_Text_Cancel},
    };
    for (const auto& entry : kButtons) {
        entry.button = NewBitmapButton(m_hWnd, entry.rc, entry.id, kUninstallButtonLook);
        entry.button->SetText(GetLangText(entry.textId));
        entry.button->SetTextColors(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
        entry.button->SetFont(buttonFont);
        vecClickCtrls.push_back(entry.button);
    }

    pProgress = new ProcessCtrl(m_hWnd, 10, 378, 612, 388);
    // The empty track and the filled part.
    SetLook(pProgress, {156, 155, 0});
    pProgress->SetRange(0, 100);
    pProgress->SetVisible(false);
    vecPaintCtrls.push_back(pProgress);

    CreateTitleControls(*this, m_nWidth, 0xBFBFBF);
}

void SetupDlg::CreateLargeUninstallFrame()
{
    const int W = m_nWidth;
    // The frame's logo is not among the resources: its size comes out 0 x 0.
    BMData logo;
    logo.Load(300);
    const int bw = logo.GetWidth();
    const int bh = logo.GetHeight();

    pBtnClose = NewBitmapButton(m_hWnd, {W - 32, 20, W - 24, 28}, ID_BTN_CLOSE, kLargeCloseLook);
    vecClickCtrls.push_back(pBtnClose);
    pImgLogo = NewPicture(m_hWnd, {20, 11, 20 + bw, 11 + bh}, 300);
    vecPaintCtrls.push_back(pImgLogo);
    pLblProductName = NewLabel(m_hWnd, {26 + bw, 15, 226 + bw, 11 + bh}, GetProductNameW().c_str(),
                               CreateScaledFont(11, kPixels, m_hWnd, GetDefaultFontFace().c_str()), 0x4A4A4A,
                               DT_VCENTER);
    vecPaintCtrls.push_back(pLblProductName);
}

void SetupDlg::UpdateCtrlStatus(int page)
{
    if (bInstallMode) {
        if (page >= E_Install_Welcome && page <= E_Install_Failed)
            ShowInstallPage(page);
        return;
    }
    // The small uninstall layout has one page, which the uninstall flow
    // changes itself.
    if (!UseLargeUninstallWindow())
        return;
    switch (page) {
    case E_Install_UninstallWelcome:
        ShowFeedbackPage(true);
        ShowSurveyPage(false);
        ShowResultPage(false);
        break;
    case E_Install_Uninstalling:
        ShowFeedbackPage(false);
        ShowResultPage(false);
        ShowSurveyPage(true);
        break;
    case E_Install_UninstallDone:
    case E_Install_UninstallCancelled:
    case E_Install_UninstallFailed:
        ShowFeedbackPage(false);
        ShowSurveyPage(false);
        ShowResultPage(true);
        if (pLblResult)
            pLblResult->SetText(
                GetLangText(page == E_Install_UninstallDone ? E_Text_UninstallSucceeded : E_Text_UninstallFailed));
        break;
    default:
        break;
    }
}

void SetupDlg::ShowInstallPage(int page)
{
    switch (page) {
    case E_Install_Welcome:
        SetVisibleIfBuilt(pBtnClose, true);
        SetVisibleIfBuilt(pBtnMinimize, true);
        SetVisibleIfBuilt(pBtnInstall, true);
        if (pBtnInstall)
            pBtnInstall->SetText(GetLangText(E_Text_ClickToInstall));
        SetVisibleIfBuilt(pImgLogo, true);
        SetVisibleIfBuilt(pImgLogoFinished, false);
        SetVisibleIfBuilt(pImgProduct, true);
        SetVisibleIfBuilt(pLblVersion, IsFeatureOn(0x40));
        if (GetFeatureFlags() & 0x02) {
            if (pChkCustom)
                pChkCustom->SetCheck(1);
            RelayoutOptions(true);
        } else {
            RelayoutOptions(false);
        }
        SetVisibleIfBuilt(pChkCustom, IsFeatureOn(0x20));
        break;
    case E_Install_Failed:
        SetVisibleIfBuilt(pBtnClose, true);
        SetVisibleIfBuilt(pImgLogo, true);
        SetVisibleIfBuilt(pImgLogoFinished, false);
        SetVisibleIfBuilt(pImgProduct, true);
        if (pBtnInstall)
            pBtnInstall->SetText(GetLangText(E_Text_TryAgain));
        SetVisibleIfBuilt(pBtnInstall, true);
        break;
    case E_Install_Installing:
        for (CommonCtrl* ctrl : std::initializer_list<CommonCtrl*>{pBtnClose, pBtnMinimize, pLblVersion, pBtnInstall,
                                                                    pImgLogo, pImgLogoFinished, pImgProduct,
                                                                    pLblStatus})
            SetVisibleIfBuilt(ctrl, false);
        break;
    case E_Install_Finished: {
        SetVisibleIfBuilt(pBtnClose, false);
        SetVisibleIfBuilt(pBtnMinimize, false);
        SetVisibleIfBuilt(pBtnInstall, false);
        if (pBtnClose)
            SetLook(pBtnClose, kCloseFinishedLook);
        if (pBtnMinimize)
            SetLook(pBtnMinimize, kMinimizeFinishedLook);
        if (pBtnInstall) {
            // Widened from the welcome page's rectangle, so that applying
            // the page again gives the same rectangle.
            RECT rc = GetInstallButtonRect();
            rc.left -= kFinishedButtonGrowth;
            rc.right += kFinishedButtonGrowth;
            pBtnInstall->SetRect(&rc);
            // Nothing filled: the finished page's button shows only its text.
            pBtnInstall->SetTextColors(0xBF5300, 0x9300DF, 0xBF5300, 0xD7D7D7);
            pBtnInstall->SetBorderColors(0, 0, 0, 0);
            pBtnInstall->SetBkColors(0, 0, 0, 0);
            pBtnInstall->SetText(GetLangText(bRestart ? E_Text_RestartNow : E_Text_StartProduct));
        }
        SetVisibleIfBuilt(pBtnClose, true);
        SetVisibleIfBuilt(pBtnMinimize, true);
        SetVisibleIfBuilt(pBtnInstall, bInstallOk != 0);
        SetVisibleIfBuilt(pImgLogo, false);
        SetVisibleIfBuilt(pImgLogoFinished, true);
        SetVisibleIfBuilt(pImgProduct, false);
        break;
    }
    default:
        break;
    }
}
