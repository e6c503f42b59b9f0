#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "skinui/CommonRect.h"
#include "skinui/FittedFont.h"

// The look of a control; indexes its four text colours and four bitmaps.
enum CtrlState
{
    E_State_Normal = 0,
    E_State_Hover = 1,
    E_State_Pressed = 2,
    E_State_Disabled = 3,
};

// Base of the windowless skinned controls.  A control remembers where it sits
// in its owner's client area and how it looks in each state; the owner paints
// it into its own memory device context and feeds it the mouse.
//
// Controls are drawn from repaint threads while the UI thread and workers
// change them: the text is copied under a lock; state, visibility and the
// enabled flag are atomic; the other fields are single words (or a
// rectangle) that the owner replaces whole, where a stale value costs at
// most one frame.
class CommonCtrl
{
public:
    CommonCtrl(HWND hParent, int nLeft, int nTop, int nRight, int nBottom);
    CommonCtrl(const CommonCtrl&) = delete;
    CommonCtrl& operator=(const CommonCtrl&) = delete;
    virtual ~CommonCtrl();

    virtual int Draw(HDC hdc) = 0;
    virtual void SetId(int nId);
    virtual int GetId() const;
    // The WPARAM of the WM_COMMAND that a click sends; negative: the id.
    virtual void SetCommand(int nCommand);
    virtual int GetCommand() const;
    virtual void SetText(const wchar_t* szText);
    virtual std::wstring GetText() const;
    // The font stays owned by the caller; null draws in the context's font.
    // A text that does not fit the control in it is drawn in the largest
    // smaller copy that fits (see GetDrawFont).
    virtual void SetFont(HFONT hFont);
    // The font the text is drawn in: the caller's, or the smaller copy of
    // it that the control made because the text needs it.
    HFONT GetDrawFont() const { return m_hDrawFont; }
    // Where the text is drawn, in the parent's client coordinates: the whole
    // control unless the control keeps a text rectangle of its own.
    virtual RECT GetTextArea() const;
    virtual void SetCurTextColor(COLORREF clr);
    virtual void SetTextFormat(UINT uFormat);
    UINT GetTextFormat() const { return m_uTextFormat; }
    virtual int FillSolid(HDC hdc, const RECT* prc, COLORREF clr);
    virtual void SetVisible(bool bVisible);
    virtual bool IsVisible() const;
    virtual void SetEnabled(bool bEnabled);
    virtual bool IsEnabled() const;
    virtual HWND GetParent() const;
    virtual CommonRect* GetRect();
    virtual void SetRect(const RECT* prc);
    virtual RECT GetTextRect() const;
    // All four edges count as inside.
    virtual bool HitTest(int x, int y) const;
    virtual void SetUseBitmap(int nUseBitmap);
    virtual int GetUseBitmap() const;
    virtual void SetTextColors(COLORREF clrNormal, COLORREF clrHover, COLORREF clrPressed, COLORREF clrDisabled);
    // The bitmaps stay owned by the caller.
    virtual void SetBitmaps(HBITMAP hNormal, HBITMAP hHover, HBITMAP hPressed, HBITMAP hDisabled);
    // Copies the bitmap's top-left cx x cy pixels to (x, y); 1 when there is
    // nothing to draw, 0 when drawn.
    virtual int DrawBitmapAt(HDC hdc, HBITMAP hBitmap, int x, int y, int cx, int cy);
    // Copies the bitmap over the control's rectangle, cut to its size.
    virtual int DrawBitmap(HDC hdc, HBITMAP hBitmap);

    // Pixels kept free between a text and the side of its area that it
    // does not start from (both sides for a centred text).
    static constexpr int kTextMargin = 4;

protected:
    static bool IsValidState(int nState) { return nState >= E_State_Normal && nState <= E_State_Disabled; }
    // Draws text in the current text colour with a transparent background;
    // with a font, selects it around the drawing and invalidates the area in
    // the parent so that the next paint shows it.
    void DrawTextInRect(HDC hdc, const std::wstring& strText, const RECT& rc, UINT uFormat, HFONT hFont);
    // The same in a colour of the caller's: a draw that picked its colour
    // into a local is not changed by another thread's draw of the control.
    void DrawTextInRect(HDC hdc, const std::wstring& strText, const RECT& rc, UINT uFormat, HFONT hFont,
                        COLORREF clrText);
    void InvalidateInParent(const RECT& rc);
    // Chooses the font to draw in again; called whenever the text, the font,
    // the format or the text area changes.
    virtual void RefitFont();
    // The width a text may take: the text area less its margins.
    int TextRoom() const;
    // Draws a visible control through drawInto: into hdc or, when hdc is
    // null, into the parent window's device context.  0 when hidden or when
    // no context can be had; else what drawInto returns.
    template <class DrawFn>
    int DrawIntoDcOrParent(HDC hdc, DrawFn drawInto)
    {
        if (!IsVisible())
            return 0;
        if (hdc)
            return drawInto(hdc);
        // Without a parent GetDC would hand out the whole screen.
        if (!m_hParent)
            return 0;
        HDC hdcParent = GetDC(m_hParent);
        if (!hdcParent)
            return 0;
        int nResult = drawInto(hdcParent);
        ReleaseDC(m_hParent, hdcParent);
        return nResult;
    }

    std::atomic<int> m_nState{E_State_Normal};
    std::atomic<bool> m_bPressed{false};
    COLORREF m_clrText[4] = {};
    HBITMAP m_hBitmaps[4] = {};
    UINT m_uTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    int m_nCommand = -1;
    int m_nId = -1;
    HWND m_hParent;
    CommonRect m_rect;
    std::atomic<bool> m_bVisible{true};
    std::atomic<bool> m_bEnabled{true};
    int m_nUseBitmap = 0;
    HFONT m_hFont = nullptr;
    COLORREF m_clrCurText = 0;
    RECT m_rcLastText = {};

private:
    mutable std::mutex m_mtxText;
    std::wstring m_strText;
    // Serialises the refits of threads that change the control at once, so
    // that the last change's font is the one kept.
    std::mutex m_mtxFit;
    FittedFont m_fittedFonts;
    std::atomic<HFONT> m_hDrawFont{nullptr};
};
