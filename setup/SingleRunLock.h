#pragma once

// One install or uninstall of this product at a time on the machine.  Two
// runs at once undo each other: the take-back of a failed install or the
// deletion of an uninstall removes what the other run has just written,
// while that run still reports success.  The lock is a named mutex in the
// global namespace, so that it also covers the runs of other sessions and
// other users.

#include <windows.h>

#include <atomic>
#include <string>

#include "foundation/libhelmkit/HelmScopedHandle.h"

// "Global\<company> <product> setup run".
std::wstring MakeSingleRunLockName();

// Tries to take the lock once, without waiting.  A lock that its holder
// left without letting go (a run that was killed) is free: that run does
// nothing any more.
//
// A mutex belongs to the thread that took it, while the run's work ends on
// whichever thread does the work.  So a thread of the lock's own takes the mutex
// and holds it until LetGo, from any thread, tells it to let go; the end of
// the process lets it go as well.
class SingleRunLock {
public:
    explicit SingleRunLock(const std::wstring& strName);
    // Lets a lock still held go.
    ~SingleRunLock();
    SingleRunLock(const SingleRunLock&) = delete;
    SingleRunLock& operator=(const SingleRunLock&) = delete;

    bool IsTaken() const { return m_bTaken; }
    // The lock was taken over from a holder that ended without letting go.
    bool WasAbandoned() const { return m_bAbandoned; }
    // Why the lock could not even be looked at (0 when it could: not taken
    // then means that another run holds it).
    DWORD Error() const { return m_dwError; }

    // Lets the lock go; when it returns, another run can take it.  True for
    // the call that let it go, false when it was not taken or is let go
    // already.  Any thread may call it, also several at once.
    bool LetGo();

private:
    static unsigned __stdcall HolderProc(void* pLock);
    void Hold();

    libhelmkit::ScopedHandle m_hMutex;
    // Set by the holder once it has tried the mutex.
    libhelmkit::ScopedHandle m_hDecided;
    // Set by LetGo: the holder lets the mutex go and ends.
    libhelmkit::ScopedHandle m_hLetGo;
    libhelmkit::ScopedHandle m_hHolder;
    std::atomic<bool> m_bLetGo{false};
    bool m_bTaken = false;
    bool m_bAbandoned = false;
    DWORD m_dwError = 0;
};
