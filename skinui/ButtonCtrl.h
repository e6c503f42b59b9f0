#pragma once
#include "skinui/CommonCtrl.h"

// Owner-draw helper for a real Win32 button of a dialog template: attached to
// the button window, it paints the button from WM_DRAWITEM with a border and
// a fill that depends on whether the button is pushed.  Derived classes
// supply Draw.
class ButtonCtrl : public CommonCtrl
{
public:
    ButtonCtrl();

    void SetText(const wchar_t* szText) override;
    std::wstring GetText() const override;
    void SetVisible(bool bVisible) override;
    bool IsVisible() const override;

    // Attaches to the dialog's item with this id.
    virtual bool AttachItem(HWND hDialog, int nId);
    // The button window becomes the parent and its client area the rectangle.
    virtual bool Attach(HWND hButton);
    // Paints the item when it is this button's (or the button has no id);
    // returns 1 when painted.
    virtual int DrawItem(const DRAWITEMSTRUCT* pItem);
    virtual void SetBorder(int nWidth, COLORREF clr);
    virtual void SetFillColors(COLORREF clrPressed, COLORREF clrNormal);

private:
    int m_nBorderWidth = 0;
    COLORREF m_clrBorder = 0;
    COLORREF m_clrPressedFill = 0;
    COLORREF m_clrNormalFill = 0;
};
