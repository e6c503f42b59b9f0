#pragma once
#include "skinui/CommonCtrl.h"

// Windowless push button: a bitmap and a text per state, and the mouse logic
// that every clickable control shares.  A click comes back to the parent as
// WM_COMMAND, sent synchronously from OnLButtonUp.
class ButtonCtrlEx : public CommonCtrl
{
public:
    ButtonCtrlEx(HWND hParent, int nLeft, int nTop, int nRight, int nBottom);

    int Draw(HDC hdc) override;
    // Disabling shows the disabled look; enabling keeps it until the pointer
    // next moves over or off the button.
    void SetEnabled(bool bEnabled) override;

    // Each returns 1 when the point is inside an active control, else 0.
    virtual int OnMouseMove(int x, int y);
    virtual int OnLButtonDown(int x, int y);
    virtual int OnLButtonUp(int x, int y);

protected:
    bool IsActive() const { return IsEnabled() && IsVisible(); }
    void SendClick();
    // The bitmap of the current state (null for a state outside 0..3), and the
    // state's text colour made current.
    virtual HBITMAP PickStateLook();
    // The drawing steps every state-drawn button shares.  DrawStateBitmap
    // picks the state's look of a visible control and, with a DC, paints the
    // state's bitmap when bitmaps are in use; false when drawing stops there
    // (hidden, or no DC).  DrawCaption draws the text, if any, over the whole
    // control in hFont; true when there was text to draw.
    bool DrawStateBitmap(HDC hdc);
    bool DrawCaption(HDC hdc, HFONT hFont);
};
