#pragma once

// Pixel work of the software-rendered pages: frames are arrays of 32-bit
// pixels in GetBitmapBits order (blue, green, red, unused), width x height,
// rows top to bottom.

#include <windows.h>

class BMData;

// Where a picture goes and what to leave out.
struct FrameTarget
{
    BYTE* pPixels;
    int nWidth;
    int nHeight;
};

// The first three bytes of a pixel as a COLORREF-sized value, the fourth 0.
inline COLORREF PixelToRGB(const void* pixel)
{
    const BYTE* p = static_cast<const BYTE*>(pixel);
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

// Sets every pixel of the frame to the same 32-bit value.
void FillFrame(const FrameTarget& frame, DWORD value);

// Copies the picture with its top-left at (x, y), each pixel through
// PixelToRGB.  Parts outside the frame are cut off; an empty picture copies
// nothing.
void CopyPicture(const FrameTarget& frame, const BMData& picture, int x, int y);

// As CopyPicture, but source pixels whose 32-bit value is exactly keyValue
// are transparent.
void CopyPictureKeyed(const FrameTarget& frame, const BMData& picture, int x, int y, DWORD keyValue);

// Copies the picture's pixels unchanged to the frame's top-left (the
// pictures that fill a page have the page's size); what the picture does
// not cover keeps its pixels.
void CopyPagePicture(const FrameTarget& frame, const BMData& picture);
