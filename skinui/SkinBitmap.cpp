#include "skinui/SkinBitmap.h"

#include <map>
#include <mutex>
#include <new>

#include "skinui/AppInstance.h"

HBITMAP LoadSkinBitmap(UINT uId)
{
    return LoadBitmapW(g_hInstance, MAKEINTRESOURCEW(uId));
}

HBITMAP GetSharedSkinBitmap(UINT uId)
{
    static std::mutex s_mtx;
    static std::map<UINT, HBITMAP> s_mapLoaded;
    if (uId == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_mtx);
    HBITMAP& hBitmap = s_mapLoaded[uId];
    if (!hBitmap)
        hBitmap = LoadSkinBitmap(uId);
    return hBitmap;
}

BMData::~BMData()
{
    Clear();
}

void BMData::Clear()
{
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
    std::vector<BYTE>().swap(m_vecPixels);
}

bool BMData::Load(UINT uId)
{
    // Whatever happens below, the old bitmap and its pixel copy are gone: a
    // half-replaced pair would hand out pixels of another bitmap.
    Clear();
    HBITMAP hBitmap = LoadSkinBitmap(uId);
    if (!hBitmap)
        return false;
    BITMAP bm = {};
    if (!GetObjectW(hBitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
        DeleteObject(hBitmap);
        return false;
    }
    const size_t nBytes = static_cast<size_t>(bm.bmWidth) * bm.bmHeight * 4;
    try {
        m_vecPixels.assign(nBytes, 0);
    } catch (const std::bad_alloc&) {
        DeleteObject(hBitmap);
        return false;
    }
    m_hBitmap = hBitmap;
    m_nWidth = bm.bmWidth;
    m_nHeight = bm.bmHeight;
    GetBitmapBits(hBitmap, static_cast<LONG>(nBytes), m_vecPixels.data());
    return true;
}
