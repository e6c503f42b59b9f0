#include "setup/FramePixels.h"

#include <algorithm>

#include "skinui/SkinBitmap.h"

namespace {

// Calls put(destination pixel, source pixel) for every pixel of the picture
// that lands inside the frame.
template <class PutFn>
void ForEachPicturePixel(const FrameTarget& frame, const BMData& picture, int x, int y, PutFn put)
{
    const BYTE* source = picture.GetPixels();
    if (!frame.pPixels || !source)
        return;
    const int pictureWidth = picture.GetWidth();
    const int firstColumn = std::max(0, -x);
    const int lastColumn = std::min(pictureWidth, frame.nWidth - x);
    const int firstRow = std::max(0, -y);
    const int lastRow = std::min(picture.GetHeight(), frame.nHeight - y);
    for (int row = firstRow; row < lastRow; ++row) {
        const DWORD* from = reinterpret_cast<const DWORD*>(source) + static_cast<size_t>(row) * pictureWidth;
        DWORD* to = reinterpret_cast<DWORD*>(frame.pPixels) + static_cast<size_t>(y + row) * frame.nWidth + x;
        for (int column = firstColumn; column < lastColumn; ++column)
            put(to[column], from[column]);
    }
}

} // namespace

void FillFrame(const FrameTarget& frame, DWORD value)
{
    if (!frame.pPixels)
        return;
    DWORD* pixels = reinterpret_cast<DWORD*>(frame.pPixels);
    std::fill(pixels, pixels + static_cast<size_t>(frame.nWidth) * frame.nHeight, value);
}

void CopyPicture(const FrameTarget& frame, const BMData& picture, int x, int y)
{
    ForEachPicturePixel(frame, picture, x, y, [](DWORD& to, const DWORD& from) { to = PixelToRGB(&from); });
}

void CopyPictureKeyed(const FrameTarget& frame, const BMData& picture, int x, int y, DWORD keyValue)
{
    ForEachPicturePixel(frame, picture, x, y, [keyValue](DWORD& to, const DWORD& from) {
        if (from != keyValue)
            to = PixelToRGB(&from);
    });
}

void CopyPagePicture(const FrameTarget& frame, const BMData& picture)
{
    ForEachPicturePixel(frame, picture, 0, 0, [](DWORD& to, const DWORD& from) { to = from; });
}
