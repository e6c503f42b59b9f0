#include "setup/CloseDeadline.h"

#include <atomic>

#include "webstats/SetupStatsClient.h"

namespace {
// Tick count at which the close stops waiting; 0 while none runs.
std::atomic<ULONGLONG> g_closeDeadline{0};
// Beyond the upload itself: building the document, the zip of the logs.
constexpr DWORD kUploadMarginMs = 2 * 1000;
// After the last upload: deleting the zip of the logs.
constexpr DWORD kCleanupMs = 1000;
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

DWORD CloseDeadlineRemainingAfterMs(DWORD reserveMs)
{
    const DWORD remaining = CloseDeadlineRemainingMs();
    if (remaining == INFINITE)
        return INFINITE;
    return remaining > reserveMs ? remaining - reserveMs : 0;
}

DWORD ResultReportReserveMs()
{
    return kReportUploadMaxMs + kUploadMarginMs;
}

DWORD UploadTimeLeftMs()
{
    return CloseDeadlineRemainingAfterMs(kCleanupMs);
}

DWORD ProfileFetchTimeLeftMs()
{
    return CloseDeadlineRemainingAfterMs(2 * ResultReportReserveMs());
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
