#include "skinui/FittedFont.h"

#include <cstdlib>
#include <cstring>

#include "skinui/MemoryDc.h"

int FittedFont::TextWidth(HDC hdc, HFONT hFont, const std::wstring& strText, int nRoom, UINT uFormat)
{
    HGDIOBJ hOld = SelectObject(hdc, hFont);
    RECT rc = {0, 0, nRoom, 0};
    // Only the size is asked for: no clipping, no ellipsis, no prefix
    // stripping that the drawing would not do either.
    const UINT uMeasure = (uFormat & (DT_WORDBREAK | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS | DT_EDITCONTROL)) |
                          DT_CALCRECT;
    DrawTextW(hdc, strText.c_str(), -1, &rc, uMeasure);
    SelectObject(hdc, hOld);
    return rc.right - rc.left;
}

HFONT FittedFont::Fit(HFONT hBase, const std::wstring& strText, int nRoom, UINT uFormat)
{
    if (!hBase || strText.empty() || nRoom <= 0)
        return hBase;
    MemoryDc dc;
    if (!dc.Get() || TextWidth(dc.Get(), hBase, strText, nRoom, uFormat) <= nRoom)
        return hBase;
    LOGFONTW logFont = {};
    if (!GetObjectW(hBase, sizeof(logFont), &logFont))
        return hBase;
    // A height of 0 asks for the mapper's default size: start from the
    // height the font really has.
    if (logFont.lfHeight == 0) {
        HGDIOBJ hOld = SelectObject(dc.Get(), hBase);
        TEXTMETRICW tm = {};
        GetTextMetricsW(dc.Get(), &tm);
        SelectObject(dc.Get(), hOld);
        logFont.lfHeight = -(tm.tmHeight - tm.tmInternalLeading);
    }
    // Negative heights are character heights, positive ones cell heights:
    // the sign stays, the size shrinks.
    const int nSign = logFont.lfHeight < 0 ? -1 : 1;
    for (int nHeight = std::abs(logFont.lfHeight) - 1; nHeight >= kSmallestHeight; --nHeight) {
        logFont.lfHeight = nSign * nHeight;
        const HFONT hKept = Find(logFont);
        FontHandle made;
        if (!hKept) {
            made = FontHandle(logFont);
            if (!made.Get())
                return hBase;
        }
        const HFONT hTry = hKept ? hKept : made.Get();
        if (nHeight == kSmallestHeight || TextWidth(dc.Get(), hTry, strText, nRoom, uFormat) <= nRoom)
            return hKept ? hKept : Keep(logFont, std::move(made));
    }
    return hBase;
}

HFONT FittedFont::Find(const LOGFONTW& logFont)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return FindLocked(logFont);
}

HFONT FittedFont::FindLocked(const LOGFONTW& logFont) const
{
    for (const auto& kept : m_fonts)
        if (std::memcmp(&kept.first, &logFont, sizeof(logFont)) == 0)
            return kept.second.Get();
    return nullptr;
}

HFONT FittedFont::Keep(const LOGFONTW& logFont, FontHandle font)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    // Another thread may have made the same copy meanwhile: one is kept.
    if (const HFONT hKept = FindLocked(logFont))
        return hKept;
    m_fonts.emplace_back(logFont, std::move(font));
    return m_fonts.back().second.Get();
}
