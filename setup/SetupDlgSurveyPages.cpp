// The progress and result pages of the large uninstall layout: a left band
// with the uninstall's progress (a countdown of a fixed 25 to 35 seconds,
// which waits at 0 for the uninstall to end) and then its result, and on the
// right up to three recommended applications as clickable tiles.

#include "setup/SetupDlg.h"

#include <cstdlib>
#include <ctime>

#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "foundation/UiFont.h"
#include "setup/ControlLook.h"
#include "setup/ProductConfig.h"
#include "setup/WebPage.h"
#include "skinui/ButtonColorWithTitleCtrl.h"
#include "skinui/LangText.h"
#include "skinui/LangTextId.h"
#include "skinui/ProcessCtrl.h"
#include "skinui/SkinBitmap.h"
#include "skinui/StaticCtrl.h"

namespace {

constexpr COLORREF kInk = 0x373737;
constexpr COLORREF kTileInk = 0x4A4A4A;
constexpr COLORREF kTileFace = 0xFCFAFA;
constexpr COLORREF kTileHot = 0xEC6706; // the border under the pointer
constexpr int kFewestSeconds = 25;
constexpr int kSecondsSpread = 11;      // 25 to 35
constexpr size_t kMostTiles = 3;
constexpr int kFirstTileTop = 118;
constexpr int kTileStep = 136;
constexpr int kTileHeight = 116;
constexpr int kTileLeft = 277;
constexpr int kFirstTileId = 2001;
constexpr SkinLook kFinishLook = {302, 303, 304};

HFONT PageFont(HWND hWnd, bool bold)
{
    return CreateUiFont(14, bold, hWnd, GetDefaultFontFace().c_str());
}

ButtonColorWithTitleCtrl* NewTile(HWND parent, int width, int top, const RecommendedApp& app, int id)
{
    auto* tile = new ButtonColorWithTitleCtrl(parent, kTileLeft, top, width - 20, top + kTileHeight);
    tile->SetIconRect(15, 27, 62, 62);
    tile->SetTitleRect(92, 27, (width - 20) - kTileLeft, 47);
    tile->SetTextRect(92, 52, (width - 20) - kTileLeft, kTileHeight);
    tile->SetIcon(GetSharedSkinBitmap(app.nIconBitmapId));
    tile->SetTitleFont(PageFont(parent, true));
    tile->SetFont(PageFont(parent, false));
    tile->SetTextFormat(DT_WORDBREAK);
    tile->SetBkColors(kTileFace, kTileFace, kTileFace, kTileFace);
    tile->SetTextColors(kTileInk, kTileInk, kTileInk, kTileInk);
    tile->SetTitleColor(kTileInk);
    tile->SetCurTextColor(kTileInk);
    tile->SetBorderColors(kTileFace, kTileHot, kTileHot, kTileFace);
    tile->SetBorderWidth(2);
    tile->SetTitle(app.strTitle.c_str());
    tile->SetText(GetLangText(app.nTextId));
    tile->SetCommand(ID_LINK_ITEM);
    tile->SetId(id);
    return tile;
}

} // namespace

void SetupDlg::CreateSurveyPage()
{
    const int W = m_nWidth;
    srand(static_cast<unsigned>(time(nullptr)));
    nUninstallSeconds = rand() % kSecondsSpread + kFewestSeconds;

    pLblAppsTitle = NewLabel(m_hWnd, {kTileLeft, 79, W - 20, 105}, GetLangText(E_Text_MoreApps),
                             CreateUiFont(16, true, m_hWnd, GetDefaultFontFace().c_str()), kInk, DT_WORDBREAK);
    pLblAppsTitle->SetVisible(false);
    vecPaintCtrls.push_back(pLblAppsTitle);

    const std::vector<RecommendedApp> apps = GetRecommendedApps();
    for (size_t k = 0; k < apps.size() && k < kMostTiles; ++k) {
        const int top = kFirstTileTop + static_cast<int>(k) * kTileStep;
        LinkItem item;
        item.pControl = NewTile(m_hWnd, W, top, apps[k], kFirstTileId + static_cast<int>(k));
        item.strAddress = apps[k].strAddress;
        vecPaintCtrls.push_back(item.pControl);
        vecLinkItems.push_back(item);
    }

    const struct {
        StaticCtrl*& label;
        RECT rc;
        std::wstring text;
        bool bold;
    } kLabels[] = {
        {pLblResult, {20, 151, 247, 177}, GetLangText(E_Text_ThanksForUsing), true},
        {pLblUninstalling, {20, 181, 247, 207}, GetLangText(E_Text_Uninstall), true},
        {pLblRemaining, {20, 213, 247, 239}, GetLangTextWithSeconds(E_Text_TimeLeft, nUninstallSeconds), false},
    };
    for (const auto& entry : kLabels) {
        entry.label = NewLabel(m_hWnd, entry.rc, entry.text.c_str(), PageFont(m_hWnd, entry.bold), kInk, DT_WORDBREAK);
        entry.label->SetVisible(false);
        vecPaintCtrls.push_back(entry.label);
    }

    pProgress = new ProcessCtrl(m_hWnd, 20, 252, 239, 262);
    // The empty track and the filled part.
    SetLook(pProgress, {156, 155, 0});
    pProgress->SetRange(0, 100);
    pProgress->SetPos(0);
    pProgress->SetVisible(false);
    vecPaintCtrls.push_back(pProgress);

    pBtnFinish = NewBitmapButton(m_hWnd, {20, 195, 120, 227}, ID_BTN_FINISH, kFinishLook);
    pBtnFinish->SetFont(PageFont(m_hWnd, true));
    pBtnFinish->SetTextColors(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
    pBtnFinish->SetText(GetLangText(E_Text_Finish));
    vecClickCtrls.push_back(pBtnFinish);
}

void SetupDlg::ShowSurveyPage(bool show)
{
    SetVisibleIfBuilt(pLblAppsTitle, show);
    for (const LinkItem& item : vecLinkItems)
        SetVisibleIfBuilt(item.pControl, show);
    SetVisibleIfBuilt(pLblResult, show);
    SetVisibleIfBuilt(pLblUninstalling, show);
    SetVisibleIfBuilt(pProgress, show);
    SetVisibleIfBuilt(pLblRemaining, show);
}

void SetupDlg::ShowResultPage(bool show)
{
    SetVisibleIfBuilt(pLblAppsTitle, show);
    for (const LinkItem& item : vecLinkItems)
        SetVisibleIfBuilt(item.pControl, show);
    SetVisibleIfBuilt(pLblResult, show);
    SetVisibleIfBuilt(pBtnFinish, show);
}

void SetupDlg::OnUninstallTick()
{
    if (!bUninstallCountdownStarted) {
        nUninstallSecondsLeft = nUninstallSeconds;
        bUninstallCountdownStarted = true;
    }
    if (nUninstallSecondsLeft <= 0) {
        // The countdown waits at 0 until the uninstall has ended, removed
        // the product or not.
        if (!bUninstallDone && !bUninstallFailed)
            return;
        KillTimer(m_hWnd, TIMER_UNINSTALL_REMAINING);
        const InstallState result = bUninstallDone ? E_Install_UninstallDone : E_Install_UninstallFailed;
        LogPrintf("Show the uninstall result: %s.\n", bUninstallDone ? "removed" : "failed");
        eInstall = result;
        UpdateCtrlStatus(result);
    }
    if (pLblRemaining) {
        pLblRemaining->SetText(GetLangTextWithSeconds(E_Text_TimeLeft, nUninstallSecondsLeft).c_str());
        if (pProgress) {
            // A total of 0 (no survey page built) counts as run out.
            const double total = nUninstallSeconds;
            const double done = total > 0 ? 1.0 - nUninstallSecondsLeft / total : 1.0;
            pProgress->SetPos(static_cast<int>(done * 100));
        }
    }
    --nUninstallSecondsLeft;
}

void SetupDlg::OnLinkItem(int id)
{
    for (const LinkItem& item : vecLinkItems) {
        if (!item.pControl || item.pControl->GetId() != id)
            continue;
        if (item.strAddress.empty()) {
            LogPrintf("OnLinkItem: tile %d has no address, nothing opened.\n", id);
            return;
        }
        // The parameters are ASCII: the address goes there and back in
        // UTF-8, so that every character of it reaches the browser as it
        // was configured.
        OpenWebPage(Utf8ToWide(AppendClickParams(WideToUtf8(item.strAddress))));
        return;
    }
}
