#pragma once
#include "skinui/CheckButtonCtrl.h"

// Check box whose image and text sit in rectangles of their own, each given
// as (x, y, width, height) with x and y offsets from the control's top-left
// corner; the whole control rectangle stays clickable.
class CheckButtonCtrlEx : public CheckButtonCtrl
{
public:
    CheckButtonCtrlEx(HWND hParent, int nLeft, int nTop, int nRight, int nBottom);

    int Draw(HDC hdc) override;

    virtual void SetImageRect(int x, int y, int nWidth, int nHeight);
    virtual void SetTextRect(int x, int y, int nWidth, int nHeight);
    RECT GetTextArea() const override;

private:
    RECT m_rcImage = {};
    RECT m_rcText = {};
};
