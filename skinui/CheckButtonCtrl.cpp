#include "skinui/CheckButtonCtrl.h"

CheckButtonCtrl::CheckButtonCtrl(HWND hParent, int nLeft, int nTop, int nRight, int nBottom)
    : ButtonCtrlEx(hParent, nLeft, nTop, nRight, nBottom)
{
}

void CheckButtonCtrl::SetCheck(int nCheck) { m_nCheck = nCheck; }
int CheckButtonCtrl::GetCheck() const { return m_nCheck; }

void CheckButtonCtrl::SetCheckedBitmaps(HBITMAP hNormal, HBITMAP hHover, HBITMAP hPressed, HBITMAP hDisabled)
{
    m_hCheckedBitmaps[E_State_Normal] = hNormal;
    m_hCheckedBitmaps[E_State_Hover] = hHover;
    m_hCheckedBitmaps[E_State_Pressed] = hPressed;
    m_hCheckedBitmaps[E_State_Disabled] = hDisabled;
}

HBITMAP CheckButtonCtrl::PickStateLook()
{
    int nState = m_nState;
    if (!IsValidState(nState))
        return nullptr;
    m_clrCurText = m_clrText[nState];
    return m_nCheck ? m_hCheckedBitmaps[nState] : m_hBitmaps[nState];
}
