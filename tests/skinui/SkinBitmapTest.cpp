// Skin bitmaps by resource id: which exist, their sizes and depths, and the
// pixel copy that BMData keeps.
#include "skinui/SkinBitmap.h"
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace skintest;

namespace {

struct Size
{
    int cx, cy, bpp;
};

std::map<UINT, Size> SkinTable()
{
    std::map<UINT, Size> table;
    auto add = [&](std::initializer_list<UINT> ids, int cx, int cy, int bpp = 24) {
        for (UINT id : ids)
            table[id] = {cx, cy, bpp};
    };
    add({132, 133, 182, 183, 190}, 255, 255);
    add({135, 153}, 622, 1);
    add({138, 139, 187, 188}, 168, 44);
    add({140, 142, 143, 144, 146, 147, 148, 149, 150, 151, 178, 179, 180}, 17, 21);
    add({154}, 342, 228);
    add({155, 156}, 219, 10);
    add({157, 158, 159, 160}, 14, 14);
    add({161, 162, 163, 174, 176, 177}, 100, 32);
    add({165, 166, 167, 168}, 13, 7);
    add({169, 170, 171}, 26, 26, 32);
    add({175}, 30, 30);
    add({184}, 9, 9);
    add({185, 191}, 622, 405);
    add({192}, 52, 52);
    return table;
}

class SkinBitmaps : public ::testing::Test
{
protected:
    void SetUp() override { UseTestModule(); }
};

} // namespace

TEST_F(SkinBitmaps, EveryListedIdLoadsWithItsSizeAndDepth)
{
    const auto table = SkinTable();
    ASSERT_EQ(table.size(), 49u);
    for (const auto& [id, size] : table) {
        HBITMAP hBitmap = LoadSkinBitmap(id);
        ASSERT_NE(hBitmap, nullptr) << id;
        BITMAP bm = {};
        GetObjectW(hBitmap, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmWidth, size.cx) << id;
        EXPECT_EQ(bm.bmHeight, size.cy) << id;
        DeleteObject(hBitmap);

        // The resource's own depth shows in a DIB section made from it.
        HANDLE hDib = LoadImageW(g_hInstance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
        DIBSECTION ds = {};
        ASSERT_NE(hDib, nullptr) << id;
        GetObjectW(hDib, sizeof(ds), &ds);
        EXPECT_EQ(ds.dsBmih.biBitCount, size.bpp) << id;
        DeleteObject(hDib);
    }
}

TEST_F(SkinBitmaps, NoOtherIdExists)
{
    const auto table = SkinTable();
    for (UINT id = 100; id <= 320; ++id) {
        if (table.count(id))
            continue;
        HBITMAP hBitmap = LoadSkinBitmap(id);
        EXPECT_EQ(hBitmap, nullptr) << id;
        if (hBitmap)
            DeleteObject(hBitmap);
    }
}

TEST_F(SkinBitmaps, BMDataKeepsTheBitmapWithACopyOfItsPixels)
{
    BMData data;
    EXPECT_EQ(data.GetBitmap(), nullptr);
    EXPECT_EQ(data.GetPixels(), nullptr);

    ASSERT_TRUE(data.Load(185));
    EXPECT_NE(data.GetBitmap(), nullptr);
    EXPECT_EQ(data.GetWidth(), 622);
    EXPECT_EQ(data.GetHeight(), 405);
    EXPECT_EQ(data.GetPixelBytes(), 622u * 405u * 4u);

    // The copy holds the bitmap's own pixels: compare one with GetPixel.
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hdc, data.GetBitmap());
    const COLORREF clr = GetPixel(hdc, 100, 10);
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    const BYTE* p = data.GetPixels() + (10 * 622 + 100) * 4;
    EXPECT_EQ(RGB(p[2], p[1], p[0]), clr);
}

TEST_F(SkinBitmaps, LoadingAnotherIdReplacesBitmapAndPixelsTogether)
{
    BMData data;
    ASSERT_TRUE(data.Load(190));
    ASSERT_TRUE(data.Load(184));
    EXPECT_EQ(data.GetWidth(), 9);
    EXPECT_EQ(data.GetHeight(), 9);
    EXPECT_EQ(data.GetPixelBytes(), 9u * 9u * 4u);
    BITMAP bm = {};
    GetObjectW(data.GetBitmap(), sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 9);
}

// A failed load must not leave the pixels of the previous bitmap behind a
// null handle.
TEST_F(SkinBitmaps, AFailedLoadLeavesNothingBehind)
{
    BMData data;
    ASSERT_TRUE(data.Load(190));
    EXPECT_FALSE(data.Load(195));
    EXPECT_EQ(data.GetBitmap(), nullptr);
    EXPECT_EQ(data.GetPixels(), nullptr);
    EXPECT_EQ(data.GetPixelBytes(), 0u);
    EXPECT_EQ(data.GetWidth(), 0);
    EXPECT_EQ(data.GetHeight(), 0);
    EXPECT_TRUE(data.Load(175)) << "and it can load again";
    EXPECT_EQ(data.GetWidth(), 30);
}
