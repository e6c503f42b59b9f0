#include "skinui/ProcessCtrl.h"

ProcessCtrl::ProcessCtrl(HWND hParent, int nLeft, int nTop, int nRight, int nBottom)
    : CommonCtrl(hParent, nLeft, nTop, nRight, nBottom)
{
}

void ProcessCtrl::SetRange(int nMin, int nMax)
{
    m_nMin = nMin;
    m_nMax = nMax;
}

void ProcessCtrl::SetPos(int nPos)
{
    m_nPos = nPos;
    Draw(nullptr);
}

void ProcessCtrl::SetBorder(int nWidth, COLORREF clr)
{
    m_nBorderWidth = nWidth;
    m_clrBorder = clr;
}

void ProcessCtrl::SetColors(COLORREF clrDone, COLORREF clrRemaining)
{
    m_clrDone = clrDone;
    m_clrRemaining = clrRemaining;
}

int ProcessCtrl::DoneWidth(int nInnerWidth) const
{
    const int nMin = m_nMin, nMax = m_nMax;
    if (nMax <= nMin)
        return 0;
    int nDone = static_cast<int>(static_cast<double>(m_nPos - nMin) * nInnerWidth / (nMax - nMin));
    // A position outside the range must not paint beyond the bar.
    if (nDone < 0)
        nDone = 0;
    if (nDone > nInnerWidth)
        nDone = nInnerWidth;
    return nDone;
}

int ProcessCtrl::Draw(HDC hdc)
{
    return DrawIntoDcOrParent(hdc, [this](HDC hdcTarget) { return DrawInto(hdcTarget); });
}

int ProcessCtrl::DrawInto(HDC hdc)
{
    if (m_nBorderWidth > 0)
        FillSolid(hdc, m_rect.GetRect(), m_clrBorder);
    CommonRect inner(m_rect);
    inner.Deflate(m_nBorderWidth);
    const RECT* prc = inner.GetRect();
    const int nDone = DoneWidth(inner.Width());
    if (m_nUseBitmap) {
        DrawBitmapAt(hdc, m_hBitmaps[E_State_Normal], prc->left, prc->top, inner.Width(), inner.Height());
        DrawBitmapAt(hdc, m_hBitmaps[E_State_Hover], prc->left, prc->top, nDone, inner.Height());
    } else {
        RECT rcDone = {prc->left, prc->top, prc->left + nDone, prc->bottom};
        RECT rcRest = {prc->left + nDone, prc->top, prc->right, prc->bottom};
        FillSolid(hdc, &rcDone, m_clrDone);
        FillSolid(hdc, &rcRest, m_clrRemaining);
    }
    return 1;
}
