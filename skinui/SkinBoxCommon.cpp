#include "skinui/SkinBoxCommon.h"

#include <cwchar>

#include "skinui/SkinBitmap.h"
#include "skinui/SkinMessageBox.h"

namespace {

const COLORREF kBoxTextColor = 0x373737;
const COLORREF kWhite = 0xFFFFFF;

} // namespace

BoxBitmaps::~BoxBitmaps()
{
    for (HBITMAP hBitmap : m_vecBitmaps)
        DeleteObject(hBitmap);
}

HBITMAP BoxBitmaps::Load(UINT uId)
{
    HBITMAP hBitmap = LoadSkinBitmap(uId);
    if (hBitmap)
        m_vecBitmaps.push_back(hBitmap);
    return hBitmap;
}

HFONT CreateBoxFont(HWND hwnd, int nPixels, int nWeight, const wchar_t* szFace)
{
    LOGFONTW lf = {};
    HDC hdc = GetDC(hwnd);
    lf.lfHeight = -MulDiv(nPixels, hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96, 96);
    if (hdc)
        ReleaseDC(hwnd, hdc);
    lf.lfWeight = nWeight;
    wcsncpy(lf.lfFaceName, szFace, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

std::unique_ptr<StaticCtrl> CreateBoxTitle(HWND hwnd, int nBoxWidth, HFONT hFont, const wchar_t* szTitle)
{
    auto pTitle = std::make_unique<StaticCtrl>(hwnd, 10, 5, nBoxWidth - 100, 30);
    pTitle->SetFont(hFont);
    pTitle->SetCurTextColor(kWhite);
    pTitle->SetTextFormat(DT_VCENTER | DT_SINGLELINE);
    pTitle->SetText(szTitle);
    return pTitle;
}

std::unique_ptr<ButtonCtrlEx> CreateBoxCloseButton(HWND hwnd, int nBoxWidth, HFONT hFont, BoxBitmaps& bitmaps)
{
    auto pClose = std::make_unique<ButtonCtrlEx>(hwnd, nBoxWidth - 19, 0, nBoxWidth - 2, 21);
    pClose->SetBitmaps(bitmaps.Load(179), bitmaps.Load(178), bitmaps.Load(180), nullptr);
    StyleBoxButton(*pClose, IDC_CLOSE, hFont, nullptr);
    return pClose;
}

std::unique_ptr<StaticCtrl> CreateBoxMessage(HWND hwnd, const RECT& rc, HFONT hFont, const wchar_t* szText)
{
    auto pMessage = std::make_unique<StaticCtrl>(hwnd, rc.left, rc.top, rc.right, rc.bottom);
    pMessage->SetUseBitmap(0);
    pMessage->SetFont(hFont);
    pMessage->SetCurTextColor(kBoxTextColor);
    pMessage->SetTextFormat(DT_WORDBREAK | DT_EDITCONTROL);
    pMessage->SetText(szText);
    return pMessage;
}

void StyleBoxButton(ButtonCtrlEx& button, int nId, HFONT hFont, const wchar_t* szText)
{
    button.SetId(nId);
    button.SetUseBitmap(1);
    button.SetTextColors(kWhite, kWhite, kWhite, kWhite);
    button.SetFont(hFont);
    if (szText)
        button.SetText(szText);
}

int HandleBoxMessage(UINT message, WPARAM wParam, LPARAM lParam, BoxRepaintThread& repaint, CtrlMouseDispatch& mouse,
                     const std::vector<ButtonCtrlEx*>& vecClick)
{
    switch (message) {
    case WM_DESTROY:
        repaint.Stop();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return mouse.Dispatch(message, wParam, lParam, vecClick);
    default:
        return 0;
    }
}
