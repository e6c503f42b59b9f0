#include "skinui/CheckButtonCtrlEx.h"

CheckButtonCtrlEx::CheckButtonCtrlEx(HWND hParent, int nLeft, int nTop, int nRight, int nBottom)
    : CheckButtonCtrl(hParent, nLeft, nTop, nRight, nBottom)
{
}

void CheckButtonCtrlEx::SetImageRect(int x, int y, int nWidth, int nHeight)
{
    m_rcImage = {x, y, nWidth, nHeight};
}

void CheckButtonCtrlEx::SetTextRect(int x, int y, int nWidth, int nHeight)
{
    m_rcText = {x, y, nWidth, nHeight};
    RefitFont();
}

RECT CheckButtonCtrlEx::GetTextArea() const
{
    const RECT* prc = m_rect.GetRect();
    return {prc->left + m_rcText.left, prc->top + m_rcText.top, prc->left + m_rcText.left + m_rcText.right,
            prc->top + m_rcText.top + m_rcText.bottom};
}

int CheckButtonCtrlEx::Draw(HDC hdc)
{
    if (!IsVisible())
        return 0;
    HBITMAP hBitmap = PickStateLook();
    if (!hdc)
        return 0;
    const int L = m_rect.GetRect()->left;
    const int T = m_rect.GetRect()->top;
    if (m_nUseBitmap)
        DrawBitmapAt(hdc, hBitmap, L + m_rcImage.left, T + m_rcImage.top, m_rcImage.right, m_rcImage.bottom);
    std::wstring strText = GetText();
    if (strText.empty())
        return 1;

    RECT rc = {L + m_rcText.left, T + m_rcText.top, L + m_rcText.left + m_rcText.right,
               T + m_rcText.top + m_rcText.bottom};
    // Measured in the context's font of the moment, before the control's own
    // font is selected.
    RECT rcMeasured = rc;
    DrawTextW(hdc, strText.c_str(), -1, &rcMeasured, m_uTextFormat | DT_CALCRECT);
    m_rcLastText = rcMeasured;
    DrawTextInRect(hdc, strText, rc, m_uTextFormat, GetDrawFont());
    return 1;
}
