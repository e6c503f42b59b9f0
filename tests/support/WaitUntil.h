#pragma once

// Waiting in tests for the state a step needs, however busy the machine:
// the bound only ends a wait that a hang would make endless.

#include <windows.h>

#include <functional>

namespace testsupport {

// The one bound of every wait in the unit tests (a poll here, a wait for a
// handle, a thread or a socket elsewhere): long enough that only a hang
// reaches it, short enough that a hang fails its test well before the test
// program's own time-out.
constexpr DWORD kHangGuardMs = 120 * 1000;

// Polls done() every stepMs until it holds; false when the hang guard is
// reached first.
inline bool WaitUntil(const std::function<bool()>& done, DWORD stepMs = 20)
{
    const ULONGLONG giveUpAt = GetTickCount64() + kHangGuardMs;
    while (!done()) {
        if (GetTickCount64() > giveUpAt)
            return false;
        Sleep(stepMs);
    }
    return true;
}

} // namespace testsupport
