#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "skinui/FontHandle.h"

// The font a control draws its text in so that the text can be read whole:
// the control's own font where the text fits the room it has, else the
// largest smaller copy of that font (same face, weight and style) in which
// it fits.  The smaller copies are made here and kept for the object's
// life: a repaint thread may still hold one that an earlier text needed.
class FittedFont
{
public:
    // Heights below this many pixels are not made: a text that fits no
    // larger copy gets this one.
    static constexpr int kSmallestHeight = 7;

    FittedFont() = default;
    FittedFont(const FittedFont&) = delete;
    FittedFont& operator=(const FittedFont&) = delete;

    // The font for strText drawn with DrawText format uFormat in nRoom
    // pixels of width (a wrapped format fits when its longest word does).
    // hBase itself when the text fits it, when there is no font or text,
    // or when there is no room at all.
    HFONT Fit(HFONT hBase, const std::wstring& strText, int nRoom, UINT uFormat);

    // How wide the text comes out in the font: one line's extent, or the
    // widest line of a wrapped format at nRoom.
    static int TextWidth(HDC hdc, HFONT hFont, const std::wstring& strText, int nRoom, UINT uFormat);

private:
    // A copy made earlier with this LOGFONTW, if any.
    HFONT Find(const LOGFONTW& logFont);
    HFONT FindLocked(const LOGFONTW& logFont) const;
    // Keeps a new copy for the object's life and hands out its handle.
    HFONT Keep(const LOGFONTW& logFont, FontHandle font);

    std::mutex m_mtx;
    std::vector<std::pair<LOGFONTW, FontHandle>> m_fonts;
};
