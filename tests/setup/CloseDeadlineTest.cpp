#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "setup/CloseDeadline.h"
#include "support/WaitUntil.h"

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
    // deadline and not after its steps.  It runs on a thread of its own: a
    // step that is not cut short (ten minutes, far past the hang guard)
    // fails the test at the guard instead of holding the program.
    constexpr DWORD kDeadlineMs = 300;
    constexpr DWORD kStepMs = 10 * 60 * 1000;
    static_assert(kStepMs > 2 * testsupport::kHangGuardMs, "a step that is not cut short outlasts the guard");
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(StartCloseDeadline(kDeadlineMs));
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> loopEnded = ended->get_future();
    // Left to itself when it hangs: the program's end takes it.
    std::thread([ended] {
        for (int steps = 0; BeforeCloseDeadline() && steps < 100; ++steps)
            SleepBeforeCloseDeadline(kStepMs);
        ended->set_value();
    }).detach();
    const bool endedInTime =
        loopEnded.wait_for(std::chrono::milliseconds(testsupport::kHangGuardMs)) == std::future_status::ready;
    ASSERT_TRUE(endedInTime) << "a step of the loop went on past the deadline";
    const ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_FALSE(BeforeCloseDeadline());
    EXPECT_EQ(CloseDeadlineRemainingMs(), 0u);
    EXPECT_GE(elapsed, kDeadlineMs);
}
