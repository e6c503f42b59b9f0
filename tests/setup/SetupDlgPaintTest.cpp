#include <gtest/gtest.h>

#include <windows.h>
#include <process.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "setup/FramePixels.h"
#include "setup/PaintLock.h"
#include "setup/RillvaneDazadSetupDlg.h"
#include "skinui/AppInstance.h"
#include "support/WaitUntil.h"
#include "skinui/CheckButtonCtrlEx.h"

// The page painters and the install animation of the main dialog, with the
// skin bitmaps of setup.exe and, where painting is looked at, a real window.

namespace {

constexpr int kWidth = 622;
constexpr int kHeight = 405;

using testsupport::kHangGuardMs;
using testsupport::WaitUntil;

// A pixel (blue, green, red) as GetPixel gives it.
COLORREF AsColorRef(const BYTE* pixel)
{
    return RGB(pixel[2], pixel[1], pixel[0]);
}

// A borderless window of the dialog's size whose device context the
// painters use; nothing pumps its messages, so only they draw into it.
class PageWindow
{
public:
    explicit PageWindow(int height = kHeight)
    {
        m_hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, height, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    ~PageWindow() { DestroyWindow(m_hWnd); }
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    HWND Get() const { return m_hWnd; }
    COLORREF Pixel(int x, int y) const
    {
        HDC hdc = GetDC(m_hWnd);
        const COLORREF clr = GetPixel(hdc, x, y);
        ReleaseDC(m_hWnd, hdc);
        return clr;
    }

private:
    HWND m_hWnd;
};

// The dialog with the animation prepared as initialisation does it.  It
// keeps the uninstall role, in which the page controls are not touched by
// the frame renderers.
class AnimatedDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_hInstance = GetModuleHandleW(nullptr);
        dialog.PrepareAnimation();
        ASSERT_NE(dialog.bmProductWhite.GetPixels(), nullptr) << "the skin bitmaps are linked in";
        ASSERT_EQ(dialog.ptSprite.x, 184);
        ASSERT_EQ(dialog.ptSprite.y, 52);
    }
    void TearDown() override
    {
        StopRenderThread();
        delete[] dialog.pFramePixels[0];
        delete[] dialog.pFramePixels[1];
        delete[] dialog.pDistTable;
        delete[] dialog.pRingColors;
        delete[] dialog.pBgPixels;
    }

    void StartRenderThread()
    {
        m_hRender = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RenderThreadProc, &dialog, 0, nullptr));
        ASSERT_NE(m_hRender, nullptr);
    }
    void StopRenderThread()
    {
        if (!m_hRender)
            return;
        dialog.bStop = 1;
        EXPECT_EQ(WaitForSingleObject(m_hRender, kHangGuardMs), WAIT_OBJECT_0)
            << "the producer ends when the dialog stops";
        CloseHandle(m_hRender);
        m_hRender = nullptr;
    }
    std::vector<BYTE> Frame(int index) const
    {
        const BYTE* frame = dialog.pFramePixels[index];
        return std::vector<BYTE>(frame, frame + kWidth * kHeight * 4);
    }
    // The composed pixel at (x, y) as a COLORREF-sized value.
    DWORD Composed(int x, int y) const
    {
        return reinterpret_cast<const DWORD*>(dialog.pComposePixels)[y * kWidth + x];
    }
    static DWORD PictureRgb(const BMData& picture, int column, int row)
    {
        return PixelToRGB(picture.GetPixels() + (row * picture.GetWidth() + column) * 4);
    }

    RillvaneDazadSetupDlg dialog;
    HANDLE m_hRender = nullptr;
};

} // namespace

TEST_F(AnimatedDialog, ProducerFillsBothFramesThenWaitsForThePainter)
{
    dialog.eInstall = E_Install_Installing;
    dialog.nPhase = 1;
    dialog.nProgress = 1000;
    StartRenderThread();
    ASSERT_TRUE(WaitUntil([&] { return dialog.bFrameReady[0] && dialog.bFrameReady[1]; }));
    EXPECT_EQ(dialog.nWriteFrame, 0) << "two frames written, the next goes to 0 again";

    // Ready frames are not touched: each frame grows the reveal circle, so
    // an overwritten frame would differ.  No event can be waited for here: a
    // producer that waits polls unseen, and one that does not copies its next
    // frame the moment it has drawn it; the pause gives that copy the time to
    // show.
    const std::vector<BYTE> first = Frame(0), second = Frame(1);
    EXPECT_NE(first, second);
    Sleep(100);
    EXPECT_EQ(Frame(0), first);
    EXPECT_EQ(Frame(1), second);

    // The painter gives frame 0 back: the producer fills it and only it.
    dialog.bFrameReady[0] = 0;
    ASSERT_TRUE(WaitUntil([&] { return dialog.bFrameReady[0] == 1; }));
    EXPECT_EQ(dialog.nWriteFrame, 1);
    EXPECT_NE(Frame(0), first);
    EXPECT_EQ(Frame(1), second);
}

TEST_F(AnimatedDialog, StartFrameRestartsTheCircleButKeepsTheWorkersProgress)
{
    dialog.pComposePixels = new BYTE[kWidth * kHeight * 4];
    dialog.nRevealRadius = 90;
    // The worker reports once the frame has begun (its white page is drawn
    // before the pause); a report that comes late only finds nothing to
    // undo.
    auto reportOnceTheFrameHasBegun = [&](std::function<void()> report) {
        std::memset(dialog.pComposePixels, 0, kWidth * kHeight * 4);
        return std::thread([this, report] {
            if (WaitUntil([&] { return Composed(0, 0) == 0xFFFFFFFFu; }))
                report();
        });
    };
    // The worker's reports during the pause stand: a reset would let a
    // caller of the progress mapping see a finished install drop to 0.
    std::thread early = reportOnceTheFrameHasBegun([&] { dialog.nProgress = 1000; });
    dialog.RenderStartFrame();
    early.join();
    EXPECT_EQ(dialog.nPhase, 1);
    EXPECT_EQ(dialog.nProgress, 1000);
    EXPECT_EQ(dialog.nRevealRadius, 0);
    EXPECT_EQ(Composed(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Composed(184 + 10, 52 + 10), PictureRgb(dialog.bmProductWhite, 10, 10));

    // An install that finishes during the pause keeps its outcome.
    dialog.nPhase = 0;
    std::thread worker = reportOnceTheFrameHasBegun([&] { dialog.nPhase = 3; });
    dialog.RenderStartFrame();
    worker.join();
    EXPECT_EQ(dialog.nPhase, 3);
}

TEST_F(AnimatedDialog, RevealCircleGrowsToItsTargetWithABlendedEdge)
{
    ASSERT_TRUE(dialog.PrepareRenderBuffers());
    dialog.nProgress = 500;
    for (int frame = 0; frame < 300; ++frame) {
        const int before = dialog.nRevealRadius;
        dialog.RenderRippleFrame();
        ASSERT_LE(dialog.nRevealRadius - before, 1) << frame;
    }
    const int radius = dialog.nRevealRadius;
    ASSERT_EQ(radius, 243);

    const DWORD* reveal = reinterpret_cast<const DWORD*>(dialog.bmFinishedBg.GetPixels());
    const DWORD* composed = reinterpret_cast<const DWORD*>(dialog.pComposePixels);
    int inside = 0, edge = 0, outside = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const double d = dialog.pDistTable[i];
        const int x = i % kWidth, y = i / kWidth;
        const bool onSprite = x >= 184 && x < 184 + 255 && y >= 52 && y < 52 + 255;
        if (d < radius - 1) {
            inside += composed[i] == reveal[i];
            ASSERT_EQ(composed[i], reveal[i]) << x << "," << y;
        } else if (d < radius && !onSprite) {
            // Between the ring colour and the finished page, channel by channel.
            const DWORD ring = dialog.pRingColors[radius - 1];
            for (int shift : {0, 8, 16}) {
                const int c = (composed[i] >> shift) & 0xFF, a = (ring >> shift) & 0xFF, b = (reveal[i] >> shift) & 0xFF;
                ASSERT_GE(c, std::min(a, b) - 1) << x << "," << y;
                ASSERT_LE(c, std::max(a, b) + 1) << x << "," << y;
            }
            ++edge;
        } else if (!onSprite) {
            ASSERT_EQ(composed[i], dialog.pRingColors[static_cast<int>(d)]) << x << "," << y;
            ++outside;
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_GT(edge, 0);
    EXPECT_GT(outside, 0);
    // Outside the circle the product shows: its disc drawn, its pure white
    // corners see-through, so that the rings show there.
    EXPECT_EQ(composed[(52 + 20) * kWidth + 184 + 127], PictureRgb(dialog.bmProductWhite, 127, 20));
    const int corner = (52 + 10) * kWidth + 184 + 10;
    ASSERT_EQ(PictureRgb(dialog.bmProductWhite, 10, 10), 0xFFFFFFu);
    EXPECT_EQ(composed[corner], dialog.pRingColors[static_cast<int>(dialog.pDistTable[corner])]);
    EXPECT_EQ(composed[(52 + 127) * kWidth + 184 + 127], reveal[(52 + 127) * kWidth + 184 + 127]);
}

TEST_F(AnimatedDialog, ProgressSectorShowsTheRingWhereTheDownloadIsStillToCome)
{
    dialog.pComposePixels = new BYTE[kWidth * kHeight * 4];
    const BMData& ring = dialog.bmProductRing;
    const BMData& product = dialog.bmProduct;
    ASSERT_EQ(ring.GetWidth(), 255);
    // Quarters of the picture: top left, top right, bottom left, bottom
    // right.  The sector starts straight up and runs counter-clockwise.
    const struct {
        int percent;
        bool ringIn[4];
    } kCases[] = {
        {0, {true, true, true, true}},    {25, {true, false, true, true}}, {50, {true, false, true, false}},
        {75, {true, false, false, false}}, {100, {false, false, false, false}},
    };
    for (const auto& c : kCases) {
        dialog.nSectorPercent = c.percent;
        dialog.DrawProgressSector();
        EXPECT_EQ(Composed(5, 5), PixelToRGB(dialog.bmWelcomeBg.GetPixels() + (5 * kWidth + 5) * 4));
        int checked[4] = {};
        for (int row = 0; row < 255; ++row)
            for (int column = 0; column < 255; ++column) {
                // Away from the quarter borders, where the two pictures differ.
                if (std::abs(row - 127) < 3 || std::abs(column - 127) < 3)
                    continue;
                const DWORD fromRing = PictureRgb(ring, column, row);
                const DWORD fromProduct = PictureRgb(product, column, row);
                if (fromRing == fromProduct)
                    continue;
                const int quarter = (row > 127 ? 2 : 0) + (column > 127 ? 1 : 0);
                const DWORD expected = c.ringIn[quarter] ? fromRing : fromProduct;
                ASSERT_EQ(Composed(184 + column, 52 + row), expected)
                    << c.percent << "% at " << column << "," << row;
                ++checked[quarter];
            }
        for (int quarter = 0; quarter < 4; ++quarter)
            EXPECT_GT(checked[quarter], 100) << quarter;
    }
}

// The painters, drawing into a real window.
class PaintedDialog : public AnimatedDialog
{
protected:
    // The dialog takes the window (which centres it at the dialog's size);
    // the window then gets its own size back, at the screen's corner.
    void Attach(const PageWindow& window)
    {
        ASSERT_NE(window.Get(), nullptr);
        RECT rc = {};
        GetWindowRect(window.Get(), &rc);
        dialog.CommonDlg::OnInitDialog(window.Get());
        MoveWindow(window.Get(), 0, 0, rc.right - rc.left, rc.bottom - rc.top, FALSE);
    }
    void FillFrame(int index, DWORD value)
    {
        DWORD* frame = reinterpret_cast<DWORD*>(dialog.pFramePixels[index]);
        std::fill(frame, frame + kWidth * kHeight, value);
    }
};

TEST_F(PaintedDialog, InstallingPageShowsOnlyReadyFramesAndHandsThemBack)
{
    PageWindow window;
    Attach(window);
    dialog.eInstall = E_Install_Installing;
    dialog.nPhase = 0; // no percentage over the frame
    FillFrame(0, 0x00112233);
    FillFrame(1, 0x00445566);

    // Nothing ready: the window keeps what it shows, and no frame is taken
    // or handed back.
    HDC hdc = GetDC(window.Get());
    for (const POINT& at : {POINT{20, 20}, POINT{311, 300}, POINT{600, 390}})
        SetPixel(hdc, at.x, at.y, RGB(1, 2, 3));
    ReleaseDC(window.Get(), hdc);
    dialog.OnPaint();
    EXPECT_EQ(window.Pixel(20, 20), RGB(1, 2, 3));
    EXPECT_EQ(window.Pixel(311, 300), RGB(1, 2, 3));
    EXPECT_EQ(window.Pixel(600, 390), RGB(1, 2, 3));
    EXPECT_EQ(dialog.nShowFrame, 0);
    EXPECT_EQ(dialog.bFrameReady[0], 0);
    EXPECT_EQ(dialog.bFrameReady[1], 0);

    dialog.bFrameReady[0] = 1;
    dialog.bFrameReady[1] = 1;
    dialog.OnPaint();
    EXPECT_EQ(window.Pixel(20, 20), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(dialog.nShowFrame, 1);
    EXPECT_EQ(dialog.bFrameReady[0], 0);
    EXPECT_EQ(dialog.bFrameReady[1], 1);
    dialog.OnPaint();
    EXPECT_EQ(window.Pixel(20, 20), RGB(0x44, 0x55, 0x66));
    EXPECT_EQ(dialog.nShowFrame, 0);
    EXPECT_EQ(dialog.bFrameReady[1], 0);
    // Frame 0 is not ready again yet: still the last image.
    dialog.OnPaint();
    EXPECT_EQ(window.Pixel(20, 20), RGB(0x44, 0x55, 0x66));
    EXPECT_EQ(dialog.nShowFrame, 0);
}

TEST_F(PaintedDialog, WelcomePageWithOpenOptionsLeavesThePathBoxAlone)
{
    PageWindow window(kHeight + 175);
    Attach(window);
    CheckButtonCtrlEx custom(window.Get(), 500, 370, 520, 390);
    custom.SetCheck(1);
    dialog.pChkCustom = &custom;
    dialog.rcPathEdit = {44, kHeight + 43, 549, kHeight + 69};
    // A stand-in for the edit box: the rectangle is marked in the window,
    // and the painter must not paint over it.
    dialog.hPathEdit = window.Get();
    HDC hdc = GetDC(window.Get());
    HBRUSH mark = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(hdc, &dialog.rcPathEdit, mark);
    DeleteObject(mark);
    ReleaseDC(window.Get(), hdc);

    dialog.eInstall = E_Install_Welcome;
    dialog.OnPaint();
    const BYTE* background = dialog.bmWelcomeBg.GetPixels();
    EXPECT_EQ(window.Pixel(300, 100), AsColorRef(background + (100 * kWidth + 300) * 4));
    EXPECT_EQ(window.Pixel(10, kHeight - 30), 0xFDFBF7u) << "bottom band";
    EXPECT_EQ(window.Pixel(10, kHeight + 100), 0xFFFEFCu) << "options area";
    EXPECT_EQ(window.Pixel(300, kHeight + 55), RGB(1, 2, 3)) << "the path box is not painted over";
    EXPECT_EQ(window.Pixel(20, kHeight + 55), 0xFFFEFCu);
    EXPECT_EQ(window.Pixel(560, kHeight + 55), 0xFFFEFCu);

    // The finished page paints only the top W x H.
    hdc = GetDC(window.Get());
    SetPixel(hdc, 10, kHeight + 100, RGB(9, 8, 7));
    ReleaseDC(window.Get(), hdc);
    dialog.eInstall = E_Install_Finished;
    dialog.OnPaint();
    EXPECT_EQ(window.Pixel(10, kHeight + 100), RGB(9, 8, 7));
    EXPECT_EQ(window.Pixel(10, kHeight - 30), 0xFDFBF7u);
    const BYTE* finished = dialog.bmFinishedBg.GetPixels();
    EXPECT_EQ(window.Pixel(300, 100), AsColorRef(finished + (100 * kWidth + 300) * 4));
    dialog.pChkCustom = nullptr;
    dialog.hPathEdit = nullptr;
}

TEST_F(PaintedDialog, UninstallPagesAndTheFailurePagePaintTheirAreas)
{
    PageWindow window;
    Attach(window);
    CheckButtonCtrlEx first(window.Get(), 30, 100, 200, 120), second(window.Get(), 30, 130, 200, 150);
    second.SetCheck(1);
    ReasonItem a, b;
    a.pCheck = &first;
    a.rcRow = {20, 95, 602, 125};
    b.pCheck = &second;
    b.rcRow = {20, 125, 602, 155};
    b.hComment = window.Get();
    b.rcComment = {30, 160, 300, 220};
    dialog.vecReasonItems = {a, b};
    dialog.rcReasonArea = {20, 87, 602, 230};
    HDC hdc = GetDC(window.Get());
    SetPixel(hdc, 100, 200, RGB(1, 2, 3));
    ReleaseDC(window.Get(), hdc);

    dialog.eInstall = E_Install_UninstallWelcome;
    dialog.OnPaint();
    EXPECT_EQ(window.Pixel(5, 50), 0xFAF8F7u) << "page colour of the uninstall role";
    EXPECT_EQ(window.Pixel(500, 110), 0xFCFAFAu) << "the first reason row is shaded";
    EXPECT_EQ(window.Pixel(500, 140), 0xFFFFFFu) << "the second is not";
    EXPECT_EQ(window.Pixel(100, 200), RGB(1, 2, 3)) << "a checked reason's comment box is left alone";
    EXPECT_EQ(window.Pixel(500, 200), 0xFFFFFFu);
    EXPECT_EQ(window.Pixel(5, 300), 0xFAF8F7u) << "below the reasons";

    for (int page : {E_Install_UninstallDone, E_Install_UninstallFailed}) {
        dialog.eInstall = page;
        dialog.OnPaint();
        EXPECT_EQ(window.Pixel(100, 200), 0xFAF8F7u) << "left band " << page;
        EXPECT_EQ(window.Pixel(300, 200), 0xFFFFFFu) << page;
    }

    dialog.eInstall = E_Install_Failed;
    dialog.OnPaint();
    EXPECT_EQ(window.Pixel(5, kHeight - 30), 0xFDFBF7u);
    EXPECT_EQ(window.Pixel(184 + 10, 52 + 10), AsColorRef(dialog.bmProductGrey.GetPixels() + (10 * 255 + 10) * 4));
    EXPECT_EQ(window.Pixel(5, 5), 0xFFFFFFu);

    // A state outside the pages paints nothing.
    hdc = GetDC(window.Get());
    SetPixel(hdc, 5, 5, RGB(1, 2, 3));
    ReleaseDC(window.Get(), hdc);
    dialog.eInstall = E_Install_UninstallFailed + 1;
    dialog.OnPaint();
    EXPECT_EQ(window.Pixel(5, 5), RGB(1, 2, 3));
}

TEST_F(PaintedDialog, TwoPaintersAtOnceKeepTheFramesFlowing)
{
    PageWindow window;
    Attach(window);
    CheckButtonCtrlEx reason(window.Get(), 30, 100, 200, 120);
    reason.SetCheck(1);
    ReasonItem item;
    item.pCheck = &reason;
    item.hComment = window.Get();
    item.rcComment = {30, 160, 300, 220};
    dialog.vecReasonItems = {item};
    dialog.rcReasonArea = {20, 87, 602, 230};
    dialog.eInstall = E_Install_Installing;
    dialog.nPhase = 1;
    dialog.nProgress = 700;
    StartRenderThread();

    // The UI thread and the repaint thread paint at once while the page
    // changes under them (never to the failure page, which ends the
    // producer).
    std::atomic<bool> stop{false};
    auto paint = [&] {
        while (!stop)
            dialog.OnPaint();
    };
    std::thread uiThread(paint), repaintThread(paint);
    const int kPages[] = {1, 0, 1, 2, 1, 4, 1, 5, 1, 6, 1, 7, 1, 9, 1};
    for (int page : kPages) {
        dialog.eInstall = page;
        Sleep(page == 1 ? 150 : 40);
    }
    stop = true;
    uiThread.join();
    repaintThread.join();

    // Frames were shown and handed back one at a time: the painter's and the
    // producer's indexes still agree, so the animation goes on.  Each frame
    // the painter waits for comes, and a paint shows it and moves on.
    dialog.eInstall = E_Install_Installing;
    for (int frame = 0; frame < 10; ++frame) {
        const int before = dialog.nShowFrame;
        ASSERT_TRUE(WaitUntil([&] { return dialog.bFrameReady[before].load() != 0; })) << "frame " << frame;
        dialog.OnPaint();
        EXPECT_NE(dialog.nShowFrame, before) << "frame " << frame;
    }

    // Painting is serialised: a paint waits for the one in progress.  A
    // paint blocked on the lock shows nothing to wait for; once its thread
    // runs, the pause gives a paint that does not wait the time to end.
    std::atomic<bool> started{false}, painted{false};
    std::thread waiting;
    {
        std::lock_guard<std::mutex> inProgress(dialog.mtxPaint);
        waiting = std::thread([&] {
            started = true;
            dialog.OnPaint();
            painted = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return started.load(); }));
        Sleep(100);
        EXPECT_FALSE(painted);
    }
    waiting.join();
    EXPECT_TRUE(painted);
}

// A thread that holds the painters' lock through a PaintLock goes on when
// it needs the lock again (a paint reached from inside a layout change
// skips its frame instead of locking its own thread out); other threads wait.
TEST_F(PaintedDialog, ThePaintLockIsNotTakenTwiceByOneThread)
{
    PageWindow window;
    Attach(window);
    dialog.eInstall = E_Install_UninstallDone;
    HDC hdc = GetDC(window.Get());
    SetPixel(hdc, 100, 200, RGB(1, 2, 3));
    ReleaseDC(window.Get(), hdc);
    std::atomic<bool> started{false}, painted{false};
    std::thread other;
    {
        PaintLock outer(dialog.mtxPaint, dialog.dwPaintOwner);
        ASSERT_TRUE(outer.Owns());
        PaintLock inner(dialog.mtxPaint, dialog.dwPaintOwner);
        EXPECT_FALSE(inner.Owns());
        dialog.OnPaint();
        EXPECT_EQ(window.Pixel(100, 200), RGB(1, 2, 3)) << "the nested paint skipped its frame";

        // A paint blocked on the lock shows nothing to wait for; once its
        // thread runs, the pause gives a paint that does not wait the time
        // to end.
        other = std::thread([&] {
            started = true;
            dialog.OnPaint();
            painted = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return started.load(); }));
        Sleep(100);
        EXPECT_FALSE(painted) << "another thread waits for the lock";
        // Leaving the scope releases it (inner first, which changes nothing).
    }
    other.join();
    EXPECT_TRUE(painted);
    EXPECT_EQ(window.Pixel(100, 200), 0xFAF8F7u) << "left band of the uninstall progress page";
}
