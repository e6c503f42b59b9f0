// What the skinned controls draw, read back from a DIB: rectangles, hit
// tests, state colours, bitmaps, fills, fonts and text rectangles.
#include "skinui/ButtonColorCtrlEx.h"
#include "skinui/ButtonColorWithTitleCtrl.h"
#include "skinui/ButtonCtrl.h"
#include "skinui/ButtonCtrlEx.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/CommonRect.h"
#include "skinui/HyLinkCtrlEx.h"
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

using namespace skintest;

namespace {

const COLORREF kPaper = RGB(255, 255, 255);

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& rc)
{
    return "{" + std::to_string(rc.left) + ", " + std::to_string(rc.top) + ", " + std::to_string(rc.right) + ", " +
           std::to_string(rc.bottom) + "}";
}

// The one colour of all ink in rc, or CLR_INVALID when there is none or
// several.
COLORREF InkColor(const DibCanvas& canvas, const RECT& rc, COLORREF clrBackground)
{
    std::set<COLORREF> colours;
    for (COLORREF c : canvas.InkIn(rc, clrBackground))
        colours.insert(c);
    return colours.size() == 1 ? *colours.begin() : CLR_INVALID;
}

} // namespace

TEST(CommonRectTest, DeflateAndInflateClampTheTopLeftAtZeroAndKeepTheSizeInStep)
{
    struct Case
    {
        int n;
        bool bDeflate;
        RECT expected;
    };
    const Case cases[] = {
        {5, true, {7, 8, 45, 35}},
        {-5, true, {0, 0, 55, 45}},
        {0, true, {2, 3, 50, 40}},
        {2, false, {0, 1, 52, 42}},
        {-2, false, {4, 5, 48, 38}},
    };
    for (const Case& c : cases) {
        CommonRect rect(2, 3, 50, 40);
        if (c.bDeflate)
            rect.Deflate(c.n);
        else
            rect.Inflate(c.n);
        EXPECT_TRUE(SameRect(*rect.GetRect(), c.expected)) << c.n << (c.bDeflate ? " deflate " : " inflate ")
                                                           << Describe(*rect.GetRect());
        RECT size = {0, 0, c.expected.right - c.expected.left, c.expected.bottom - c.expected.top};
        EXPECT_TRUE(SameRect(*rect.GetSizeRect(), size)) << Describe(*rect.GetSizeRect());
        EXPECT_EQ(rect.Width(), size.right);
        EXPECT_EQ(rect.Height(), size.bottom);
    }
    CommonRect copy(CommonRect(1, 2, 11, 22));
    copy.Set(5, 5, 6, 9);
    EXPECT_TRUE(SameRect(*copy.GetSizeRect(), RECT{0, 0, 1, 4}));
}

TEST(CommonCtrlTest, HitTestCountsAllFourEdgesAsInside)
{
    ButtonCtrlEx button(nullptr, 10, 10, 20, 20);
    const struct { int x, y; bool bInside; } points[] = {
        {10, 10, true}, {20, 20, true}, {20, 10, true}, {15, 15, true},
        {21, 15, false}, {15, 9, false}, {9, 15, false}, {15, 21, false},
    };
    for (const auto& p : points)
        EXPECT_EQ(button.HitTest(p.x, p.y), p.bInside) << p.x << "," << p.y;
    RECT moved = {100, 100, 110, 110};
    button.SetRect(&moved);
    EXPECT_FALSE(button.HitTest(15, 15));
    EXPECT_TRUE(button.HitTest(110, 100));
}

TEST(CommonCtrlTest, ANewButtonHasItsDefaultsAndDrawsItsTextInTheStateColour)
{
    RecorderWindow parent;
    ExactFont font;
    ButtonCtrlEx button(parent.Hwnd(), 0, 0, 160, 40);
    EXPECT_EQ(button.GetId(), -1);
    EXPECT_EQ(button.GetCommand(), -1);
    EXPECT_EQ(button.GetUseBitmap(), 0);
    EXPECT_TRUE(button.IsVisible());
    EXPECT_TRUE(button.IsEnabled());
    button.SetText(L"Install");
    button.SetFont(font);

    struct { const char* szState; std::function<void()> go; COLORREF clr; } states[] = {
        {"normal", [] {}, 0x333333},
        {"hover", [&] { button.OnMouseMove(80, 20); }, 0x666666},
        {"pressed", [&] { button.OnLButtonDown(80, 20); }, 0x111111},
        {"disabled", [&] { button.SetEnabled(false); }, 0x999999},
    };
    for (auto& s : states) {
        s.go();
        DibCanvas canvas(160, 40, kPaper);
        EXPECT_EQ(button.Draw(canvas.Dc()), 1);
        EXPECT_EQ(InkColor(canvas, {0, 0, 160, 40}, kPaper), s.clr) << s.szState;
        // Format 37 centres one line both ways.
        RECT ink = canvas.InkBounds(kPaper);
        EXPECT_LE(std::abs((ink.left + ink.right) - 160), 3) << s.szState << " " << Describe(ink);
        EXPECT_LE(std::abs((ink.top + ink.bottom) - 40), 4) << s.szState << " " << Describe(ink);
        EXPECT_TRUE(SameRect(button.GetTextRect(), RECT{0, 0, 160, 40}));
    }
}

TEST(CommonCtrlTest, BitmapsAreCopiedFromTheirCornerAndCutToTheControl)
{
    SolidBitmap big(30, 30, RGB(10, 20, 30));
    ButtonCtrlEx button(nullptr, 5, 5, 25, 15);
    button.SetUseBitmap(1);
    button.SetBitmaps(big, nullptr, nullptr, nullptr);
    DibCanvas canvas(40, 40, kPaper);
    EXPECT_EQ(button.Draw(canvas.Dc()), 1) << "an empty text ends the drawing after the bitmap";
    EXPECT_TRUE(SameRect(canvas.InkBounds(kPaper), RECT{5, 5, 25, 15}));
    EXPECT_TRUE(SameRect(button.GetTextRect(), RECT{0, 0, 0, 0})) << "no text, no text rectangle";

    EXPECT_EQ(button.DrawBitmap(canvas.Dc(), nullptr), 1);
    EXPECT_EQ(button.DrawBitmap(nullptr, big), 1);
    EXPECT_EQ(button.DrawBitmapAt(canvas.Dc(), nullptr, 0, 0, 5, 5), 1);
    canvas.Fill(kPaper);
    EXPECT_EQ(button.DrawBitmapAt(canvas.Dc(), big, 30, 2, 4, 6), 0);
    EXPECT_TRUE(SameRect(canvas.InkBounds(kPaper), RECT{30, 2, 34, 8}));
}

TEST(CommonCtrlTest, AMissingStateBitmapStillLetsTheTextBeDrawn)
{
    ExactFont font;
    ButtonCtrlEx button(nullptr, 0, 0, 100, 30);
    button.SetUseBitmap(1);
    button.SetFont(font);
    button.SetText(L"OK");
    DibCanvas canvas(100, 30, kPaper);
    EXPECT_EQ(button.Draw(canvas.Dc()), 1);
    EXPECT_EQ(InkColor(canvas, {0, 0, 100, 30}, kPaper), 0x333333);
}

TEST(CommonCtrlTest, AnInvisibleControlDrawsNothing)
{
    SolidBitmap bitmap(10, 10, RGB(1, 2, 3));
    ButtonCtrlEx button(nullptr, 0, 0, 10, 10);
    button.SetUseBitmap(1);
    button.SetBitmaps(bitmap, bitmap, bitmap, bitmap);
    button.SetVisible(false);
    DibCanvas canvas(10, 10, kPaper);
    EXPECT_EQ(button.Draw(canvas.Dc()), 0);
    EXPECT_TRUE(canvas.InkIn({0, 0, 10, 10}, kPaper).empty());
}

TEST(ButtonColorCtrlExTest, FillsBorderAndBackgroundByStateAndLeavesZeroColoursUnfilled)
{
    const COLORREF kBorder = RGB(200, 0, 0), kBack = RGB(0, 0, 200);
    struct Case
    {
        const char* szName;
        COLORREF clrBorder, clrBack;
        COLORREF clrEdge, clrCentre;
    };
    const Case cases[] = {
        {"border and background", kBorder, kBack, kBorder, kBack},
        {"background 0 shows the border fill everywhere", kBorder, 0, kBorder, kBorder},
        {"border 0 leaves the edge unpainted", 0, kBack, kPaper, kBack},
        {"both 0 draw nothing", 0, 0, kPaper, kPaper},
    };
    for (const Case& c : cases) {
        ButtonColorCtrlEx button(nullptr, 10, 10, 50, 30);
        button.SetBorderWidth(2);
        button.SetBorderColors(RGB(9, 9, 9), c.clrBorder, RGB(9, 9, 9), RGB(9, 9, 9));
        button.SetBkColors(RGB(8, 8, 8), c.clrBack, RGB(8, 8, 8), RGB(8, 8, 8));
        button.OnMouseMove(20, 20);  // hover selects the second colours
        DibCanvas canvas(60, 40, kPaper);
        button.Draw(canvas.Dc());
        EXPECT_EQ(canvas.Pixel(10, 10), c.clrEdge) << c.szName;
        EXPECT_EQ(canvas.Pixel(11, 20), c.clrEdge) << c.szName;
        EXPECT_EQ(canvas.Pixel(30, 20), c.clrCentre) << c.szName;
        EXPECT_EQ(canvas.Pixel(50, 20), kPaper) << c.szName << ": the right edge is outside";
    }
}

TEST(ButtonColorWithTitleCtrlTest, PlacesIconTitleAndTextByTheirOffsets)
{
    ExactFont font(14), titleFont(16);
    SolidBitmap icon(20, 20, RGB(0, 150, 0));
    ButtonColorWithTitleCtrl button(nullptr, 20, 10, 220, 90);
    button.SetBkColors(RGB(240, 240, 240), RGB(240, 240, 240), RGB(240, 240, 240), RGB(240, 240, 240));
    button.SetIcon(icon);
    button.SetIconRect(5, 6, 12, 14);
    button.SetTitle(L"Title");
    button.SetTitleFont(titleFont);
    button.SetTitleColor(RGB(200, 0, 0));
    button.SetTitleRect(40, 5, 200, 30);
    button.SetText(L"text");
    button.SetFont(font);
    button.SetTextRect(40, 40, 200, 80);
    button.SetTextColors(RGB(0, 0, 200), 0, 0, 0);
    button.SetTextFormat(DT_LEFT | DT_TOP | DT_SINGLELINE);

    DibCanvas canvas(240, 100, kPaper);
    EXPECT_EQ(button.Draw(canvas.Dc()), 1);
    const COLORREF kBack = RGB(240, 240, 240);
    EXPECT_EQ(canvas.Pixel(25, 16), RGB(0, 150, 0));
    EXPECT_EQ(canvas.Pixel(36, 29), RGB(0, 150, 0)) << "icon is 12 x 14 from (25, 16)";
    EXPECT_EQ(canvas.Pixel(37, 16), kBack);
    EXPECT_EQ(InkColor(canvas, {60, 15, 220, 40}, kBack), RGB(200, 0, 0)) << "title colour in the title rectangle";
    EXPECT_EQ(InkColor(canvas, {60, 50, 220, 90}, kBack), RGB(0, 0, 200)) << "state colour in the text rectangle";
    EXPECT_TRUE(canvas.InkIn({60, 40, 220, 50}, kBack).empty()) << "nothing between title and text";
}

namespace {

// A title button whose text lookup, the first time, runs a hook: the moment
// in a draw where another thread's draw of the same control can come in.
class HookedTitleButton : public ButtonColorWithTitleCtrl
{
public:
    using ButtonColorWithTitleCtrl::ButtonColorWithTitleCtrl;
    std::wstring GetText() const override
    {
        if (hook) {
            auto run = std::move(hook);
            hook = nullptr;
            run();
        }
        return ButtonColorWithTitleCtrl::GetText();
    }
    mutable std::function<void()> hook;
};

// A tile as the survey page has them: title and text in different colours,
// a border and text colour of its own on hover.
void MakeTile(ButtonColorWithTitleCtrl& tile, HFONT titleFont, HFONT font)
{
    tile.SetBorderWidth(2);
    tile.SetBorderColors(RGB(250, 250, 252), RGB(6, 103, 236), RGB(6, 103, 236), RGB(250, 250, 252));
    tile.SetBkColors(RGB(240, 240, 240), RGB(240, 240, 240), RGB(240, 240, 240), RGB(240, 240, 240));
    tile.SetTitle(L"Stream Saver");
    tile.SetTitleFont(titleFont);
    tile.SetTitleColor(RGB(200, 0, 0));
    tile.SetTitleRect(10, 5, 200, 30);
    tile.SetText(L"Saves streams");
    tile.SetFont(font);
    tile.SetTextRect(10, 40, 200, 80);
    tile.SetTextColors(RGB(0, 0, 200), RGB(0, 150, 0), RGB(0, 150, 0), RGB(0, 0, 200));
    tile.SetTextFormat(DT_LEFT | DT_TOP | DT_SINGLELINE);
}

} // namespace

// A draw keeps the colours it picked at its start: another draw of the same
// control in another state, which comes in meanwhile, does not give it its
// text colour.
TEST(ButtonColorWithTitleCtrlTest, ADrawKeepsItsColoursWhileAnotherDrawOfTheControlRuns)
{
    ExactFont font(14), titleFont(16);
    HookedTitleButton tile(nullptr, 0, 0, 220, 90);
    MakeTile(tile, titleFont, font);
    const COLORREF kBack = RGB(240, 240, 240);
    DibCanvas outer(220, 90, kPaper), inner(220, 90, kPaper);
    tile.hook = [&] {
        // The pointer comes over the tile and the repaint thread draws it.
        tile.OnMouseMove(100, 50);
        tile.Draw(inner.Dc());
    };
    EXPECT_EQ(tile.Draw(outer.Dc()), 1);
    EXPECT_EQ(inner.Pixel(0, 0), RGB(6, 103, 236)) << "the inner draw was the hover look";
    EXPECT_EQ(InkColor(inner, {10, 40, 210, 80}, kBack), RGB(0, 150, 0));
    // The outer draw is the normal look throughout.
    EXPECT_EQ(outer.Pixel(0, 0), RGB(250, 250, 252));
    EXPECT_EQ(InkColor(outer, {10, 5, 210, 30}, kBack), RGB(200, 0, 0)) << "title";
    EXPECT_EQ(InkColor(outer, {10, 40, 210, 80}, kBack), RGB(0, 0, 200)) << "text in the normal state's colour";
}

// The repaint thread and the UI thread draw the same tile at once: every
// frame has its title in the title colour and its text in the text colour.
TEST(ButtonColorWithTitleCtrlTest, TwoThreadsDrawingOneTileNeverSwapItsColours)
{
    ExactFont font(14), titleFont(16);
    ButtonColorWithTitleCtrl tile(nullptr, 0, 0, 220, 90);
    MakeTile(tile, titleFont, font);
    const COLORREF kBack = RGB(240, 240, 240);
    std::atomic<int> wrong{0};
    auto draw = [&] {
        DibCanvas canvas(220, 90, kPaper);
        for (int i = 0; i < 300; ++i) {
            tile.Draw(canvas.Dc());
            if (InkColor(canvas, {10, 5, 210, 30}, kBack) != RGB(200, 0, 0) ||
                InkColor(canvas, {10, 40, 210, 80}, kBack) != RGB(0, 0, 200))
                ++wrong;
            canvas.Fill(kPaper);
        }
    };
    std::thread other(draw);
    draw();
    other.join();
    EXPECT_EQ(wrong, 0);
}

TEST(HyLinkCtrlExTest, UsesTheHoverFontWhileHoveredOrPressed)
{
    ExactFont small(12), large(28);
    auto inkHeight = [&](HyLinkCtrlEx& link, HFONT hContextFont) {
        DibCanvas canvas(200, 40, kPaper);
        HGDIOBJ hOld = hContextFont ? SelectObject(canvas.Dc(), hContextFont) : nullptr;
        link.Draw(canvas.Dc());
        if (hOld)
            SelectObject(canvas.Dc(), hOld);
        RECT rc = canvas.InkBounds(kPaper);
        return rc.bottom - rc.top;
    };
    HyLinkCtrlEx link(nullptr, 0, 0, 200, 40);
    link.SetText(L"More Info");
    link.SetFont(small);
    link.SetHoverFont(large);
    const int nNormal = inkHeight(link, nullptr);
    link.OnMouseMove(10, 10);
    const int nHover = inkHeight(link, nullptr);
    link.OnLButtonDown(10, 10);
    const int nPressed = inkHeight(link, nullptr);
    EXPECT_GT(nHover, nNormal + 5);
    EXPECT_EQ(nPressed, nHover);

    HyLinkCtrlEx bare(nullptr, 0, 0, 200, 40);
    bare.SetText(L"More Info");
    bare.SetFont(small);
    bare.OnMouseMove(10, 10);
    EXPECT_EQ(inkHeight(bare, large), nHover) << "without a hover font the context's font is used";
}

TEST(CheckButtonCtrlExTest, DrawsImageAndTextInTheirRectanglesAndRecordsTheMeasuredText)
{
    ExactFont font(14);
    SolidBitmap unchecked(14, 14, RGB(100, 100, 100)), checked(14, 14, RGB(0, 0, 200));
    CheckButtonCtrlEx box(nullptr, 20, 98, 480, 128);
    box.SetUseBitmap(1);
    box.SetBitmaps(unchecked, unchecked, unchecked, nullptr);
    box.SetCheckedBitmaps(checked, checked, checked, nullptr);
    box.SetImageRect(0, 3, 14, 14);
    box.SetTextRect(24, 2, 435, 30);
    box.SetTextFormat(DT_WORDBREAK);
    box.SetTextColors(0x4A4A4A, 0x4A4A4A, 0x4A4A4A, 0x4A4A4A);
    box.SetFont(font);
    box.SetText(L"Remove the configuration");

    DibCanvas canvas(500, 140, kPaper);
    HGDIOBJ hOld = SelectObject(canvas.Dc(), font);  // measured in the context's font
    EXPECT_EQ(box.Draw(canvas.Dc()), 1);
    SelectObject(canvas.Dc(), hOld);
    EXPECT_EQ(canvas.Pixel(20, 101), RGB(100, 100, 100));
    EXPECT_EQ(canvas.Pixel(33, 114), RGB(100, 100, 100));
    EXPECT_EQ(canvas.Pixel(34, 101), kPaper);
    RECT ink = canvas.InkBounds(kPaper);
    EXPECT_EQ(InkColor(canvas, {44, 98, 480, 128}, kPaper), 0x4A4A4A);
    EXPECT_GE(ink.right, 60);

    RECT last = box.GetTextRect();
    EXPECT_EQ(last.left, 44);
    EXPECT_EQ(last.top, 100);
    EXPECT_GT(last.right, 60);
    EXPECT_LT(last.right, 44 + 435) << "measured to the text, not the rectangle";

    box.SetCheck(1);
    canvas.Fill(kPaper);
    box.Draw(canvas.Dc());
    EXPECT_EQ(canvas.Pixel(25, 106), RGB(0, 0, 200));

    box.SetUseBitmap(0);
    canvas.Fill(kPaper);
    box.Draw(canvas.Dc());
    EXPECT_EQ(canvas.Pixel(25, 106), kPaper) << "without use-bitmap only the text is drawn";
    EXPECT_FALSE(canvas.InkIn({44, 98, 480, 128}, kPaper).empty());
}

namespace {
class TestOwnerDrawButton : public ButtonCtrl
{
public:
    int Draw(HDC) override { return 0; }
};
} // namespace

TEST(ButtonCtrlTest, DrawItemFillsBorderAndTheFillOfThePushState)
{
    TestOwnerDrawButton button;
    button.SetId(7);
    button.SetBorder(2, RGB(200, 0, 0));
    button.SetFillColors(RGB(0, 0, 200), RGB(0, 200, 0));
    DibCanvas canvas(40, 30, kPaper);
    DRAWITEMSTRUCT item = {};
    item.CtlID = 7;
    item.hDC = canvas.Dc();
    item.rcItem = {0, 0, 40, 30};

    EXPECT_EQ(button.DrawItem(&item), 1);
    EXPECT_EQ(canvas.Pixel(0, 0), RGB(200, 0, 0));
    EXPECT_EQ(canvas.Pixel(20, 15), RGB(0, 200, 0));
    item.itemState = ODS_SELECTED;
    EXPECT_EQ(button.DrawItem(&item), 1);
    EXPECT_EQ(canvas.Pixel(20, 15), RGB(0, 0, 200));

    canvas.Fill(kPaper);
    item.CtlID = 8;
    EXPECT_EQ(button.DrawItem(&item), 0) << "another button's item";
    EXPECT_EQ(canvas.Pixel(20, 15), kPaper);
}

// Workers replace page texts while the repaint thread draws them.
TEST(CommonCtrlTest, TextReplacedByAnotherThreadIsAlwaysReadWhole)
{
    const std::wstring a(300, L'a'), b(5, L'b');
    ButtonCtrlEx button(nullptr, 0, 0, 200, 30);
    button.SetText(a.c_str());
    std::atomic<bool> bStop{false};
    std::thread writer([&] {
        for (int i = 0; !bStop; ++i)
            button.SetText(i % 2 ? a.c_str() : b.c_str());
    });
    DibCanvas canvas(200, 30, kPaper);
    int nTorn = 0;
    for (int i = 0; i < 20000; ++i) {
        std::wstring text = button.GetText();
        if (text != a && text != b)
            ++nTorn;
        if (i % 100 == 0)
            button.Draw(canvas.Dc());
    }
    bStop = true;
    writer.join();
    EXPECT_EQ(nTorn, 0);
}
