// The page painters of the main window.  None uses the window's painting
// cycle: each takes the window's device context, composes the page in the
// dialog's memory image and copies it to the window in one piece (or four,
// around a child edit box, which would flicker if painted over).

#include "setup/SetupDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "setup/DownloadFailedText.h"
#include "setup/FramePixels.h"
#include "setup/PaintLock.h"
#include "setup/ProductConfig.h"
#include "setup/WindowDc.h"
#include "skinui/ButtonColorCtrlEx.h"
#include "skinui/ButtonCtrlEx.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/HyLinkCtrlEx.h"
#include "skinui/LangText.h"
#include "skinui/StaticCtrl.h"

namespace {

constexpr int kBottomBandHeight = 67;
constexpr COLORREF kBottomBandColor = 0xFDFBF7;
constexpr COLORREF kOptionsAreaColor = 0xFFFEFC;
constexpr COLORREF kReasonRowColor = 0xFCFAFA;
constexpr COLORREF kUninstallWhite = 0xFFFFFF;
constexpr COLORREF kUninstallBandColor = 0xFAF8F7;
constexpr int kUninstallBandWidth = 257;
constexpr UINT kPercentFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kFailureTextFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK;

RECT ClientRect(HWND hWnd)
{
    RECT rc = {};
    GetClientRect(hWnd, &rc);
    return rc;
}

// Draws text transparently in a colour and font, leaving the context's
// font as it was.
template <class DrawFn>
void DrawWithFont(HDC hdc, HFONT font, COLORREF colour, DrawFn draw)
{
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, colour);
    HGDIOBJ oldFont = font ? SelectObject(hdc, font) : nullptr;
    draw();
    if (oldFont)
        SelectObject(hdc, oldFont);
}

void DrawIfPresent(CommonCtrl* ctrl, HDC hdc)
{
    if (ctrl)
        ctrl->Draw(hdc);
}

} // namespace

void SetupDlg::OnPaint()
{
    // A paint reached from inside a change that holds the lock on this
    // thread would show it half made: the next paint shows it whole.
    const PaintLock lock(mtxPaint, dwPaintOwner);
    if (!lock.Owns())
        return;
    CommonDlg::OnPaint();
    switch (eInstall.load()) {
    case E_Install_Welcome: PaintWelcomePage(); break;
    case E_Install_Installing:
        if (pLblStatus)
            pLblStatus->SetVisible(false);
        PaintInstallingPage();
        break;
    case E_Install_Finished: PaintFinishedPage(); break;
    case E_Install_Failed: PaintFailedPage(); break;
    case E_Install_UninstallWelcome: PaintUninstallPage(); break;
    case E_Install_Uninstalling:
    case E_Install_UninstallDone:
    case E_Install_UninstallCancelled:
    case E_Install_UninstallFailed: PaintUninstallProgressPage(); break;
    default: break;
    }
}

// The percentage the installing page shows, from the install progress; a
// product may show it differently.
int SetupDlg::GetDisplayProgress(int progress)
{
    return progress;
}

// The page background kept for the process; white until a page fills it.
BYTE* SetupDlg::BgPixels()
{
    if (!pBgPixels) {
        const size_t bytes = static_cast<size_t>(m_nWidth) * m_nHeight * 4;
        pBgPixels = new (std::nothrow) BYTE[bytes];
        if (pBgPixels)
            std::memset(pBgPixels, 0xFF, bytes);
    }
    return pBgPixels;
}

void SetupDlg::DrawPaintList(HDC hdc)
{
    for (CommonCtrl* ctrl : vecPaintCtrls)
        DrawIfPresent(ctrl, hdc);
}

// Readies the memory image for a page: W x (the larger of H and the client
// height), its top H rows set from pixels (W x H, GetBitmapBits order) when
// given, the rows below left to the painter.  False when the window gives no
// device context or no image can be made.
bool SetupDlg::BeginPage(const WindowDc& window, const BYTE* pixels, HDC& hdc, RECT& client)
{
    if (!window)
        return false;
    client = ClientRect(m_hWnd);
    hdc = paintSurface.Prepare(window.Get(), m_nWidth, std::max<int>(m_nHeight, client.bottom));
    if (!hdc)
        return false;
    if (pixels)
        paintSurface.SetPixels(pixels, static_cast<size_t>(m_nWidth) * m_nHeight * 4);
    return true;
}

// A page-sized picture copied into pBgPixels, which the painters own.
const BYTE* SetupDlg::PageBackground(const BMData& picture)
{
    BYTE* pixels = BgPixels();
    CopyPagePicture({pixels, m_nWidth, m_nHeight}, picture);
    return pixels;
}

void SetupDlg::FillBottomBand(const RECT& client)
{
    paintSurface.Fill({client.left, m_nHeight - kBottomBandHeight, client.right, m_nHeight}, kBottomBandColor);
}

void SetupDlg::PaintWelcomePage()
{
    WindowDc window(m_hWnd);
    HDC hdc = nullptr;
    RECT client = {};
    if (!BeginPage(window, PageBackground(bmWelcomeBg), hdc, client))
        return;
    const bool optionsOpen = pChkCustom && pChkCustom->GetCheck();
    if (optionsOpen)
        paintSurface.Fill({client.left, m_nHeight, client.right, client.bottom}, kOptionsAreaColor);
    FillBottomBand(client);
    DrawPaintList(hdc);
    if (hPathEdit && optionsOpen)
        paintSurface.CopyAround(window.Get(), client.right, client.bottom, rcPathEdit);
    else
        paintSurface.CopyTo(window.Get(), m_nWidth, client.bottom);
}

void SetupDlg::PaintFinishedPage()
{
    WindowDc window(m_hWnd);
    HDC hdc = nullptr;
    RECT client = {};
    if (!BeginPage(window, PageBackground(bmFinishedBg), hdc, client))
        return;
    FillBottomBand(client);
    DrawPaintList(hdc);
    paintSurface.CopyTo(window.Get(), m_nWidth, m_nHeight);
}

void SetupDlg::PaintInstallingPage()
{
    // Until the render thread hands a frame over, the window keeps what it
    // shows.  The frame stays ours until its flag is cleared, so the image
    // is made from it directly.
    const int shown = nShowFrame.load() == 0 ? 0 : 1;
    if (!bFrameReady[shown].load(std::memory_order_acquire) || !pFramePixels[shown])
        return;
    WindowDc window(m_hWnd);
    HDC hdc = nullptr;
    RECT client = {};
    if (!BeginPage(window, pFramePixels[shown], hdc, client))
        return;
    if (nPhase == 1) {
        char text[16];
        std::snprintf(text, sizeof(text), "%d%%", GetDisplayProgress(nProgress) / 10);
        RECT rc = {m_nWidth / 2 - 50, m_nHeight - 80, m_nWidth / 2 + 50, m_nHeight - 20};
        DrawWithFont(hdc, fontBig, 0xFFFFFF, [&] { DrawTextA(hdc, text, -1, &rc, kPercentFormat); });
    }
    DrawPaintList(hdc);
    paintSurface.CopyTo(window.Get(), m_nWidth, m_nHeight);
    nShowFrame = shown == 0 ? 1 : 0;
    bFrameReady[shown].store(0, std::memory_order_release);
}

void SetupDlg::PaintFailedPage()
{
    // The grey picture on white is composed in the painters' own buffer: the
    // render thread's work buffer may still be in use.
    BYTE* pixels = BgPixels();
    const FrameTarget page = {pixels, m_nWidth, m_nHeight};
    FillFrame(page, 0xFFFFFFFF);
    CopyPicture(page, bmProductGrey, ptSprite.x, ptSprite.y);
    WindowDc window(m_hWnd);
    HDC hdc = nullptr;
    RECT client = {};
    if (!BeginPage(window, pixels, hdc, client))
        return;
    FillBottomBand(client);
    const std::wstring message = MakeDownloadFailedText(GetLangText(E_Text_DownloadFailed), GetWebSiteHostW());
    RECT rc = {30, ptSprite.y + 80, m_nWidth - 30, ptSprite.y + 160};
    DrawWithFont(hdc, fontSmall, clrSecondary[3],
                 [&] { DrawTextW(hdc, message.c_str(), -1, &rc, kFailureTextFormat); });
    DrawIfPresent(pBtnInstall, hdc);
    DrawIfPresent(pBtnClose, hdc);
    paintSurface.CopyTo(window.Get(), m_nWidth, m_nHeight);
}

void SetupDlg::PaintUninstallPage()
{
    WindowDc window(m_hWnd);
    HDC hdc = nullptr;
    RECT client = {};
    if (!BeginPage(window, nullptr, hdc, client))
        return;
    const COLORREF page = GetPageBackgroundColor();
    paintSurface.Fill(client, page);
    paintSurface.Fill(rcReasonArea, kUninstallWhite);
    // The last checked reason with a comment box: its box is a child window
    // that the copy must leave alone.
    const RECT* comment = nullptr;
    int row = 0;
    for (const ReasonItem& item : vecReasonItems) {
        if (!item.pCheck)
            continue;
        if (row++ % 2 == 0)
            paintSurface.Fill(item.rcRow, kReasonRowColor);
        item.pCheck->Draw(hdc);
        if (!item.pCheck->GetCheck())
            continue;
        const int flags = item.reason.nFlags;
        if (flags & UninstallReason::HasDetailText)
            DrawIfPresent(item.pDetail, hdc);
        if (flags & UninstallReason::HasButton)
            DrawIfPresent(item.pButton, hdc);
        if (flags & UninstallReason::HasLink)
            DrawIfPresent(item.pLink, hdc);
        if (item.hComment)
            comment = &item.rcComment;
    }
    paintSurface.Fill({client.left, rcReasonArea.bottom, client.right, client.bottom}, page);
    DrawPaintList(hdc);
    if (comment)
        paintSurface.CopyAround(window.Get(), client.right, client.bottom, *comment);
    else
        paintSurface.CopyTo(window.Get(), m_nWidth, client.bottom);
}

void SetupDlg::PaintUninstallProgressPage()
{
    WindowDc window(m_hWnd);
    HDC hdc = nullptr;
    RECT client = {};
    if (!BeginPage(window, nullptr, hdc, client))
        return;
    paintSurface.Fill(client, kUninstallWhite);
    paintSurface.Fill({client.left, client.top, client.left + kUninstallBandWidth, client.bottom}, kUninstallBandColor);
    DrawPaintList(hdc);
    paintSurface.CopyTo(window.Get(), m_nWidth, client.bottom);
}
