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
    EXPECT_TRUE(StartCloseDeadline(10000));
    EXPECT_FALSE(StartCloseDeadline(1)) << "a second close request waits for the first";
    const DWORD remaining = CloseDeadlineRemainingMs();
    EXPECT_GT(remaining, 9000u);
    EXPECT_LE(remaining, 10000u);
}

TEST_F(CloseDeadlineTest, WaitsEndAtTheDeadline)
{
    ASSERT_TRUE(StartCloseDeadline(300));
    const ULONGLONG start = GetTickCount64();
    // A loop of long steps, like the close worker's waits, ends at the
    // deadline and not after its steps.
    int steps = 0;
    while (BeforeCloseDeadline() && steps < 100) {
        SleepBeforeCloseDeadline(1000);
        ++steps;
    }
    const ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_FALSE(BeforeCloseDeadline());
    EXPECT_EQ(CloseDeadlineRemainingMs(), 0u);
    EXPECT_GE(elapsed, 250u);
    EXPECT_LT(elapsed, 900u);
}
