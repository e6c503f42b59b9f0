#pragma once
#include "skinui/ButtonCtrlEx.h"

// Flat button painted with colours per state: a border fill and, inside the
// border width, a background fill.  A colour of 0 leaves its area unfilled.
class ButtonColorCtrlEx : public ButtonCtrlEx
{
public:
    ButtonColorCtrlEx(HWND hParent, int nLeft, int nTop, int nRight, int nBottom);

    int Draw(HDC hdc) override;

    virtual void SetBorderColors(COLORREF clrNormal, COLORREF clrHover, COLORREF clrPressed, COLORREF clrDisabled);
    virtual void SetBorderWidth(int nWidth);
    virtual void SetBkColors(COLORREF clrNormal, COLORREF clrHover, COLORREF clrPressed, COLORREF clrDisabled);
    RECT GetTextArea() const override;

protected:
    // Fills border and background for the current state and makes its text
    // colour current, handing it out in clrText too (a draw uses that copy:
    // the field may be changed by a draw on another thread meanwhile);
    // false when nothing may be drawn.
    bool DrawColorFrame(HDC hdc, COLORREF& clrText);

    COLORREF m_clrBk[4] = {};
    COLORREF m_clrBorder[4] = {};
    int m_nBorderWidth = 0;
};
