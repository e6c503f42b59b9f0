#include "skinui/HyLinkCtrlEx.h"

HyLinkCtrlEx::HyLinkCtrlEx(HWND hParent, int nLeft, int nTop, int nRight, int nBottom)
    : ButtonCtrlEx(hParent, nLeft, nTop, nRight, nBottom)
{
}

void HyLinkCtrlEx::SetHoverFont(HFONT hFont) { m_hHoverFont = hFont; }

int HyLinkCtrlEx::Draw(HDC hdc)
{
    if (!IsVisible())
        return 0;
    int nState = m_nState;
    HBITMAP hBitmap = PickStateLook();
    if (!hdc)
        return 0;
    if (m_nUseBitmap)
        DrawBitmap(hdc, hBitmap);
    std::wstring strText = GetText();
    if (strText.empty())
        return 1;
    bool bHot = nState == E_State_Hover || nState == E_State_Pressed;
    DrawTextInRect(hdc, strText, *m_rect.GetRect(), m_uTextFormat, bHot ? m_hHoverFont : m_hFont);
    return 1;
}
