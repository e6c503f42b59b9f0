#pragma once

// The model of the install animation: faint grey rings spreading from the
// bottom centre of the window, and the circle that reveals the finished
// page as the install progresses.  Kept apart from the window so that the
// timing and the colours can be checked without one.

#include <windows.h>

#include <vector>

// One spreading ring.
struct Ripple
{
    int nRadius = 0;
    DWORD dwBirth = 0xFFFFFFFF;
    float fStrength = 0.05f;
    // Kept for the record's layout; every ring is drawn in kRippleGrey.
    COLORREF clrColor = 0x999999;
};

constexpr DWORD kRippleIntervalMs = 700;
constexpr DWORD kRippleLifeMs = 5000;
// The last part of a ripple's life, in which it fades out.
constexpr DWORD kRippleFadeMs = 2000;
constexpr float kRippleStrength = 0.05f;
constexpr float kRippleFadePerMs = 0.000025f;
constexpr float kRippleSpeedPxPerMs = 0.178f;
constexpr COLORREF kRippleGrey = 0x999999;
// Weight of the current colour when the disc inside the youngest ripple is
// darkened once more.
constexpr float kRingInnerWeight = 0.95f;
// Entries of the colour-by-distance table; ripples stay below 890 pixels.
constexpr int kRingColorCount = 1024;
// The reveal circle's target radius at progress 0.
constexpr int kRevealMinRadius = 15;

// Brings the ripples to the time now: a first ripple when there is none, a
// new one when the youngest is kRippleIntervalMs old, the expired ones
// removed and the others' radius and strength set by their age.  Ages are
// unsigned tick differences, so the tick counter may wrap.
void AdvanceRipples(std::vector<Ripple>& ripples, DWORD now);

// Fills the colour-by-distance table (kRingColorCount pixels): each ripple,
// oldest first, darkens the disc inside its radius by its strength; what
// lies beyond the oldest ripple stays white.
void FillRingColors(DWORD* table, const std::vector<Ripple>& ripples);

// The reveal radius of the next frame: one pixel more than current, but no
// more than the target for the progress (0..1000, kRevealMinRadius at 0 and
// cornerDist at 1000).
int NextRevealRadius(int current, int progress, int cornerDist);
