#include "skinui/CtrlMouseDispatch.h"

bool CtrlMouseDispatch::IsMouseMessage(UINT message)
{
    return message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP;
}

int CtrlMouseDispatch::Dispatch(UINT message, WPARAM wParam, LPARAM lParam,
                                const std::vector<ButtonCtrlEx*>& vecClick)
{
    const int x = LOWORD(lParam);
    const int y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_LBUTTONDOWN:
        return OnLButtonDown(vecClick, x, y);
    case WM_LBUTTONUP:
        return OnLButtonUp(vecClick, x, y);
    case WM_MOUSEMOVE:
        return OnMouseMove(vecClick, (wParam & MK_LBUTTON) != 0, x, y);
    default:
        return 0;
    }
}

// The lists are walked as copies: a click's command handler may change the
// owner's lists while the walk is in progress.
int CtrlMouseDispatch::OnLButtonDown(const std::vector<ButtonCtrlEx*>& vecClick, int x, int y)
{
    m_bButtonDown = true;
    int nSum = 0;
    for (ButtonCtrlEx* pCtrl : std::vector<ButtonCtrlEx*>(vecClick))
        nSum += pCtrl->OnLButtonDown(x, y);
    return nSum;
}

int CtrlMouseDispatch::OnLButtonUp(const std::vector<ButtonCtrlEx*>& vecClick, int x, int y)
{
    m_bButtonDown = false;
    int nSum = 0;
    for (ButtonCtrlEx* pCtrl : std::vector<ButtonCtrlEx*>(vecClick))
        nSum += pCtrl->OnLButtonUp(x, y);
    return nSum;
}

int CtrlMouseDispatch::OnMouseMove(const std::vector<ButtonCtrlEx*>& vecClick, bool bButtonHeld, int x, int y)
{
    const std::vector<ButtonCtrlEx*> vecCopy(vecClick);
    for (ButtonCtrlEx* pCtrl : vecCopy) {
        if (bButtonHeld || m_bButtonDown)
            pCtrl->OnLButtonDown(x, y);
        else
            pCtrl->OnLButtonUp(x, y);
    }
    for (ButtonCtrlEx* pCtrl : vecCopy)
        pCtrl->OnMouseMove(x, y);
    return 0;
}
