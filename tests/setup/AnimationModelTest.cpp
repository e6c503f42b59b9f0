#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "setup/DownloadFailedText.h"
#include "setup/Ripple.h"

// The install animation's model: when ripples are born and die, how they
// colour the distance table, how the reveal circle grows.

namespace {

// Advances the ripples at a steady rhythm from start for the given time;
// returns the most ripples alive at once.
size_t RunRipples(std::vector<Ripple>& ripples, DWORD start, DWORD durationMs, DWORD stepMs)
{
    size_t most = 0;
    for (DWORD t = 0; t <= durationMs; t += stepMs) {
        AdvanceRipples(ripples, start + t);
        most = ripples.size() > most ? ripples.size() : most;
    }
    return most;
}

} // namespace

TEST(RippleLife, OneIsBornEvery700MsAndLivesUnder5000Ms)
{
    // Starting just before the tick counter wraps: ages are unsigned
    // differences, so the wrap changes nothing.
    for (DWORD start : {1000u, 0xFFFFFFFFu - 3000u}) {
        std::vector<Ripple> ripples;
        const size_t most = RunRipples(ripples, start, 20000, 10);
        EXPECT_EQ(most, 8u) << start;
        const DWORD now = start + 20000;
        ASSERT_FALSE(ripples.empty());
        for (size_t i = 1; i < ripples.size(); ++i)
            EXPECT_EQ(ripples[i].dwBirth - ripples[i - 1].dwBirth, 700u) << start;
        for (const Ripple& r : ripples) {
            EXPECT_LT(now - r.dwBirth, 5000u);
            EXPECT_LT(r.nRadius, 890);
        }
    }
}

TEST(RippleLife, StrengthFadesOverTheLast2000MsAndRadiusGrowsWithAge)
{
    const struct {
        DWORD age;
        float strength;
        int radius;
    } kCases[] = {
        {0, 0.05f, 0}, {1000, 0.05f, 178}, {3000, 0.05f, 534}, {4000, 0.025f, 712}, {4999, 0.000025f, 889},
    };
    for (const auto& c : kCases) {
        std::vector<Ripple> ripples(1);
        ripples[0].dwBirth = 50000;
        // The young ripple that a long gap adds does not change the old one.
        AdvanceRipples(ripples, 50000 + c.age);
        ASSERT_FALSE(ripples.empty());
        EXPECT_FLOAT_EQ(ripples[0].fStrength, c.strength) << c.age;
        EXPECT_EQ(ripples[0].nRadius, c.radius) << c.age;
    }
    std::vector<Ripple> expired(1);
    expired[0].dwBirth = 50000;
    AdvanceRipples(expired, 55000);
    ASSERT_EQ(expired.size(), 1u) << "the expired one goes, a new one is born";
    EXPECT_EQ(expired[0].dwBirth, 55000u);
    EXPECT_EQ(expired[0].nRadius, 0);
}

TEST(RingColors, EachRippleDarkensTheDiscInsideIt)
{
    std::vector<DWORD> table(kRingColorCount, 0);
    FillRingColors(table.data(), {});
    EXPECT_EQ(table[0], 0xFFFFFFFFu) << "no ripple: all white";
    EXPECT_EQ(table[kRingColorCount - 1], 0xFFFFFFFFu);

    Ripple old, young;
    old.nRadius = 200;
    young.nRadius = 50;
    young.fStrength = 0.025f;
    FillRingColors(table.data(), {old, young});
    // White blended towards 0x99 by each ripple (weights 0.95, then 0.975)
    // and once more (0.95) inside the youngest: 249, 246, 241.
    EXPECT_EQ(table[0], 0xF1F1F1F1u);
    EXPECT_EQ(table[49], 0xF1F1F1F1u);
    EXPECT_EQ(table[50], 0xF6F6F6F6u);
    EXPECT_EQ(table[199], 0xF6F6F6F6u);
    EXPECT_EQ(table[200], 0xFFFFFFFFu) << "beyond the oldest ripple stays white";
}

TEST(RevealCircle, GrowsOnePixelAFrameUpToTheProgressTarget)
{
    const struct {
        int progress;
        int target;
    } kCases[] = {{0, 15}, {500, 243}, {686, 327}, {687, 328}, {1000, 471}};
    for (const auto& c : kCases) {
        int radius = 0;
        int frames = 0;
        for (int previous = -1; radius != previous; ++frames) {
            previous = radius;
            radius = NextRevealRadius(radius, c.progress, 471);
            ASSERT_LE(radius - previous, 1) << c.progress;
        }
        EXPECT_EQ(radius, c.target) << c.progress;
        EXPECT_EQ(frames, c.target + 1) << c.progress;
    }
    EXPECT_EQ(NextRevealRadius(300, 0, 471), 15) << "a reset progress brings the circle back";
}

TEST(DownloadFailedText, CarriesTheProductsHost)
{
    const std::wstring twice = std::wstring(L"Get it from ") + kTextsWebSiteHost + L" or " + kTextsWebSiteHost + L".";
    EXPECT_EQ(MakeDownloadFailedText(twice.c_str(), L"downloads.example.org"),
              L"Get it from downloads.example.org or downloads.example.org.");
    EXPECT_EQ(MakeDownloadFailedText(L"No host here.", L"downloads.example.org"), L"No host here.");
    EXPECT_EQ(MakeDownloadFailedText(twice.c_str(), L""), twice) << "without a host the text keeps its own";
    EXPECT_EQ(MakeDownloadFailedText(nullptr, L"downloads.example.org"), L"");
}
