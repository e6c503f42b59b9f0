#include "skinui/ButtonCtrlEx.h"

ButtonCtrlEx::ButtonCtrlEx(HWND hParent, int nLeft, int nTop, int nRight, int nBottom)
    : CommonCtrl(hParent, nLeft, nTop, nRight, nBottom)
{
    m_nState = E_State_Normal;
    m_bPressed = false;
    m_nUseBitmap = 0;
    SetTextColors(0x333333, 0x666666, 0x111111, 0x999999);
    SetBitmaps(nullptr, nullptr, nullptr, nullptr);
}

void ButtonCtrlEx::SetEnabled(bool bEnabled)
{
    m_bEnabled = bEnabled;
    if (!bEnabled)
        m_nState = E_State_Disabled;
}

int ButtonCtrlEx::OnMouseMove(int x, int y)
{
    if (!IsActive())
        return 0;
    if (HitTest(x, y)) {
        m_nState = m_bPressed ? E_State_Pressed : E_State_Hover;
        return 1;
    }
    m_nState = E_State_Normal;
    m_bPressed = false;
    return 0;
}

int ButtonCtrlEx::OnLButtonDown(int x, int y)
{
    if (!IsActive())
        return 0;
    if (HitTest(x, y)) {
        m_bPressed = true;
        m_nState = E_State_Pressed;
        return 1;
    }
    m_nState = E_State_Normal;
    m_bPressed = false;
    return 0;
}

int ButtonCtrlEx::OnLButtonUp(int x, int y)
{
    if (!IsActive() || !m_bPressed)
        return 0;
    m_bPressed = false;
    if (!HitTest(x, y)) {
        m_nState = E_State_Normal;
        return 0;
    }
    m_nState = E_State_Hover;
    SendClick();
    return 1;
}

void ButtonCtrlEx::SendClick()
{
    if (m_nCommand >= 0)
        SendMessageW(m_hParent, WM_COMMAND, static_cast<WPARAM>(m_nCommand), static_cast<LPARAM>(m_nId));
    else
        SendMessageW(m_hParent, WM_COMMAND, static_cast<WPARAM>(m_nId), 0);
}

HBITMAP ButtonCtrlEx::PickStateLook()
{
    int nState = m_nState;
    if (!IsValidState(nState))
        return nullptr;
    m_clrCurText = m_clrText[nState];
    return m_hBitmaps[nState];
}

bool ButtonCtrlEx::DrawStateBitmap(HDC hdc)
{
    if (!IsVisible())
        return false;
    HBITMAP hBitmap = PickStateLook();
    if (!hdc)
        return false;
    if (m_nUseBitmap)
        DrawBitmap(hdc, hBitmap);
    return true;
}

bool ButtonCtrlEx::DrawCaption(HDC hdc, HFONT hFont)
{
    std::wstring strText = GetText();
    if (strText.empty())
        return false;
    DrawTextInRect(hdc, strText, *m_rect.GetRect(), m_uTextFormat, hFont);
    return true;
}

int ButtonCtrlEx::Draw(HDC hdc)
{
    if (!DrawStateBitmap(hdc))
        return 0;
    if (DrawCaption(hdc, GetDrawFont()))
        m_rcLastText = *m_rect.GetRect();
    return 1;
}
