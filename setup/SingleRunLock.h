#pragma once

// One install or uninstall of this product at a time on the machine.  Two
// runs at once undo each other: the take-back of a failed install or the
// deletion of an uninstall removes what the other run has just written,
// while that run still reports success.  The lock is a named mutex in the
// global namespace, so that it also covers the runs of other sessions and
// other users.

#include <windows.h>

#include <string>

#include "foundation/libhelmkit/HelmScopedHandle.h"

// "Global\<company> <product> setup run".
std::wstring MakeSingleRunLockName();

// Tries to take the lock once, without waiting.  A lock that its holder
// left without letting go (a run that was killed) is free: that run does
// nothing any more.  A mutex belongs to the thread that took it, so the
// object lets a taken lock go only on the thread that made it; the end of
// that thread or of the process lets it go as well.
class SingleRunLock {
public:
    explicit SingleRunLock(const std::wstring& strName);
    ~SingleRunLock();
    SingleRunLock(const SingleRunLock&) = delete;
    SingleRunLock& operator=(const SingleRunLock&) = delete;

    bool IsTaken() const { return m_bTaken; }
    // The lock was taken over from a holder that ended without letting go.
    bool WasAbandoned() const { return m_bAbandoned; }
    // Why the lock could not even be looked at (0 when it could: not taken
    // then means that another run holds it).
    DWORD Error() const { return m_dwError; }

private:
    libhelmkit::ScopedHandle m_hMutex;
    bool m_bTaken = false;
    bool m_bAbandoned = false;
    DWORD m_dwError = 0;
};
