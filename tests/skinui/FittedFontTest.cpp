// A text that does not fit its control is drawn in the largest smaller copy
// of the control's font in which it does: measured in the fonts really
// selected, and seen in the ink the controls leave on a DIB.
#include "skinui/ButtonColorCtrlEx.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/FittedFont.h"
#include "skinui/HyLinkCtrlEx.h"
#include "skinui/StaticCtrl.h"
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace skintest;

namespace {

const COLORREF kPaper = RGB(255, 255, 255);
const COLORREF kInk = RGB(0, 0, 0);
const wchar_t kLong[] = L"Kattintson a telepítés megkezdéséhez";
const wchar_t kShort[] = L"Install";

int HeightOf(HFONT hFont)
{
    LOGFONTW lf = {};
    GetObjectW(hFont, sizeof(lf), &lf);
    return std::abs(lf.lfHeight);
}

int WidthIn(HFONT hFont, const std::wstring& strText, int nRoom, UINT uFormat)
{
    DibCanvas canvas(1, 1);
    return FittedFont::TextWidth(canvas.Dc(), hFont, strText, nRoom, uFormat);
}

// The base font at another height.
class ResizedFont : public OwnedGdiObject<HFONT>
{
public:
    ResizedFont(HFONT hBase, int nHeight)
    {
        LOGFONTW lf = {};
        GetObjectW(hBase, sizeof(lf), &lf);
        lf.lfHeight = -nHeight;
        m_hObject = CreateFontIndirectW(&lf);
    }
};

} // namespace

TEST(FittedFontTest, TheLargestCopyInWhichTheTextFitsIsChosen)
{
    ExactFont base(27, L"Tahoma", FW_NORMAL);
    const struct {
        const wchar_t* text;
        int room;
        UINT format;
        bool keepsBase;
    } kCases[] = {
        {kShort, 200, DT_CENTER | DT_VCENTER | DT_SINGLELINE, true},
        {kLong, 172, DT_CENTER | DT_VCENTER | DT_SINGLELINE, false},
        {kLong, 172, DT_VCENTER, false},                       // one line without the single-line flag too
        {L"Click to install the add-on now", 120, DT_CENTER | DT_WORDBREAK, true},   // wraps at blanks
        {L"Installationsvorgang", 120, DT_CENTER | DT_WORDBREAK, false},             // one word cannot wrap
        {L"", 1, DT_SINGLELINE, true},
        {kLong, 0, DT_SINGLELINE, true},                       // no room at all: nothing to fit
    };
    FittedFont fitted;
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "room " << c.room << ", format " << c.format);
        const HFONT hFont = fitted.Fit(base, c.text, c.room, c.format);
        if (c.keepsBase) {
            EXPECT_EQ(hFont, static_cast<HFONT>(base));
            continue;
        }
        ASSERT_NE(hFont, static_cast<HFONT>(base));
        EXPECT_LE(WidthIn(hFont, c.text, c.room, c.format), c.room);
        const int nHeight = HeightOf(hFont);
        EXPECT_LT(nHeight, 27);
        ResizedFont larger(base, nHeight + 1);
        EXPECT_GT(WidthIn(larger, c.text, c.room, c.format), c.room) << "a larger copy fits too";
        // The copy keeps the base's face and weight.
        LOGFONTW lfBase = {}, lfCopy = {};
        GetObjectW(base, sizeof(lfBase), &lfBase);
        GetObjectW(hFont, sizeof(lfCopy), &lfCopy);
        EXPECT_STREQ(lfCopy.lfFaceName, lfBase.lfFaceName);
        EXPECT_EQ(lfCopy.lfWeight, lfBase.lfWeight);
        // Asked again, the same copy comes back.
        EXPECT_EQ(fitted.Fit(base, c.text, c.room, c.format), hFont);
    }
    // Where nothing fits, the smallest copy is the best there is.
    const HFONT hTiny = fitted.Fit(base, kLong, 10, DT_SINGLELINE);
    ASSERT_NE(hTiny, nullptr);
    EXPECT_EQ(HeightOf(hTiny), FittedFont::kSmallestHeight);
}

// Every kind of control that draws a text keeps a long text inside its text
// area, with its margins free; a text that fits keeps the given font.
TEST(FittedFontTest, ControlsDrawALongTextWhole)
{
    ExactFont font(27, L"Tahoma", FW_NORMAL);
    const RECT rc = {10, 10, 190, 50};
    const struct {
        const char* what;
        std::function<std::unique_ptr<CommonCtrl>()> make;
        RECT area;
    } kCases[] = {
        {"label", [&] { return std::make_unique<StaticCtrl>(nullptr, rc.left, rc.top, rc.right, rc.bottom); }, rc},
        {"button", [&] { return std::make_unique<ButtonCtrlEx>(nullptr, rc.left, rc.top, rc.right, rc.bottom); }, rc},
        {"colour button",
         [&] { return std::make_unique<ButtonColorCtrlEx>(nullptr, rc.left, rc.top, rc.right, rc.bottom); }, rc},
        {"colour button with a border",
         [&] {
             auto button = std::make_unique<ButtonColorCtrlEx>(nullptr, rc.left, rc.top, rc.right, rc.bottom);
             button->SetBorderWidth(15);
             return button;
         },
         {25, 25, 175, 35}},
        {"link", [&] { return std::make_unique<HyLinkCtrlEx>(nullptr, rc.left, rc.top, rc.right, rc.bottom); }, rc},
        {"check box with a text rectangle",
         [&] {
             auto box = std::make_unique<CheckButtonCtrlEx>(nullptr, rc.left, rc.top, rc.right + 60, rc.bottom);
             box->SetTextRect(30, 0, 150, 40);
             return box;
         },
         {40, 10, 190, 50}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CommonCtrl> ctrl = c.make();
        ctrl->SetTextColors(kInk, kInk, kInk, kInk);
        ctrl->SetCurTextColor(kInk);
        ctrl->SetFont(font);
        ctrl->SetText(kShort);
        EXPECT_EQ(ctrl->GetDrawFont(), static_cast<HFONT>(font));

        ctrl->SetText(kLong);
        DibCanvas canvas(260, 60, kPaper);
        ASSERT_EQ(ctrl->Draw(canvas.Dc()), 1);
        const RECT ink = canvas.InkBounds(kPaper);
        EXPECT_GE(ink.left, c.area.left + 2) << "cut or crowded at the left";
        EXPECT_LE(ink.right, c.area.right - 2) << "cut or crowded at the right";
        EXPECT_NE(ctrl->GetDrawFont(), static_cast<HFONT>(font));

        // The short text again: the given font again.
        ctrl->SetText(kShort);
        EXPECT_EQ(ctrl->GetDrawFont(), static_cast<HFONT>(font));
    }
}

TEST(FittedFontTest, AWiderControlOrAHoveredLinkRefits)
{
    ExactFont font(27, L"Tahoma", FW_NORMAL);
    ExactFont underlined(27, L"Tahoma", FW_NORMAL);
    StaticCtrl label(nullptr, 10, 10, 190, 50);
    label.SetFont(font);
    label.SetText(kLong);
    ASSERT_NE(label.GetDrawFont(), static_cast<HFONT>(font));
    const RECT wide = {0, 10, 700, 50};
    label.SetRect(&wide);
    EXPECT_EQ(label.GetDrawFont(), static_cast<HFONT>(font));

    // The hover font of a link shrinks as its normal font does.
    HyLinkCtrlEx link(nullptr, 10, 10, 190, 50);
    link.SetTextColors(kInk, kInk, kInk, kInk);
    link.SetFont(font);
    link.SetHoverFont(underlined);
    link.SetText(kLong);
    link.OnMouseMove(50, 30);
    DibCanvas canvas(260, 60, kPaper);
    ASSERT_EQ(link.Draw(canvas.Dc()), 1);
    const RECT ink = canvas.InkBounds(kPaper);
    EXPECT_GE(ink.left, 12);
    EXPECT_LE(ink.right, 188);
}
