#include "skinui/StaticCtrl.h"

#include "foundation/StringUtil.h"

namespace {

int TextExtent(HDC hdc, const std::wstring& strText)
{
    SIZE size = {};
    GetTextExtentPoint32W(hdc, strText.c_str(), static_cast<int>(strText.size()), &size);
    return size.cx;
}

// Chinese and Japanese text breaks between any two characters.
bool IsCharacterWrappingSystem()
{
    const LANGID primary = GetSystemDefaultLangID() & 0x3ff;
    return primary == LANG_CHINESE || primary == LANG_JAPANESE;
}

std::vector<int> WrapPerCharacter(HDC hdc, const std::wstring& strText, int nWidth)
{
    std::vector<int> vecWidths;
    std::wstring strLine, strPrevious;
    for (wchar_t c : strText) {
        strLine += c;
        if (nWidth < TextExtent(hdc, strLine)) {
            vecWidths.push_back(TextExtent(hdc, strPrevious));
            strLine.assign(1, c);
            strPrevious.assign(1, c);
        } else {
            strPrevious = strLine;
        }
    }
    vecWidths.push_back(TextExtent(hdc, strPrevious));
    return vecWidths;
}

// A word that moves to a new line is measured with its leading blank.
std::vector<int> WrapPerWord(HDC hdc, const std::wstring& strText, int nWidth)
{
    std::vector<int> vecWidths;
    int nLine = 0;
    bool bLineStart = true;
    for (const std::wstring& strWord : SplitBySeparator(strText, L" ")) {
        const int nPiece = TextExtent(hdc, bLineStart ? strWord : L" " + strWord);
        if (nWidth < nLine + nPiece) {
            vecWidths.push_back(nLine);
            nLine = nPiece;
            bLineStart = true;
        } else {
            nLine += nPiece;
            bLineStart = false;
        }
    }
    vecWidths.push_back(nLine);
    return vecWidths;
}

} // namespace

StaticCtrl::StaticCtrl(HWND hParent, int nLeft, int nTop, int nRight, int nBottom)
    : CommonCtrl(hParent, nLeft, nTop, nRight, nBottom)
{
}

void StaticCtrl::SetMeasureLines(bool bMeasure) { m_bMeasureLines = bMeasure; }

std::vector<int> StaticCtrl::GetLineWidths() const
{
    std::lock_guard<std::mutex> lock(m_mtxLines);
    return m_vecLineWidths;
}

void StaticCtrl::MeasureLines(HDC hdc, int nWidth)
{
    if (!m_bNeedsMeasuring)
        return;
    const std::wstring strText = GetText();
    std::vector<int> vecWidths;
    const int nTextWidth = TextExtent(hdc, strText);
    if (nTextWidth <= nWidth)
        vecWidths.push_back(nTextWidth);
    else if (strText.find(L' ') == std::wstring::npos || IsCharacterWrappingSystem())
        vecWidths = WrapPerCharacter(hdc, strText, nWidth);
    else
        vecWidths = WrapPerWord(hdc, strText, nWidth);
    {
        std::lock_guard<std::mutex> lock(m_mtxLines);
        m_vecLineWidths.swap(vecWidths);
    }
    m_bNeedsMeasuring = false;
}

int StaticCtrl::Draw(HDC hdc)
{
    return DrawIntoDcOrParent(hdc, [this](HDC hdcTarget) { return DrawInto(hdcTarget); });
}

// The font, colour and format are read once into locals: another thread
// may change them while the label is drawn, and a font read twice could be
// selected but never put back, or the text measured in one font and drawn
// in another.
int StaticCtrl::DrawInto(HDC hdc)
{
    const HFONT hFont = GetDrawFont();
    const COLORREF clrText = m_clrCurText;
    const UINT uFormat = m_uTextFormat;
    if (m_nUseBitmap)
        DrawBitmap(hdc, m_hBitmaps[E_State_Normal]);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, clrText);
    HGDIOBJ hOldFont = hFont ? SelectObject(hdc, hFont) : nullptr;

    const std::wstring strText = GetText();
    RECT rcDraw = *m_rect.GetRect();
    RECT rcMeasured = rcDraw;
    DrawTextW(hdc, strText.c_str(), -1, &rcMeasured, uFormat | DT_CALCRECT);
    if (m_bMeasureLines)
        MeasureLines(hdc, rcMeasured.right - rcMeasured.left);
    if (uFormat & DT_EDITCONTROL) {
        const int nHeight = rcMeasured.bottom - rcMeasured.top;
        if (nHeight < m_rect.Height())
            rcDraw.top += (m_rect.Height() - nHeight) / 2;
    }
    DrawTextW(hdc, strText.c_str(), -1, &rcDraw, uFormat);

    if (hFont) {
        SelectObject(hdc, hOldFont);
        InvalidateInParent(*m_rect.GetRect());
    }
    m_rcLastText = rcMeasured;
    return 1;
}
