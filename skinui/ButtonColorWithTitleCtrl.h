#pragma once
#include "skinui/ButtonColorCtrlEx.h"

// Colour button with an icon and a title line above its text (the large
// choice buttons).  Title and text rectangles are (left, top, right, bottom)
// offsets from the control's top-left corner; the icon rectangle is (x, y,
// width, height) with x and y offsets from the same corner.
class ButtonColorWithTitleCtrl : public ButtonColorCtrlEx
{
public:
    ButtonColorWithTitleCtrl(HWND hParent, int nLeft, int nTop, int nRight, int nBottom);

    int Draw(HDC hdc) override;

    // The icon and the title font stay owned by the caller.
    virtual void SetIcon(HBITMAP hIcon);
    virtual void SetTitle(const wchar_t* szTitle);
    virtual void SetTitleFont(HFONT hFont);
    virtual void SetTitleColor(COLORREF clr);
    virtual void SetTitleRect(int nLeft, int nTop, int nRight, int nBottom);
    virtual void SetTextRect(int nLeft, int nTop, int nRight, int nBottom);
    RECT GetTextArea() const override;
    virtual void SetIconRect(int x, int y, int nWidth, int nHeight);

private:
    std::wstring GetTitle() const;

    mutable std::mutex m_mtxTitle;
    std::wstring m_strTitle;
    HFONT m_hTitleFont = nullptr;
    COLORREF m_clrTitle = 0;
    HBITMAP m_hIcon = nullptr;
    RECT m_rcTitle = {};
    RECT m_rcText = {};
    RECT m_rcIcon = {};
};
