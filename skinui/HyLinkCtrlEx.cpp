#include "skinui/HyLinkCtrlEx.h"

HyLinkCtrlEx::HyLinkCtrlEx(HWND hParent, int nLeft, int nTop, int nRight, int nBottom)
    : ButtonCtrlEx(hParent, nLeft, nTop, nRight, nBottom)
{
}

void HyLinkCtrlEx::SetHoverFont(HFONT hFont)
{
    m_hHoverFont = hFont;
    RefitFont();
}

void HyLinkCtrlEx::RefitFont()
{
    ButtonCtrlEx::RefitFont();
    std::lock_guard<std::mutex> lock(m_mtxHoverFit);
    m_hDrawHoverFont = m_fittedHoverFonts.Fit(m_hHoverFont, GetText(), TextRoom(), m_uTextFormat);
}

int HyLinkCtrlEx::Draw(HDC hdc)
{
    // Unlike a plain button, a link keeps no last text rectangle.
    const int nState = m_nState;
    if (!DrawStateBitmap(hdc))
        return 0;
    const bool bHot = nState == E_State_Hover || nState == E_State_Pressed;
    DrawCaption(hdc, bHot ? m_hDrawHoverFont.load() : GetDrawFont());
    return 1;
}
