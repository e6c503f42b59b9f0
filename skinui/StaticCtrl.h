#pragma once
#include <vector>

#include "skinui/CommonCtrl.h"

// Text label (or picture, with use-bitmap and bitmap 0).  With DT_EDITCONTROL
// in its format a wrapped text is centred vertically.  It can record the
// width of each wrapped line, once, so that the owner can place another
// control right after the text's last line.
class StaticCtrl : public CommonCtrl
{
public:
    StaticCtrl(HWND hParent, int nLeft, int nTop, int nRight, int nBottom);

    // A null hdc draws straight onto the parent window.
    int Draw(HDC hdc) override;
    virtual void SetMeasureLines(bool bMeasure);

    std::vector<int> GetLineWidths() const;
    // Records the pixel widths of the text's lines wrapped at nWidth in the
    // context's current font; runs only the first time.
    void MeasureLines(HDC hdc, int nWidth);

private:
    int DrawInto(HDC hdc);

    std::atomic<bool> m_bMeasureLines{false};
    std::atomic<bool> m_bNeedsMeasuring{true};
    mutable std::mutex m_mtxLines;
    std::vector<int> m_vecLineWidths;
};
