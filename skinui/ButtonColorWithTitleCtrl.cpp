#include "skinui/ButtonColorWithTitleCtrl.h"

ButtonColorWithTitleCtrl::ButtonColorWithTitleCtrl(HWND hParent, int nLeft, int nTop, int nRight, int nBottom)
    : ButtonColorCtrlEx(hParent, nLeft, nTop, nRight, nBottom)
{
}

void ButtonColorWithTitleCtrl::SetIcon(HBITMAP hIcon) { m_hIcon = hIcon; }

void ButtonColorWithTitleCtrl::SetTitle(const wchar_t* szTitle)
{
    std::wstring strNew = szTitle ? szTitle : L"";
    std::lock_guard<std::mutex> lock(m_mtxTitle);
    m_strTitle.swap(strNew);
}

std::wstring ButtonColorWithTitleCtrl::GetTitle() const
{
    std::lock_guard<std::mutex> lock(m_mtxTitle);
    return m_strTitle;
}

void ButtonColorWithTitleCtrl::SetTitleFont(HFONT hFont) { m_hTitleFont = hFont; }
void ButtonColorWithTitleCtrl::SetTitleColor(COLORREF clr) { m_clrTitle = clr; }

void ButtonColorWithTitleCtrl::SetTitleRect(int nLeft, int nTop, int nRight, int nBottom)
{
    m_rcTitle = {nLeft, nTop, nRight, nBottom};
}

void ButtonColorWithTitleCtrl::SetTextRect(int nLeft, int nTop, int nRight, int nBottom)
{
    m_rcText = {nLeft, nTop, nRight, nBottom};
    RefitFont();
}

RECT ButtonColorWithTitleCtrl::GetTextArea() const
{
    const RECT* prc = m_rect.GetRect();
    return {prc->left + m_rcText.left, prc->top + m_rcText.top, prc->left + m_rcText.right,
            prc->top + m_rcText.bottom};
}

void ButtonColorWithTitleCtrl::SetIconRect(int x, int y, int nWidth, int nHeight)
{
    m_rcIcon = {x, y, nWidth, nHeight};
}

// The colours, fonts and format are read once into locals: the repaint
// thread may draw the same control at the same time, and a shared field
// swapped for the title would give one of the two draws the other's colour.
int ButtonColorWithTitleCtrl::Draw(HDC hdc)
{
    COLORREF clrText = 0;
    if (!DrawColorFrame(hdc, clrText))
        return 0;
    const int L = m_rect.GetRect()->left;
    const int T = m_rect.GetRect()->top;
    const UINT uFormat = m_uTextFormat;
    const HFONT hFont = GetDrawFont();
    const HFONT hTitleFont = m_hTitleFont;
    const COLORREF clrTitle = m_clrTitle;
    const HBITMAP hIcon = m_hIcon;
    if (hIcon)
        DrawBitmapAt(hdc, hIcon, L + m_rcIcon.left, T + m_rcIcon.top, m_rcIcon.right, m_rcIcon.bottom);

    SetBkMode(hdc, TRANSPARENT);
    const std::wstring strTitle = GetTitle();
    if (!strTitle.empty()) {
        const RECT rc = {L + m_rcTitle.left, T + m_rcTitle.top, L + m_rcTitle.right, T + m_rcTitle.bottom};
        DrawTextInRect(hdc, strTitle, rc, uFormat, hTitleFont, clrTitle);
    }
    const std::wstring strText = GetText();
    if (strText.empty())
        return 1;
    const RECT rc = {L + m_rcText.left, T + m_rcText.top, L + m_rcText.right, T + m_rcText.bottom};
    DrawTextInRect(hdc, strText, rc, uFormat, hFont, clrText);
    return 1;
}
