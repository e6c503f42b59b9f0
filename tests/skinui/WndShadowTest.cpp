#include "skinui/WndShadow.h"
#include "TestDialogTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Exposes the shadow's look so that a test can try other settings than the
// defaults.
class TunableShadow : public CWndShadow
{
public:
    TunableShadow(int nSize, int nSharpness, int nxOffset = 0, int nyOffset = 0)
    {
        m_nSize = static_cast<signed char>(nSize);
        m_nSharpness = static_cast<unsigned char>(nSharpness);
        m_nxOffset = static_cast<signed char>(nxOffset);
        m_nyOffset = static_cast<signed char>(nyOffset);
    }
};

class ShadowImage
{
public:
    ShadowImage(int w, int h, int nSize) : W(w + 2 * nSize), H(h + 2 * nSize), pixels(W * H, 0) {}

    // Row y counted from the top; the buffer is a bottom-up DIB.
    uint32_t At(int x, int y) const { return pixels[(H - 1 - y) * W + x]; }

    const int W;
    const int H;
    std::vector<uint32_t> pixels;
};

HWND MakePopup(int x, int y, int w, int h, bool visible = true)
{
    HWND hwnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | (visible ? WS_VISIBLE : 0), x, y, w, h,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    PumpMessages();
    return hwnd;
}

uint32_t Pixel(unsigned alpha)
{
    return alpha << 24 | CWndShadow::PreMultiply(RGB(0x32, 0x32, 0x32), static_cast<unsigned char>(alpha));
}

// Alpha of the soft edge at distance d from the nearest pixel of the shape:
// full darkness inside the hollow radius, then fading linearly to the rim.
unsigned EdgeAlpha(double d, int nSize, int nSharpness, int nDarkness = 30)
{
    const int K = std::max(nSize, nSharpness);
    const int Q = nSize > nSharpness ? nSize - nSharpness : 0;
    if (d < Q)
        return nDarkness;
    if (d <= K)
        return static_cast<unsigned>((1 - (d - Q) / (nSharpness + 1)) * nDarkness);
    return 0;
}

// Distance from (x, y) to the rectangle [left, right] x [top, bottom].
double DistanceToRect(int x, int y, int left, int top, int right, int bottom)
{
    const int dx = x < left ? left - x : (x > right ? x - right : 0);
    const int dy = y < top ? top - y : (y > bottom ? y - bottom : 0);
    return std::sqrt(double(dx) * dx + double(dy) * dy);
}

// All shadow windows that belong to hParent.
std::vector<HWND> ShadowsOf(HWND hParent)
{
    std::vector<HWND> found;
    HWND h = nullptr;
    while ((h = FindWindowExW(nullptr, h, L"MorvelShadowWnd", nullptr)) != nullptr)
        if (GetWindow(h, GW_OWNER) == hParent)
            found.push_back(h);
    return found;
}

RECT WindowRect(HWND hwnd)
{
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    return rc;
}

// The image shadow draws for a hidden w x h popup whose shape is hRgn (taken
// over by the window), or the whole window without one.
ShadowImage RenderShadow(CWndShadow& shadow, int w, int h, int nSize, HRGN hRgn = nullptr)
{
    HWND hParent = MakePopup(0, 0, w, h, false);
    if (hRgn)
        SetWindowRgn(hParent, hRgn, FALSE);
    ShadowImage img(w, h, nSize);
    RECT rc = {0, 0, w, h};
    shadow.MakeShadow(img.pixels.data(), hParent, &rc);
    DestroyWindow(hParent);
    return img;
}

// Checks every pixel: transparent under the shape (image coordinates, edges
// included), elsewhere the fading edge of its distance to the shape, so that
// rounded corners come with it.  Reports the first five wrong pixels and
// returns how many there were.
int CountWrongEdgePixels(const ShadowImage& img, const RECT& rcShape, int nSize, int nSharpness)
{
    int nWrong = 0;
    for (int y = 0; y < img.H; ++y)
        for (int x = 0; x < img.W; ++x)
        {
            const double d = DistanceToRect(x, y, rcShape.left, rcShape.top, rcShape.right, rcShape.bottom);
            const uint32_t expected = d == 0 ? 0 : Pixel(EdgeAlpha(d, nSize, nSharpness));
            if (img.At(x, y) != expected && nWrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << img.At(x, y) << " != " << expected;
        }
    return nWrong;
}

// The shadow's image made the slow, plain way: the kernel stamped on every
// pixel of each row's edge runs, one pixel at a time, each pixel keeping the
// larger value; the rest as the shadow makes it.  The shadow's own image
// must equal it pixel by pixel.
std::vector<uint32_t> ReferenceShadow(HWND hParent, int w, int h, int s, int S, int D, int xo, int yo,
                                      COLORREF clr)
{
    struct Span { int left; int right; };
    const int W = w + 2 * s;
    const int H = h + 2 * s;
    std::vector<uint32_t> img(W * H, 0);
    HRGN hRgn = CreateRectRgn(0, 0, w, h);
    GetWindowRgn(hParent, hRgn);
    std::vector<Span> parentSpans(h, Span{w, 0});
    const int nRows = std::max(h, H);
    std::vector<Span> spans(nRows + 2, Span{w, 0});
    const int nFirstParentRow = 1 + std::max(s, 0);
    for (int r = 0; r < h; ++r)
    {
        int xl = 0;
        while (xl < w && !PtInRegion(hRgn, xl, r))
            ++xl;
        if (xl >= w)
            continue;
        int xr = w - 1;
        while (xr > xl && !PtInRegion(hRgn, xr, r))
            --xr;
        parentSpans[r] = Span{xl, xr + 1};
        spans[nFirstParentRow + r] = Span{xl + s, xr + 1 + s};
    }
    DeleteObject(hRgn);
    for (int n = 0; n < S - s; ++n)
    {
        std::vector<Span> eroded(spans.size(), Span{w, 0});
        for (int j = 1; j < nRows + 1; ++j)
        {
            eroded[j].left = std::max({spans[j - 1].left, spans[j].left, spans[j + 1].left}) + 1;
            eroded[j].right = std::min({spans[j - 1].right, spans[j].right, spans[j + 1].right}) - 1;
        }
        spans.swap(eroded);
    }
    const int nBase = 1 + (s < 0 ? -s : 0);
    auto row = [&](int y) -> const Span& { return spans[nBase + y]; };
    const int K = std::max(S, s);
    const int Q = s > S ? s - S : 0;
    const int side = 2 * K + 1;
    std::vector<uint32_t> kernel(side * side, 0);
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
        {
            const double d = std::sqrt(double(i - K) * (i - K) + double(j - K) * (j - K));
            uint32_t a = 0;
            if (d < Q)
                a = D;
            else if (d <= K)
                a = static_cast<uint32_t>((1 - (d - Q) / (S + 1)) * D);
            else
                continue;
            kernel[i * side + j] = a << 24 | CWndShadow::PreMultiply(clr, static_cast<unsigned char>(a));
        }
    auto pixel = [&](int x, int y) -> uint32_t& { return img[(H - 1 - y) * W + x]; };
    auto stamp = [&](int cx, int cy) {
        for (int k = 0; k < side; ++k)
            for (int l = 0; l < side; ++l)
            {
                const int y = cy - K + k, x = cx - K + l;
                if (y < 0 || y >= H || x < 0 || x >= W)
                    continue;
                uint32_t& p = pixel(x, y);
                p = std::max(p, kernel[k * side + l]);
            }
    };
    for (int y = K; y < H - K; ++y)
    {
        const Span& cur = row(y);
        if (cur.left >= cur.right)
            continue;
        const Span& above = row(y - 1);
        const Span& below = row(y + 1);
        int x = cur.left;
        for (; x < std::min(std::max(above.left, below.left) + 1, cur.right); ++x)
            stamp(x, y);
        for (x = std::max(x, std::min(above.right, below.right) - 1); x < cur.right; ++x)
            stamp(x, y);
    }
    const uint32_t core = static_cast<uint32_t>(D) << 24 | CWndShadow::PreMultiply(clr, static_cast<unsigned char>(D));
    const int y0 = std::min(K, std::max(s - yo, 0));
    const int yEnd = std::min(std::max(std::min(s + h - yo, H), H - K), H);
    for (int y = y0; y < yEnd; ++y)
    {
        const Span& cur = row(y);
        const int l = std::max(cur.left, 0), r = std::min(cur.right, W);
        const int ry = y - s + yo;
        if (ry < 0 || ry >= h)
        {
            for (int x = l; x < r; ++x)
                pixel(x, y) = core;
            continue;
        }
        const int ol = parentSpans[ry].left + s - xo, orr = parentSpans[ry].right + s - xo;
        for (int x = l; x < std::min(ol, r); ++x)
            pixel(x, y) = core;
        for (int x = std::max(ol, 0); x < std::min(orr, W); ++x)
            pixel(x, y) = 0;
        for (int x = std::max(orr, l); x < r; ++x)
            pixel(x, y) = core;
    }
    return img;
}

// A shown or hidden popup parent with one shadow attached; the parent goes
// at the end of the test unless the test destroyed it.
class WndShadowWindow : public ::testing::Test
{
protected:
    void SetUp() override { CWndShadow::Initialize(GetModuleHandleW(nullptr)); }
    void TearDown() override
    {
        if (m_hParent && IsWindow(m_hParent))
            DestroyWindow(m_hParent);
    }

    void Attach(int x, int y, int w, int h, bool bVisible)
    {
        m_hParent = MakePopup(x, y, w, h, bVisible);
        m_shadow.Create(m_hParent, bVisible);
        PumpMessages();
        std::vector<HWND> shadows = ShadowsOf(m_hParent);
        ASSERT_EQ(shadows.size(), 1u);
        m_hShadow = shadows[0];
    }

    CWndShadow m_shadow;
    HWND m_hParent = nullptr;
    HWND m_hShadow = nullptr;
};

} // namespace

TEST(WndShadowPixels, PreMultiplyScalesEachChannelIntoDibByteOrder)
{
    struct Case { COLORREF clr; unsigned char alpha; uint32_t expected; };
    const Case cases[] = {
        {RGB(0x32, 0x32, 0x32), 30, 0x050505},
        {RGB(0xFF, 0x00, 0x00), 255, 0xFF0000},   // red lands in bits 16..23
        {RGB(0x00, 0x00, 0xFF), 255, 0x0000FF},
        {RGB(0x00, 0xFF, 0x00), 128, 0x008000},
        {RGB(0xFF, 0xFF, 0xFF), 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWndShadow::PreMultiply(c.clr, c.alpha), c.expected) << std::hex << c.clr;
}

TEST(WndShadowPixels, DefaultShadowFadesWithTheDistanceToTheWindowAndLeavesItTransparent)
{
    const int w = 100, h = 80, s = 30;
    CWndShadow shadow;
    const ShadowImage img = RenderShadow(shadow, w, h, s);
    EXPECT_EQ(CountWrongEdgePixels(img, RECT{s, s, s + w - 1, s + h - 1}, s, 30), 0);

    // The figures behind it: next to the window 29/255, fading to nothing at
    // the outer rim and in the far corners.
    EXPECT_EQ(img.At(s - 1, s + 40), 0x1D050505u);
    EXPECT_EQ(img.At(s + w, s + 40), 0x1D050505u);
    EXPECT_EQ(img.At(s + 50, s - 1), 0x1D050505u);
    EXPECT_EQ(img.At(0, s + 40), 0u);
    EXPECT_EQ(img.At(1, s + 40) >> 24, 1u);
    EXPECT_EQ(img.At(0, 0), 0u);
    EXPECT_EQ(img.At(img.W - 1, img.H - 1), 0u);
    EXPECT_EQ(img.At(s - 10, s - 10) >> 24, 16u);  // corner at distance 14.1
}

TEST(WndShadowPixels, ShadowFollowsTheWindowRegion)
{
    const int w = 100, h = 80, s = 30;
    CWndShadow shadow;
    // The window's shape leaves out its 20 leftmost columns.
    const ShadowImage img = RenderShadow(shadow, w, h, s, CreateRectRgn(20, 0, w, h));
    EXPECT_EQ(CountWrongEdgePixels(img, RECT{s + 20, s, s + w - 1, s + h - 1}, s, 30), 0);
    EXPECT_EQ(img.At(s + 19, s + 40), 0x1D050505u);   // shadow where the shape is cut away
}

TEST(WndShadowPixels, NarrowSoftEdgeKeepsAFullDarknessBandAroundTheWindow)
{
    const int w = 60, h = 50, s = 30, S = 10;
    TunableShadow shadow(s, S);
    const ShadowImage img = RenderShadow(shadow, w, h, s);
    EXPECT_EQ(CountWrongEdgePixels(img, RECT{s, s, s + w - 1, s + h - 1}, s, S), 0);
    EXPECT_EQ(img.At(s - 19, s + 20), Pixel(30));        // inside the band of 20
    EXPECT_EQ(img.At(s - 25, s + 20), Pixel(16));        // fading: (1 - 5/11) * 30
}

TEST(WndShadowPixels, OffsetShadowIsSolidBesideTheWindowAndClearUnderIt)
{
    const int w = 60, h = 50, s = 30, off = 10;
    TunableShadow shadow(s, 30, off, off);
    const ShadowImage img = RenderShadow(shadow, w, h, s);

    // The window covers image columns and rows [s - off, s - off + size).
    for (int y = s - off; y < s - off + h; ++y)
        for (int x = s - off; x < s - off + w; ++x)
            ASSERT_EQ(img.At(x, y), 0u) << x << "," << y;
    // The uncovered part of the shadow's own rectangle is the solid core.
    EXPECT_EQ(img.At(s + w - 5, s + h / 2), Pixel(30));
    EXPECT_EQ(img.At(s + w / 2, s + h - 5), Pixel(30));
    EXPECT_EQ(img.At(s + w - 1, s + h - 1), Pixel(30));
    // Beyond it the soft edge fades as usual: 6 pixels out, (1 - 6/31) * 30.
    EXPECT_EQ(img.At(s + w - 1 + 6, s + h / 2), Pixel(24));
    // The corner of the image that the shifted shadow leaves is empty.
    EXPECT_EQ(img.At(0, 0), 0u);
}

TEST_F(WndShadowWindow, InitializeSucceedsOnlyOnce)
{
    // SetUp has initialised already.
    EXPECT_FALSE(CWndShadow::Initialize(GetModuleHandleW(nullptr)));
}

TEST_F(WndShadowWindow, ShadowWindowSurroundsTheParentAndFollowsIt)
{
    ASSERT_NO_FATAL_FAILURE(Attach(100, 120, 622, 405, true));
    const HWND hParent = m_hParent, hShadow = m_hShadow;
    CWndShadow& shadow = m_shadow;
    EXPECT_TRUE(IsWindowVisible(hShadow));
    EXPECT_EQ(GetWindowLongW(hShadow, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT),
              WS_EX_LAYERED | WS_EX_TRANSPARENT);
    RECT rc = WindowRect(hShadow);
    EXPECT_EQ(rc.left, 70);
    EXPECT_EQ(rc.top, 90);
    EXPECT_EQ(rc.right - rc.left, 682);
    EXPECT_EQ(rc.bottom - rc.top, 465);

    // A second attach on the same object does nothing.
    shadow.Create(hParent, true);
    EXPECT_EQ(ShadowsOf(hParent).size(), 1u);

    // Moving the parent moves the shadow.
    SetWindowPos(hParent, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    rc = WindowRect(hShadow);
    EXPECT_EQ(rc.left, 170);
    EXPECT_EQ(rc.top, 120);

    // Growing defers the new image to the parent's next paint (the new area
    // is not drawn yet); shrinking recomputes at once.
    SetWindowPos(hParent, nullptr, 0, 0, 700, 450, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    rc = WindowRect(hShadow);
    EXPECT_EQ(rc.right - rc.left, 682);
    InvalidateRect(hParent, nullptr, FALSE);
    UpdateWindow(hParent);
    PumpMessages();
    rc = WindowRect(hShadow);
    EXPECT_EQ(rc.right - rc.left, 760);
    EXPECT_EQ(rc.bottom - rc.top, 510);
    SetWindowPos(hParent, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    rc = WindowRect(hShadow);
    EXPECT_EQ(rc.right - rc.left, 460);
    EXPECT_EQ(rc.bottom - rc.top, 360);
    EXPECT_EQ(rc.left, 170);

    // Hiding the parent hides the shadow.
    ShowWindow(hParent, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(hShadow));

    // The parent's end takes the shadow window with it.
    DestroyWindow(hParent);
    EXPECT_FALSE(IsWindow(hShadow));
}

TEST_F(WndShadowWindow, MinimisingHidesTheShadowAndRestoringShowsItAgain)
{
    ASSERT_NO_FATAL_FAILURE(Attach(50, 60, 300, 200, true));
    const HWND hParent = m_hParent, hShadow = m_hShadow;
    ASSERT_TRUE(IsWindowVisible(hShadow));

    ShowWindow(hParent, SW_MINIMIZE);
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(hShadow));

    ShowWindow(hParent, SW_RESTORE);
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(hShadow));
    RECT rc = WindowRect(hShadow);
    RECT rp = WindowRect(hParent);
    EXPECT_EQ(rc.left, rp.left - 30);
    EXPECT_EQ(rc.right, rp.right + 30);
}

TEST_F(WndShadowWindow, ShadowCreatedHiddenStaysHiddenWhileItsParentIs)
{
    ASSERT_NO_FATAL_FAILURE(Attach(50, 60, 300, 200, false));
    EXPECT_FALSE(IsWindowVisible(m_hShadow));

    // A show request that leaves the parent hidden leaves the shadow hidden.
    SendMessageW(m_hParent, WM_SHOWWINDOW, TRUE, 0);
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(m_hParent));
    EXPECT_FALSE(IsWindowVisible(m_hShadow));
}

TEST(WndShadowPixels, ImageIsThePixelByPixelStampingOfTheKernel)
{
    struct Case { int w, h, s, S, xo, yo; int shape; };
    const Case cases[] = {
        {622, 405, 30, 30, 0, 0, 0},   // the setup window
        {100, 80, 30, 30, 0, 0, 1},    // an ellipse
        {90, 70, 10, 25, 0, 0, 2},     // a rounded rectangle, eroded
        {90, 70, 30, 10, 5, -7, 3},    // a cut-away shape, hollow kernel, offset
        {60, 50, 12, 12, -4, 6, 1},
    };
    for (const Case& c : cases)
    {
        HRGN hRgn = nullptr;
        if (c.shape == 1)
            hRgn = CreateEllipticRgn(0, 0, c.w, c.h);
        else if (c.shape == 2)
            hRgn = CreateRoundRectRgn(0, 0, c.w, c.h, 24, 24);
        else if (c.shape == 3)
        {
            const POINT pts[] = {{0, 0}, {c.w, 0}, {c.w, c.h / 2}, {c.w / 2, c.h / 2}, {c.w / 3, c.h}, {0, c.h}};
            hRgn = CreatePolygonRgn(pts, 6, WINDING);
        }
        TunableShadow shadow(c.s, c.S, c.xo, c.yo);
        HWND hParent = MakePopup(0, 0, c.w, c.h, false);
        if (hRgn)
            SetWindowRgn(hParent, hRgn, FALSE);
        ShadowImage img(c.w, c.h, c.s);
        RECT rc = {0, 0, c.w, c.h};
        shadow.MakeShadow(img.pixels.data(), hParent, &rc);
        const std::vector<uint32_t> expected =
            ReferenceShadow(hParent, c.w, c.h, c.s, c.S, 30, c.xo, c.yo, RGB(0x32, 0x32, 0x32));
        DestroyWindow(hParent);
        int nWrong = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            if (img.pixels[i] != expected[i] && nWrong++ < 3)
                ADD_FAILURE() << "case " << c.w << "x" << c.h << " shape " << c.shape << ": pixel " << i << " "
                              << std::hex << img.pixels[i] << " != " << expected[i];
        EXPECT_EQ(nWrong, 0) << "case " << c.w << "x" << c.h << " shape " << c.shape;
    }
}
