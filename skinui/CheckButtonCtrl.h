#pragma once
#include "skinui/ButtonCtrlEx.h"

// Check box: a button with a second set of bitmaps shown while checked.  It
// does not toggle itself: a click sends WM_COMMAND and the owner's command
// handler calls SetCheck.
class CheckButtonCtrl : public ButtonCtrlEx
{
public:
    CheckButtonCtrl(HWND hParent, int nLeft, int nTop, int nRight, int nBottom);

    virtual void SetCheck(int nCheck);
    virtual int GetCheck() const;
    // The bitmaps stay owned by the caller.
    virtual void SetCheckedBitmaps(HBITMAP hNormal, HBITMAP hHover, HBITMAP hPressed, HBITMAP hDisabled);

protected:
    HBITMAP PickStateLook() override;

    HBITMAP m_hCheckedBitmaps[4] = {};
    std::atomic<int> m_nCheck{0};
};
