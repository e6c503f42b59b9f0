#include "setup/PaintSurface.h"

PaintSurface::~PaintSurface()
{
    Release();
}

void PaintSurface::Release()
{
    if (m_hdc) {
        SelectObject(m_hdc, m_hOldBitmap);
        DeleteDC(m_hdc);
    }
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    m_hdc = nullptr;
    m_hBitmap = nullptr;
    m_hOldBitmap = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
}

HDC PaintSurface::Prepare(HDC hdcWindow, int cx, int cy)
{
    if (m_hdc && cx == m_nWidth && cy == m_nHeight)
        return m_hdc;
    Release();
    if (!hdcWindow || cx <= 0 || cy <= 0)
        return nullptr;
    m_hBitmap = CreateCompatibleBitmap(hdcWindow, cx, cy);
    m_hdc = CreateCompatibleDC(hdcWindow);
    if (!m_hBitmap || !m_hdc) {
        Release();
        return nullptr;
    }
    m_hOldBitmap = SelectObject(m_hdc, m_hBitmap);
    m_nWidth = cx;
    m_nHeight = cy;
    return m_hdc;
}

void PaintSurface::SetPixels(const void* pixels, size_t bytes)
{
    if (m_hBitmap && pixels)
        SetBitmapBits(m_hBitmap, static_cast<DWORD>(bytes), pixels);
}

void PaintSurface::Fill(const RECT& rc, COLORREF clr)
{
    if (!m_hdc)
        return;
    SetDCBrushColor(m_hdc, clr);
    FillRect(m_hdc, &rc, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void PaintSurface::CopyPiece(HDC hdc, int x, int y, int cx, int cy) const
{
    if (cx > 0 && cy > 0)
        BitBlt(hdc, x, y, cx, cy, m_hdc, x, y, SRCCOPY);
}

void PaintSurface::CopyTo(HDC hdc, int cx, int cy) const
{
    if (m_hdc)
        CopyPiece(hdc, 0, 0, cx, cy);
}

void PaintSurface::CopyAround(HDC hdc, int cx, int cy, const RECT& hole) const
{
    if (!m_hdc)
        return;
    const int holeHeight = hole.bottom - hole.top;
    CopyPiece(hdc, 0, 0, cx, hole.top);
    CopyPiece(hdc, 0, hole.top, hole.left, holeHeight);
    CopyPiece(hdc, hole.right, hole.top, cx - hole.right, holeHeight);
    CopyPiece(hdc, 0, hole.bottom, cx, cy - hole.bottom);
}
