#include "setup/CloseDeadline.h"

#include <atomic>

namespace {
// Tick count at which the close stops waiting; 0 while none runs.
std::atomic<ULONGLONG> g_closeDeadline{0};
}

bool StartCloseDeadline(DWORD durationMs)
{
    ULONGLONG expected = 0;
    return g_closeDeadline.compare_exchange_strong(expected, GetTickCount64() + durationMs);
}

bool BeforeCloseDeadline()
{
    return CloseDeadlineRemainingMs() > 0;
}

DWORD CloseDeadlineRemainingMs()
{
    const ULONGLONG deadline = g_closeDeadline.load();
    if (deadline == 0)
        return INFINITE;
    const ULONGLONG now = GetTickCount64();
    return now < deadline ? static_cast<DWORD>(deadline - now) : 0;
}

void SleepBeforeCloseDeadline(DWORD stepMs)
{
    const DWORD remaining = CloseDeadlineRemainingMs();
    Sleep(remaining < stepMs ? remaining : stepMs);
}

void ResetCloseDeadline()
{
    g_closeDeadline = 0;
}
