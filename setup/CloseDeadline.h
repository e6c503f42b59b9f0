#pragma once

// The one deadline of closing a window: every wait of the close (the token
// check, the result report, the start-info report, the close handler's own
// wait) ends at it, so the process ends whatever the statistics service does.

#include <windows.h>

// About a minute for everything the close waits for.
constexpr DWORD kCloseDeadlineMs = 60 * 1000;

// Starts the deadline durationMs from now; false when one is already running
// (the first close request owns it).
bool StartCloseDeadline(DWORD durationMs);

// True while no deadline runs or it has not passed yet.
bool BeforeCloseDeadline();

// Milliseconds left, 0 after the deadline, INFINITE while none runs.
DWORD CloseDeadlineRemainingMs();

// Milliseconds left once reserveMs are kept back for later steps: 0 when no
// more than that is left, INFINITE while no deadline runs.
DWORD CloseDeadlineRemainingAfterMs(DWORD reserveMs);

// What a report may still spend on fetching the user profile: the close
// keeps back the time of two uploads, the start report's and the result
// report's, so both still go out (without the profile) before the deadline.
DWORD ProfileFetchTimeLeftMs();

// What an upload may still take: it ends a little before the deadline, so
// that the report cleans up after itself (the zip of the logs) in time.
DWORD UploadTimeLeftMs();

// Time the result report keeps for itself: the close stops waiting for the
// start report when only this much is left.
DWORD ResultReportReserveMs();

// Sleep of stepMs, cut short at the deadline.
void SleepBeforeCloseDeadline(DWORD stepMs);

// Forgets the deadline (for a process that closes more than one window).
void ResetCloseDeadline();
