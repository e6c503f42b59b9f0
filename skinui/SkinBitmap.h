#pragma once
#include <windows.h>

#include <vector>

// Skin bitmaps are bitmap resources of the executable, loaded by id.

// A new handle for the bitmap resource, owned by the caller; null when the
// module has no such bitmap.
HBITMAP LoadSkinBitmap(UINT uId);

// One handle per bitmap id for the whole process, loaded on first use and
// never freed, so that controls can share and swap their looks from any
// thread without leaking or freeing a handle another thread still draws.
// Null for id 0 and when the module has no such bitmap (asked again then).
HBITMAP GetSharedSkinBitmap(UINT uId);

// A skin bitmap together with a copy of its pixels, for code that reads
// pixels directly.  The copy holds width x height 32-bit pixels as
// GetBitmapBits gives them for the screen-compatible bitmap.
class BMData
{
public:
    BMData() = default;
    BMData(const BMData&) = delete;
    BMData& operator=(const BMData&) = delete;
    virtual ~BMData();

    // Replaces what is held by the bitmap with this id.  On failure nothing
    // is held: no handle, no pixels, size 0 x 0.
    bool Load(UINT uId);

    HBITMAP GetBitmap() const { return m_hBitmap; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // Null while nothing is held.
    const BYTE* GetPixels() const { return m_vecPixels.empty() ? nullptr : m_vecPixels.data(); }
    size_t GetPixelBytes() const { return m_vecPixels.size(); }

private:
    void Clear();

    HBITMAP m_hBitmap = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<BYTE> m_vecPixels;
};
