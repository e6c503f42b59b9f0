// The install animation and the repaint thread.  The render thread builds
// frames pixel by pixel in pComposePixels and hands them to the installing
// page's painter through two frame buffers, each with a ready flag: a
// buffer is written only while its flag is 0 and read only while it is 1,
// and each side changes a flag in one direction only, after it is done
// with the buffer (release) and before it touches it again (acquire).

#include "setup/SetupDlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/Log.h"
#include "setup/FramePixels.h"

namespace {

constexpr DWORD kRepaintInstallingMs = 10;
constexpr DWORD kRepaintUninstallWelcomeMs = 500;
constexpr DWORD kRepaintOtherMs = 200;
constexpr DWORD kStartPauseMs = 300;
constexpr DWORD kFramePollMs = 1;
constexpr DWORD kWhitePixel = 0xFFFFFFFF;
// Pure white in a picture of the start and ripple frames is see-through.
constexpr DWORD kWhiteKey = 0x00FFFFFF;
// The finish frame's background, also its pictures' see-through colour.
constexpr DWORD kFinishKey = 0x42237E;
constexpr int kFinishPictureShift = 50;
// Ripples alive at once: one every 700 ms for 5000 ms.
constexpr size_t kRippleCapacity = 16;
constexpr double kPi = 3.14159265358979323846;

DWORD RepaintPause(int page)
{
    if (page == E_Install_Installing)
        return kRepaintInstallingMs;
    if (page == E_Install_UninstallWelcome)
        return kRepaintUninstallWelcomeMs;
    return kRepaintOtherMs;
}

// Whether the direction (dx, dy) from a centre (screen axes, y down) lies
// in the sector that starts straight up and runs counter-clockwise through
// angle radians.
bool InSector(double dx, double dy, double angle)
{
    double theta = std::atan2(-dx, -dy);
    if (theta < 0)
        theta += 2 * kPi;
    return theta < angle;
}

} // namespace

unsigned __stdcall RepaintLoop(void* dialog)
{
    SetupDlg* setup = static_cast<SetupDlg*>(dialog);
    if (!setup)
        return 0;
    while (!setup->bStop) {
        setup->OnPaint();
        Sleep(RepaintPause(setup->eInstall));
    }
    return 0;
}

unsigned __stdcall RenderThreadProc(void* dialog)
{
    if (!dialog)
        return 0;
    static_cast<SetupDlg*>(dialog)->RenderLoop();
    return 0;
}

// Everything a frame needs, made once: the work buffer, the whole-pixel
// distances and room for the ripples, so that no frame allocates.
bool SetupDlg::PrepareRenderBuffers()
{
    const size_t pixels = static_cast<size_t>(m_nWidth) * m_nHeight;
    if (!pComposePixels)
        pComposePixels = new (std::nothrow) BYTE[pixels * 4];
    if (!pDistIndex && pDistTable) {
        pDistIndex = new (std::nothrow) WORD[pixels];
        if (pDistIndex)
            for (size_t i = 0; i < pixels; ++i)
                pDistIndex[i] = static_cast<WORD>(std::min(static_cast<int>(pDistTable[i]), kRingColorCount - 1));
    }
    if (vecRipples.capacity() < kRippleCapacity)
        vecRipples.reserve(kRippleCapacity);
    return pComposePixels && pDistIndex && pRingColors && pFramePixels[0] && pFramePixels[1];
}

void SetupDlg::RenderLoop()
{
    const size_t frameBytes = static_cast<size_t>(m_nWidth) * m_nHeight * 4;
    while (!bStop && eInstall != E_Install_Failed) {
        if (!PrepareRenderBuffers()) {
            LogPrintf("RenderLoop: no memory for the animation buffers.\n");
            return;
        }
        switch (nPhase.load()) {
        case 1:
        case 2: RenderRippleFrame(); break;
        case 3: RenderFinishFrame(); break;
        case 4: RenderWelcomeFrame(); break;
        default: RenderStartFrame(); break;
        }
        const int write = nWriteFrame == 0 ? 0 : 1;
        while (bFrameReady[write].load(std::memory_order_acquire)) {
            if (bStop)
                return;
            Sleep(kFramePollMs);
        }
        std::memcpy(pFramePixels[write], pComposePixels, frameBytes);
        nWriteFrame = write == 0 ? 1 : 0;
        bFrameReady[write].store(1, std::memory_order_release);
    }
}

namespace {

// The phases that have frames of their own; the start frame is for the others.
bool HasOwnFrame(int phase)
{
    return phase >= 1 && phase <= 4;
}

} // namespace

// The installing page's controls, when the page is still the installing
// page: a render thread that comes late must not hide the finished page's
// buttons.  When the install ends while they are being hidden, the page it
// ended on gets its controls again (both pages only set their controls'
// looks, which needs no message to the window).
void SetupDlg::ShowInstallingControls()
{
    if (eInstall != E_Install_Installing)
        return;
    UpdateCtrlStatus(E_Install_Installing);
    const int page = eInstall;
    if (page == E_Install_Finished || page == E_Install_Failed)
        UpdateCtrlStatus(page);
}

void SetupDlg::RenderStartFrame()
{
    // The phase this frame starts from, read before anything else: an
    // install that finishes from here on keeps its phase.
    int phase = nPhase;
    ShowInstallingControls();
    const FrameTarget frame = {pComposePixels, m_nWidth, m_nHeight};
    FillFrame(frame, kWhitePixel);
    CopyPicture(frame, bmProductWhite, ptSprite.x, ptSprite.y);
    Sleep(kStartPauseMs);
    // The circle starts from nothing.  The progress is the install worker's
    // alone (it starts at 0 when the unpacking starts): a reset here could
    // overwrite its last report, and callers reading the progress would see
    // a finished install drop back to 0.  For the same reason the phase
    // becomes 1 only when it is still the one this frame started from, and
    // that one is a start phase.
    if (!HasOwnFrame(phase) && nPhase.compare_exchange_strong(phase, 1))
        nRevealRadius = 0;
}

void SetupDlg::RenderRippleFrame()
{
    nRevealRadius = NextRevealRadius(nRevealRadius, nProgress, nCornerDist);
    AdvanceRipples(vecRipples, GetTickCount());
    FillRingColors(pRingColors, vecRipples);

    DWORD* out = reinterpret_cast<DWORD*>(pComposePixels);
    const size_t pixels = static_cast<size_t>(m_nWidth) * m_nHeight;
    for (size_t i = 0; i < pixels; ++i)
        out[i] = pRingColors[pDistIndex[i]];

    if (nRevealRadius < nSpriteDist)
        CopyPictureKeyed({pComposePixels, m_nWidth, m_nHeight}, bmProductWhite, ptSprite.x, ptSprite.y, kWhiteKey);
    if (nRevealRadius > 0)
        DrawRevealCircle(nRevealRadius);
}

// The finished page's background inside the circle of the radius around the
// centre, its outermost pixel ring blended by the fractional distance.
void SetupDlg::DrawRevealCircle(int radius)
{
    const int width = m_nWidth;
    const int height = m_nHeight;
    if (!pRevealPixels) {
        pRevealPixels = new (std::nothrow) BYTE[static_cast<size_t>(width) * height * 4];
        if (!pRevealPixels)
            return;
        FillFrame({pRevealPixels, width, height}, kWhitePixel);
        CopyPagePicture({pRevealPixels, width, height}, bmFinishedBg);
    }
    const DWORD* reveal = reinterpret_cast<const DWORD*>(pRevealPixels);
    DWORD* out = reinterpret_cast<DWORD*>(pComposePixels);
    const int left = std::max(0, static_cast<int>(ptCenter.x) - radius);
    const int right = std::min(width, static_cast<int>(ptCenter.x) + radius);
    const int top = std::max(0, static_cast<int>(ptCenter.y) - radius);
    const int bottom = std::min(height, static_cast<int>(ptCenter.y) + radius);
    for (int y = top; y < bottom; ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        for (int x = left; x < right; ++x) {
            const size_t i = row + x;
            const int k = pDistIndex[i];
            if (k >= radius)
                continue;
            if (k == radius - 1)
                out[i] = BlendColor(out[i], reveal[i], static_cast<float>(pDistTable[i] - k));
            else
                out[i] = reveal[i];
        }
    }
}

void SetupDlg::RenderFinishFrame()
{
    const FrameTarget frame = {pComposePixels, m_nWidth, m_nHeight};
    FillFrame(frame, kFinishKey);
    CopyPictureKeyed(frame, bmKeyed, ptSprite.x, ptSprite.y, kFinishKey);
    CopyPictureKeyed(frame, bmProductAlt, ptSprite.x + kFinishPictureShift, ptSprite.y, kFinishKey);
}

void SetupDlg::RenderWelcomeFrame()
{
    ShowInstallingControls();
    const FrameTarget frame = {pComposePixels, m_nWidth, m_nHeight};
    CopyPagePicture(frame, bmWelcomeBg);
    CopyPicture(frame, bmProduct, ptSprite.x, ptSprite.y);
    Sleep(kStartPauseMs);
    // As in the start frame, the worker's progress is left alone.
    nRevealRadius = 0;
}

// A download percentage as a pie: the welcome picture, and over it the part
// of the ring picture in the sector of what is still to come, which starts
// straight up and runs counter-clockwise.
void SetupDlg::DrawProgressSector()
{
    if (!pComposePixels)
        return;
    const FrameTarget frame = {pComposePixels, m_nWidth, m_nHeight};
    CopyPagePicture(frame, bmWelcomeBg);
    CopyPicture(frame, bmProduct, ptSprite.x, ptSprite.y);
    const BYTE* ring = bmProductRing.GetPixels();
    if (!ring)
        return;
    const int percent = std::max(0, std::min(nSectorPercent, 100));
    const double angle = (100 - percent) * 2 * kPi / 100;
    const int ringWidth = bmProductRing.GetWidth();
    const int ringHeight = bmProductRing.GetHeight();
    DWORD* out = reinterpret_cast<DWORD*>(pComposePixels);
    const DWORD* from = reinterpret_cast<const DWORD*>(ring);
    for (int row = 0; row < ringHeight; ++row) {
        const int y = ptSprite.y + row;
        if (y < 0 || y >= m_nHeight)
            continue;
        for (int column = 0; column < ringWidth; ++column) {
            const int x = ptSprite.x + column;
            if (x < 0 || x >= m_nWidth)
                continue;
            const double dx = column + 0.5 - ringWidth / 2.0;
            const double dy = row + 0.5 - ringHeight / 2.0;
            if (InSector(dx, dy, angle))
                out[static_cast<size_t>(y) * m_nWidth + x] = PixelToRGB(&from[static_cast<size_t>(row) * ringWidth + column]);
        }
    }
}
