#include "skinui/ButtonColorCtrlEx.h"

ButtonColorCtrlEx::ButtonColorCtrlEx(HWND hParent, int nLeft, int nTop, int nRight, int nBottom)
    : ButtonCtrlEx(hParent, nLeft, nTop, nRight, nBottom)
{
}

void ButtonColorCtrlEx::SetBorderColors(COLORREF clrNormal, COLORREF clrHover, COLORREF clrPressed, COLORREF clrDisabled)
{
    m_clrBorder[E_State_Normal] = clrNormal;
    m_clrBorder[E_State_Hover] = clrHover;
    m_clrBorder[E_State_Pressed] = clrPressed;
    m_clrBorder[E_State_Disabled] = clrDisabled;
}

void ButtonColorCtrlEx::SetBorderWidth(int nWidth)
{
    m_nBorderWidth = nWidth;
    RefitFont();
}

RECT ButtonColorCtrlEx::GetTextArea() const
{
    // The text is drawn over the whole button, but it is read against the
    // background inside the border.
    const RECT* prc = m_rect.GetRect();
    return {prc->left + m_nBorderWidth, prc->top + m_nBorderWidth, prc->right - m_nBorderWidth,
            prc->bottom - m_nBorderWidth};
}

void ButtonColorCtrlEx::SetBkColors(COLORREF clrNormal, COLORREF clrHover, COLORREF clrPressed, COLORREF clrDisabled)
{
    m_clrBk[E_State_Normal] = clrNormal;
    m_clrBk[E_State_Hover] = clrHover;
    m_clrBk[E_State_Pressed] = clrPressed;
    m_clrBk[E_State_Disabled] = clrDisabled;
}

bool ButtonColorCtrlEx::DrawColorFrame(HDC hdc, COLORREF& clrText)
{
    if (!IsVisible())
        return false;
    COLORREF clrBk = 0, clrBorder = 0;
    clrText = m_clrCurText;
    const int nState = m_nState;
    if (IsValidState(nState)) {
        clrBk = m_clrBk[nState];
        clrBorder = m_clrBorder[nState];
        clrText = m_clrText[nState];
        m_clrCurText = clrText;
    }
    if (!hdc)
        return false;
    const RECT* prc = m_rect.GetRect();
    if (clrBorder)
        FillSolid(hdc, prc, clrBorder);
    if (clrBk) {
        RECT rcInner = {prc->left + m_nBorderWidth, prc->top + m_nBorderWidth,
                        prc->right - m_nBorderWidth, prc->bottom - m_nBorderWidth};
        FillSolid(hdc, &rcInner, clrBk);
    }
    return true;
}

int ButtonColorCtrlEx::Draw(HDC hdc)
{
    COLORREF clrText = 0;
    if (!DrawColorFrame(hdc, clrText))
        return 0;
    std::wstring strText = GetText();
    if (strText.empty())
        return 1;
    DrawTextInRect(hdc, strText, *m_rect.GetRect(), m_uTextFormat, GetDrawFont(), clrText);
    return 1;
}
