#include "skinui/ButtonCtrl.h"

ButtonCtrl::ButtonCtrl() : CommonCtrl(nullptr, 0, 0, 0, 0)
{
}

void ButtonCtrl::SetText(const wchar_t* szText)
{
    CommonCtrl::SetText(szText);
    if (m_hParent)
        SetWindowTextW(m_hParent, szText ? szText : L"");
}

std::wstring ButtonCtrl::GetText() const
{
    return CommonCtrl::GetText();
}

void ButtonCtrl::SetVisible(bool bVisible)
{
    if (m_hParent)
        ShowWindow(m_hParent, bVisible ? SW_SHOW : SW_HIDE);
    CommonCtrl::SetVisible(bVisible);
}

bool ButtonCtrl::IsVisible() const
{
    return CommonCtrl::IsVisible();
}

bool ButtonCtrl::AttachItem(HWND hDialog, int nId)
{
    HWND hButton = GetDlgItem(hDialog, nId);
    m_nId = nId;
    return Attach(hButton);
}

bool ButtonCtrl::Attach(HWND hButton)
{
    m_hParent = hButton;
    RECT rc = {};
    if (hButton)
        GetClientRect(hButton, &rc);
    SetRect(&rc);
    return hButton != nullptr;
}

void ButtonCtrl::SetBorder(int nWidth, COLORREF clr)
{
    m_nBorderWidth = nWidth;
    m_clrBorder = clr;
}

void ButtonCtrl::SetFillColors(COLORREF clrPressed, COLORREF clrNormal)
{
    m_clrPressedFill = clrPressed;
    m_clrNormalFill = clrNormal;
}

int ButtonCtrl::DrawItem(const DRAWITEMSTRUCT* pItem)
{
    if (!pItem || (m_nId >= 0 && static_cast<UINT>(m_nId) != pItem->CtlID) || !IsVisible())
        return 0;
    HDC hdc = pItem->hDC;
    SetRect(&pItem->rcItem);
    SetBkMode(hdc, TRANSPARENT);
    if (m_nBorderWidth > 0)
        FillSolid(hdc, m_rect.GetSizeRect(), m_clrBorder);
    const RECT* prc = m_rect.GetRect();
    RECT rcFill = {prc->left + m_nBorderWidth, prc->top + m_nBorderWidth,
                   prc->right - m_nBorderWidth, prc->bottom - m_nBorderWidth};
    FillSolid(hdc, &rcFill, (pItem->itemState & ODS_SELECTED) ? m_clrPressedFill : m_clrNormalFill);
    SetTextColor(hdc, m_clrCurText);
    const HFONT hFont = GetDrawFont();
    HGDIOBJ hOld = hFont ? SelectObject(hdc, hFont) : nullptr;
    RECT rcText = pItem->rcItem;
    std::wstring strText = GetText();
    DrawTextW(hdc, strText.c_str(), -1, &rcText, m_uTextFormat);
    if (hOld)
        SelectObject(hdc, hOld);
    return 1;
}
