#pragma once
#include <windows.h>

#include <vector>

#include "skinui/ButtonCtrlEx.h"

// The owner's side of the controls' mouse protocol: turns the owner window's
// WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP into the mouse operations of
// every control of its click list.  A click reaches the owner as WM_COMMAND
// before Dispatch returns.
class CtrlMouseDispatch
{
public:
    static bool IsMouseMessage(UINT message);

    // Returns what the owner's message handler returns: for a press, nonzero
    // when a control took it (the dialog base then captures the mouse).
    int Dispatch(UINT message, WPARAM wParam, LPARAM lParam, const std::vector<ButtonCtrlEx*>& vecClick);

    int OnLButtonDown(const std::vector<ButtonCtrlEx*>& vecClick, int x, int y);
    int OnLButtonUp(const std::vector<ButtonCtrlEx*>& vecClick, int x, int y);
    // A move with the button held presses what it slides onto; a move with
    // the button up completes nothing, because no control is pressed.
    int OnMouseMove(const std::vector<ButtonCtrlEx*>& vecClick, bool bButtonHeld, int x, int y);

    bool IsButtonDown() const { return m_bButtonDown; }

private:
    bool m_bButtonDown = false;
};
