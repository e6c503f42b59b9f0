#include "skinui/CommonCtrl.h"

CommonCtrl::CommonCtrl(HWND hParent, int nLeft, int nTop, int nRight, int nBottom)
    : m_hParent(hParent), m_rect(nLeft, nTop, nRight, nBottom)
{
}

CommonCtrl::~CommonCtrl() = default;

void CommonCtrl::SetId(int nId) { m_nId = nId; }
int CommonCtrl::GetId() const { return m_nId; }
void CommonCtrl::SetCommand(int nCommand) { m_nCommand = nCommand; }
int CommonCtrl::GetCommand() const { return m_nCommand; }

void CommonCtrl::SetText(const wchar_t* szText)
{
    std::wstring strNew = szText ? szText : L"";
    {
        std::lock_guard<std::mutex> lock(m_mtxText);
        m_strText.swap(strNew);
    }
    RefitFont();
}

std::wstring CommonCtrl::GetText() const
{
    std::lock_guard<std::mutex> lock(m_mtxText);
    return m_strText;
}

void CommonCtrl::SetFont(HFONT hFont)
{
    m_hFont = hFont;
    RefitFont();
}

void CommonCtrl::SetCurTextColor(COLORREF clr) { m_clrCurText = clr; }

void CommonCtrl::SetTextFormat(UINT uFormat)
{
    m_uTextFormat = uFormat;
    RefitFont();
}

RECT CommonCtrl::GetTextArea() const { return *m_rect.GetRect(); }

int CommonCtrl::TextRoom() const
{
    // A centred text keeps the margin on both sides; a text set against one
    // side of its area starts (or ends) there by design.
    const RECT rc = GetTextArea();
    const int nMargins = (m_uTextFormat & DT_CENTER) ? 2 : 1;
    return rc.right - rc.left - nMargins * kTextMargin;
}

void CommonCtrl::RefitFont()
{
    std::lock_guard<std::mutex> lock(m_mtxFit);
    m_hDrawFont = m_fittedFonts.Fit(m_hFont, GetText(), TextRoom(), m_uTextFormat);
}

int CommonCtrl::FillSolid(HDC hdc, const RECT* prc, COLORREF clr)
{
    HBRUSH hBrush = CreateSolidBrush(clr);
    FillRect(hdc, prc, hBrush);
    return DeleteObject(hBrush);
}

void CommonCtrl::SetVisible(bool bVisible) { m_bVisible = bVisible; }
bool CommonCtrl::IsVisible() const { return m_bVisible; }
void CommonCtrl::SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
bool CommonCtrl::IsEnabled() const { return m_bEnabled; }
HWND CommonCtrl::GetParent() const { return m_hParent; }
CommonRect* CommonCtrl::GetRect() { return &m_rect; }

void CommonCtrl::SetRect(const RECT* prc)
{
    // Owner-drawn buttons hand their rectangle over on every draw: only a
    // new width asks for another font.
    const int nWidthBefore = m_rect.Width();
    m_rect.Set(prc->left, prc->top, prc->right, prc->bottom);
    if (m_rect.Width() != nWidthBefore)
        RefitFont();
}

RECT CommonCtrl::GetTextRect() const { return m_rcLastText; }

bool CommonCtrl::HitTest(int x, int y) const
{
    const RECT* prc = m_rect.GetRect();
    return x >= prc->left && x <= prc->right && y >= prc->top && y <= prc->bottom;
}

void CommonCtrl::SetUseBitmap(int nUseBitmap) { m_nUseBitmap = nUseBitmap; }
int CommonCtrl::GetUseBitmap() const { return m_nUseBitmap; }

void CommonCtrl::SetTextColors(COLORREF clrNormal, COLORREF clrHover, COLORREF clrPressed, COLORREF clrDisabled)
{
    m_clrText[E_State_Normal] = clrNormal;
    m_clrText[E_State_Hover] = clrHover;
    m_clrText[E_State_Pressed] = clrPressed;
    m_clrText[E_State_Disabled] = clrDisabled;
}

void CommonCtrl::SetBitmaps(HBITMAP hNormal, HBITMAP hHover, HBITMAP hPressed, HBITMAP hDisabled)
{
    m_hBitmaps[E_State_Normal] = hNormal;
    m_hBitmaps[E_State_Hover] = hHover;
    m_hBitmaps[E_State_Pressed] = hPressed;
    m_hBitmaps[E_State_Disabled] = hDisabled;
}

namespace {

// BitBlt from the top-left corner of a bitmap through a memory DC made like
// hdcLike (null: like the screen).
void BlitBitmap(HDC hdc, HDC hdcLike, HBITMAP hBitmap, int x, int y, int cx, int cy)
{
    HDC hdcMem = CreateCompatibleDC(hdcLike);
    if (!hdcMem)
        return;
    HGDIOBJ hOld = SelectObject(hdcMem, hBitmap);
    BitBlt(hdc, x, y, cx, cy, hdcMem, 0, 0, SRCCOPY);
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
}

} // namespace

int CommonCtrl::DrawBitmapAt(HDC hdc, HBITMAP hBitmap, int x, int y, int cx, int cy)
{
    if (!hdc || !hBitmap)
        return 1;
    BlitBitmap(hdc, nullptr, hBitmap, x, y, cx, cy);
    return 0;
}

int CommonCtrl::DrawBitmap(HDC hdc, HBITMAP hBitmap)
{
    if (!hdc || !hBitmap)
        return 1;
    const RECT* prc = m_rect.GetRect();
    BlitBitmap(hdc, hdc, hBitmap, prc->left, prc->top, m_rect.Width(), m_rect.Height());
    return 0;
}

void CommonCtrl::InvalidateInParent(const RECT& rc)
{
    // A null parent would invalidate every window of the desktop.
    if (m_hParent)
        InvalidateRect(m_hParent, &rc, FALSE);
}

void CommonCtrl::DrawTextInRect(HDC hdc, const std::wstring& strText, const RECT& rc, UINT uFormat, HFONT hFont)
{
    DrawTextInRect(hdc, strText, rc, uFormat, hFont, m_clrCurText);
}

void CommonCtrl::DrawTextInRect(HDC hdc, const std::wstring& strText, const RECT& rc, UINT uFormat, HFONT hFont,
                                COLORREF clrText)
{
    RECT rcText = rc;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, clrText);
    if (hFont) {
        HGDIOBJ hOld = SelectObject(hdc, hFont);
        DrawTextW(hdc, strText.c_str(), -1, &rcText, uFormat);
        SelectObject(hdc, hOld);
        InvalidateInParent(rc);
    } else {
        DrawTextW(hdc, strText.c_str(), -1, &rcText, uFormat);
    }
}
