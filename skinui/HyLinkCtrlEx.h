#pragma once
#include "skinui/ButtonCtrlEx.h"

// Text link: while hovered or pressed it draws in its hover font (usually the
// underlined variant of its font).
class HyLinkCtrlEx : public ButtonCtrlEx
{
public:
    HyLinkCtrlEx(HWND hParent, int nLeft, int nTop, int nRight, int nBottom);

    int Draw(HDC hdc) override;
    // The font stays owned by the caller.
    virtual void SetHoverFont(HFONT hFont);

protected:
    // The hover font is fitted to the text as the normal one is.
    void RefitFont() override;

private:
    HFONT m_hHoverFont = nullptr;
    std::mutex m_mtxHoverFit;
    FittedFont m_fittedHoverFonts;
    std::atomic<HFONT> m_hDrawHoverFont{nullptr};
};
