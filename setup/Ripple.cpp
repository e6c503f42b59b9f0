#include "setup/Ripple.h"

#include <algorithm>

#include "setup/SetupDlg.h"

void AdvanceRipples(std::vector<Ripple>& ripples, DWORD now)
{
    if (ripples.empty() || now - ripples.back().dwBirth >= kRippleIntervalMs) {
        Ripple born;
        born.dwBirth = now;
        ripples.push_back(born);
    }
    ripples.erase(std::remove_if(ripples.begin(), ripples.end(),
                                 [now](const Ripple& r) { return now - r.dwBirth >= kRippleLifeMs; }),
                  ripples.end());
    for (Ripple& r : ripples) {
        const DWORD age = now - r.dwBirth;
        const DWORD left = kRippleLifeMs - age;
        r.fStrength = left >= kRippleFadeMs ? kRippleStrength : static_cast<float>(left) * kRippleFadePerMs;
        r.nRadius = static_cast<int>(static_cast<float>(age) * kRippleSpeedPxPerMs);
    }
}

namespace {

// A grey (three equal channels) as a table entry: every byte the channel.
void FillGrey(DWORD* table, int from, int to, COLORREF grey)
{
    from = std::max(0, std::min(from, kRingColorCount));
    to = std::max(0, std::min(to, kRingColorCount));
    std::fill(table + from, table + to, (grey & 0xFF) * 0x01010101u);
}

} // namespace

void FillRingColors(DWORD* table, const std::vector<Ripple>& ripples)
{
    std::fill(table, table + kRingColorCount, 0xFFFFFFFFu);
    COLORREF colour = 0xFFFFFF;
    int previous = 0;
    for (const Ripple& r : ripples) {
        colour = BlendColor(colour, kRippleGrey, 1.0f - r.fStrength);
        FillGrey(table, std::min(previous, r.nRadius), std::max(previous, r.nRadius), colour);
        previous = r.nRadius;
    }
    colour = BlendColor(colour, kRippleGrey, kRingInnerWeight);
    FillGrey(table, 0, previous, colour);
}

int NextRevealRadius(int current, int progress, int cornerDist)
{
    const int target = (cornerDist - kRevealMinRadius) * progress / 1000 + kRevealMinRadius;
    return current + 1 >= target ? target : current + 1;
}
