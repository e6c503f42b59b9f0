#pragma once

#include <windows.h>

#include <cstddef>

// The memory image in which a page is composed before it is copied to the
// window.  It is kept from one paint to the next, because the installing
// page is painted up to 100 times a second: only a change of size makes a
// new bitmap, and fills use the context's own brush, so painting creates no
// GDI objects.  One painter at a time may use it.
class PaintSurface
{
public:
    PaintSurface() = default;
    PaintSurface(const PaintSurface&) = delete;
    PaintSurface& operator=(const PaintSurface&) = delete;
    ~PaintSurface();

    // The memory context, holding a cx x cy bitmap compatible with
    // hdcWindow; null when none can be made.
    HDC Prepare(HDC hdcWindow, int cx, int cy);
    // The pixels (GetBitmapBits order) from the top-left, at most as many
    // bytes as the bitmap holds.
    void SetPixels(const void* pixels, size_t bytes);
    void Fill(const RECT& rc, COLORREF clr);
    // Copies the top-left cx x cy to the same place of hdc.
    void CopyTo(HDC hdc, int cx, int cy) const;
    // Copies the top-left cx x cy in four pieces around hole, so that a
    // child window there is not painted over.
    void CopyAround(HDC hdc, int cx, int cy, const RECT& hole) const;

private:
    void Release();
    void CopyPiece(HDC hdc, int x, int y, int cx, int cy) const;

    HDC m_hdc = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
