// The progress bar's filled width and the label's vertical centring and line
// measuring, read back from a DIB or a real window.
#include "skinui/LangText.h"
#include "skinui/ProcessCtrl.h"
#include "skinui/StaticCtrl.h"
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace skintest;

namespace {

const COLORREF kPaper = RGB(255, 255, 255);
const COLORREF kDone = RGB(240, 140, 0);
const COLORREF kRest = RGB(220, 220, 220);
const COLORREF kBorder = RGB(90, 90, 90);

int CountInRow(const DibCanvas& canvas, int y, COLORREF clr)
{
    int n = 0;
    for (int x = 0; x < canvas.Width(); ++x)
        n += canvas.Pixel(x, y) == clr;
    return n;
}

int TextWidth(HDC hdc, const std::wstring& strText)
{
    SIZE size = {};
    GetTextExtentPoint32W(hdc, strText.c_str(), static_cast<int>(strText.size()), &size);
    return size.cx;
}

} // namespace

TEST(ProcessCtrlTest, TheFilledWidthFollowsThePositionWithinTheRange)
{
    struct Case
    {
        int nMin, nMax, nPos, nBorder, nWidth;
        int nDone;
    };
    const Case cases[] = {
        {0, 100, 50, 1, 202, 100},
        {0, 100, 0, 1, 202, 0},
        {0, 100, 100, 1, 202, 200},
        {0, 1000, 333, 0, 300, 99},   // 99.9 truncated
        {10, 20, 15, 0, 100, 50},
        {0, 100, 150, 1, 202, 200},   // beyond the range: never past the bar
        {0, 100, -20, 1, 202, 0},
        {0, 0, 5, 0, 100, 0},         // an empty range fills nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nMin << ".." << c.nMax << " at " << c.nPos);
        ProcessCtrl bar(nullptr, 5, 4, 5 + c.nWidth, 16);
        bar.SetRange(c.nMin, c.nMax);
        bar.SetBorder(c.nBorder, kBorder);
        bar.SetColors(kDone, kRest);
        bar.SetPos(c.nPos);  // no parent: nothing is drawn, and nothing breaks
        DibCanvas canvas(c.nWidth + 20, 20, kPaper);
        EXPECT_EQ(bar.Draw(canvas.Dc()), 1);
        EXPECT_EQ(CountInRow(canvas, 10, kDone), c.nDone);
        EXPECT_EQ(CountInRow(canvas, 10, kRest), c.nWidth - 2 * c.nBorder - c.nDone);
        EXPECT_EQ(CountInRow(canvas, 10, kBorder), 2 * c.nBorder);
        EXPECT_EQ(canvas.Pixel(4, 10), kPaper);
        EXPECT_EQ(canvas.Pixel(5 + c.nWidth, 10), kPaper);
        if (c.nBorder) {
            EXPECT_EQ(canvas.Pixel(50, 4), kBorder);
        }
    }
}

TEST(ProcessCtrlTest, WithBitmapsTheTrackIsCoveredByTheFilledPart)
{
    SolidBitmap track(219, 10, kRest), fill(219, 10, kDone);
    ProcessCtrl bar(nullptr, 10, 0, 229, 10);
    bar.SetUseBitmap(1);
    bar.SetBitmaps(track, fill, nullptr, nullptr);
    bar.SetRange(0, 100);
    bar.SetPos(40);
    DibCanvas canvas(240, 10, kPaper);
    bar.Draw(canvas.Dc());
    EXPECT_EQ(CountInRow(canvas, 5, kDone), 87);  // 40 x 219 / 100
    EXPECT_EQ(CountInRow(canvas, 5, kRest), 219 - 87);
    EXPECT_EQ(canvas.Pixel(10, 5), kDone);
}

TEST(ProcessCtrlTest, SetPosDrawsStraightOntoTheParentWindow)
{
    RecorderWindow window(240, 40, true);
    window.onPaint = [] {};  // the owner paints nothing of its own
    Pump();
    ProcessCtrl bar(window.Hwnd(), 10, 10, 210, 20);
    bar.SetColors(kDone, kRest);
    bar.SetPos(25);
    DibCanvas canvas(240, 40, kPaper);
    CaptureClient(window.Hwnd(), canvas);
    EXPECT_EQ(CountInRow(canvas, 15, kDone), 50);
    EXPECT_EQ(CountInRow(canvas, 15, kRest), 150);
    bar.SetVisible(false);
    EXPECT_EQ(bar.Draw(nullptr), 0);
}

TEST(StaticCtrlTest, AnEditControlFormatCentresShortTextVertically)
{
    // A cell height of 16: two lines measure 32 pixels.
    LOGFONTW lf = {};
    lf.lfHeight = 16;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    wcscpy(lf.lfFaceName, L"Tahoma");
    HFONT hFont = CreateFontIndirectW(&lf);
    struct Case
    {
        const wchar_t* szText;
        int nControlHeight;
        int nShift;
    };
    const Case cases[] = {
        {L"first line\nsecond line", 60, 14},
        {L"one line", 60, 22},
        {L"1\n2\n3\n4\n5", 60, 0},  // taller than the control: not moved
    };
    for (const Case& c : cases) {
        auto inkTop = [&](UINT uFormat) {
            StaticCtrl label(nullptr, 10, 10, 210, 10 + c.nControlHeight);
            label.SetFont(hFont);
            label.SetCurTextColor(RGB(55, 55, 55));
            label.SetTextFormat(uFormat);
            label.SetText(c.szText);
            DibCanvas canvas(220, 200, kPaper);
            EXPECT_EQ(label.Draw(canvas.Dc()), 1);
            return canvas.InkBounds(kPaper).top;
        };
        EXPECT_EQ(inkTop(DT_WORDBREAK | DT_EDITCONTROL) - inkTop(DT_WORDBREAK), c.nShift) << c.nControlHeight;
    }
    DeleteObject(hFont);
}

TEST(StaticCtrlTest, APictureLabelShowsItsFirstBitmapAndRecordsTheMeasuredText)
{
    SolidBitmap picture(30, 30, RGB(0, 120, 0));
    ExactFont font(14);
    StaticCtrl label(nullptr, 5, 5, 35, 35);
    label.SetUseBitmap(1);
    label.SetBitmaps(picture, nullptr, nullptr, nullptr);
    DibCanvas canvas(40, 40, kPaper);
    label.Draw(canvas.Dc());
    EXPECT_EQ(canvas.Pixel(5, 5), RGB(0, 120, 0));
    EXPECT_EQ(canvas.Pixel(34, 34), RGB(0, 120, 0));
    EXPECT_EQ(canvas.Pixel(35, 35), kPaper);

    StaticCtrl text(nullptr, 0, 0, 300, 30);
    text.SetFont(font);
    text.SetTextFormat(DT_LEFT | DT_SINGLELINE);
    text.SetText(L"Version");
    DibCanvas canvas2(300, 30, kPaper);
    text.Draw(canvas2.Dc());
    HGDIOBJ hOld = SelectObject(canvas2.Dc(), font);
    const int nWidth = TextWidth(canvas2.Dc(), L"Version");
    SelectObject(canvas2.Dc(), hOld);
    EXPECT_EQ(text.GetTextRect().right - text.GetTextRect().left, nWidth);
}

class LineMeasure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hOld = SelectObject(m_canvas.Dc(), m_font);
        ASSERT_EQ(GetSystemDefaultLangID() & 0x3ff, LANG_ENGLISH) << "these cases expect an English system";
    }
    void TearDown() override { SelectObject(m_canvas.Dc(), m_hOld); }

    std::vector<int> Measure(const wchar_t* szText, int nWidth)
    {
        StaticCtrl label(nullptr, 0, 0, 400, 100);
        label.SetText(szText);
        label.MeasureLines(m_canvas.Dc(), nWidth);
        return label.GetLineWidths();
    }
    int W(const wchar_t* szText) { return TextWidth(m_canvas.Dc(), szText); }

    DibCanvas m_canvas{10, 10};
    ExactFont m_font{16, L"Tahoma", FW_NORMAL};
    HGDIOBJ m_hOld = nullptr;
};

TEST_F(LineMeasure, ATextThatFitsIsOneLineOfItsWidth)
{
    EXPECT_EQ(Measure(L"Start now", 400), std::vector<int>{W(L"Start now")});
    EXPECT_EQ(Measure(L"Start now", W(L"Start now")), std::vector<int>{W(L"Start now")});
}

TEST_F(LineMeasure, TextWithBlanksWrapsPerWordAndAMovedWordKeepsItsBlank)
{
    // "gamma" moves to the second line measured with its blank; "delta" then
    // follows it without one, being measured as at a line start.
    const int nWidth = W(L" gamma") + W(L"delta") + 1;
    ASSERT_LT(nWidth, W(L"alpha") + W(L" beta") + W(L" gamma"));
    EXPECT_EQ(Measure(L"alpha beta gamma delta", nWidth),
              (std::vector<int>{W(L"alpha") + W(L" beta"), W(L" gamma") + W(L"delta")}));
    // A word wider than the line stands alone.
    EXPECT_EQ(Measure(L"a verylongwordindeed b", W(L"a b")),
              (std::vector<int>{W(L"a"), W(L" verylongwordindeed"), W(L"b")}));
}

TEST_F(LineMeasure, TextWithoutBlanksWrapsPerCharacter)
{
    const int nWidth = W(L"0000");
    EXPECT_EQ(Measure(L"0000000000", nWidth), (std::vector<int>{W(L"0000"), W(L"0000"), W(L"00")}));
    EXPECT_EQ(Measure(L"00000", nWidth - 1), (std::vector<int>{W(L"000"), W(L"00")}));
}

TEST_F(LineMeasure, ALabelMeasuresItsLinesOnceAndOnlyWhenAsked)
{
    StaticCtrl label(nullptr, 0, 0, 400, 40);
    label.SetFont(m_font);
    label.SetTextFormat(DT_LEFT | DT_WORDBREAK);
    label.SetText(L"Installing now");
    DibCanvas canvas(400, 40);
    label.Draw(canvas.Dc());
    EXPECT_TRUE(label.GetLineWidths().empty()) << "measuring is off by default";

    label.SetMeasureLines(true);
    label.Draw(canvas.Dc());
    EXPECT_EQ(label.GetLineWidths(), std::vector<int>{W(L"Installing now")});
    label.SetText(L"A much longer text than before");
    label.Draw(canvas.Dc());
    EXPECT_EQ(label.GetLineWidths(), std::vector<int>{W(L"Installing now")}) << "measured once only";
}

namespace {

// A label whose text lookup, the first time, runs a hook: the moment in a
// draw where another thread can change the label.
class HookedLabel : public StaticCtrl
{
public:
    using StaticCtrl::StaticCtrl;
    std::wstring GetText() const override
    {
        if (hook) {
            auto run = std::move(hook);
            hook = nullptr;
            run();
        }
        return StaticCtrl::GetText();
    }
    mutable std::function<void()> hook;
};

} // namespace

// A label whose font is changed while it is drawn puts the context's font
// back as it found it, so that what is drawn after it into the same context
// is not in the label's font.
TEST(StaticCtrlTest, AFontChangedDuringADrawDoesNotStayInTheContext)
{
    ExactFont font(16);
    DibCanvas canvas(220, 60, kPaper);
    const HGDIOBJ before = GetCurrentObject(canvas.Dc(), OBJ_FONT);
    ASSERT_NE(before, static_cast<HGDIOBJ>(static_cast<HFONT>(font)));
    HookedLabel label(nullptr, 10, 10, 210, 50);
    label.SetFont(font);
    label.SetCurTextColor(RGB(55, 55, 55));
    label.SetText(L"label");
    label.hook = [&] { label.SetFont(nullptr); };
    EXPECT_EQ(label.Draw(canvas.Dc()), 1);
    EXPECT_EQ(GetCurrentObject(canvas.Dc(), OBJ_FONT), before);

    // A font given to a label drawn without one takes effect from its next draw.
    HookedLabel other(nullptr, 10, 10, 210, 50);
    other.SetText(L"label");
    other.hook = [&] { other.SetFont(font); };
    EXPECT_EQ(other.Draw(canvas.Dc()), 1);
    EXPECT_EQ(GetCurrentObject(canvas.Dc(), OBJ_FONT), before);
}
