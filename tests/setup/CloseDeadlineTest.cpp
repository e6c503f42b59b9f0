#include <gtest/gtest.h>

#include <windows.h>

#include "setup/CloseDeadline.h"

class CloseDeadlineTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetCloseDeadline(); }
    void TearDown() override { ResetCloseDeadline(); }
};

TEST_F(CloseDeadlineTest, WithoutACloseNothingIsCut)
{
    EXPECT_TRUE(BeforeCloseDeadline());
    EXPECT_EQ(CloseDeadlineRemainingMs(), INFINITE);
}

TEST_F(CloseDeadlineTest, TheFirstCloseOwnsTheDeadline)
{
    // Ten minutes: had the second request's millisecond won, no more than
    // that would be left, however long the machine holds this thread.
    constexpr DWORD kFirstMs = 10 * 60 * 1000;
    const ULONGLONG before = GetTickCount64();
    EXPECT_TRUE(StartCloseDeadline(kFirstMs));
    EXPECT_FALSE(StartCloseDeadline(1)) << "a second close request waits for the first";
    const DWORD remaining = CloseDeadlineRemainingMs();
    const ULONGLONG elapsed = GetTickCount64() - before;
    EXPECT_LE(remaining, kFirstMs);
    // The first deadline, less what has passed since it was set.
    EXPECT_GE(remaining + elapsed, kFirstMs);
}

TEST_F(CloseDeadlineTest, WaitsEndAtTheDeadline)
{
    // A loop of long steps, like the close worker's waits, ends at the
    // deadline and not after its steps: a step that was not cut short would
    // take ten minutes, which only a hang of the test itself could match.
    constexpr DWORD kDeadlineMs = 300;
    constexpr DWORD kStepMs = 10 * 60 * 1000;
    constexpr ULONGLONG kHangGuardMs = 120 * 1000;
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(StartCloseDeadline(kDeadlineMs));
    int steps = 0;
    while (BeforeCloseDeadline() && steps < 100) {
        SleepBeforeCloseDeadline(kStepMs);
        ++steps;
    }
    const ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_FALSE(BeforeCloseDeadline());
    EXPECT_EQ(CloseDeadlineRemainingMs(), 0u);
    EXPECT_GE(elapsed, kDeadlineMs);
    EXPECT_LT(elapsed, kHangGuardMs);
}
