#pragma once
#include "skinui/CommonCtrl.h"

// Progress bar.  With use-bitmap set, bitmap 0 (normal) is the empty track
// and bitmap 1 (hover) the filled part; otherwise two colour fills.
class ProcessCtrl : public CommonCtrl
{
public:
    ProcessCtrl(HWND hParent, int nLeft, int nTop, int nRight, int nBottom);

    // A null hdc draws straight onto the parent window.
    int Draw(HDC hdc) override;

    virtual void SetRange(int nMin, int nMax);
    // Stores the position and draws at once onto the parent window, so that
    // the bar moves between the owner's repaints.
    virtual void SetPos(int nPos);
    virtual void SetBorder(int nWidth, COLORREF clr);
    virtual void SetColors(COLORREF clrDone, COLORREF clrRemaining);

    // Width in pixels of the filled part for an inner width.
    int DoneWidth(int nInnerWidth) const;

private:
    int DrawInto(HDC hdc);

    std::atomic<int> m_nMin{0};
    std::atomic<int> m_nMax{100};
    std::atomic<int> m_nPos{0};
    int m_nBorderWidth = 0;
    COLORREF m_clrBorder = 0;
    COLORREF m_clrDone = 0;
    COLORREF m_clrRemaining = 0;
};
