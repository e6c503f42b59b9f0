#pragma once

// Whether the take-back of a failed or cancelled install runs, and when it
// last moved on, for the close that waits for it.
//
// A close's deadline bounds the waits on the network and on a person, never
// the return of a user's files: once the take-back has begun, the close
// waits until it has ended, as long as it keeps moving.  Each file or folder
// it reaches is a step (FileWorkWatch); only a take-back that has made no
// step for the stall bound (a drive that no longer answers) is given up.
// A close that gives up before the take-back has begun settles that it
// will not begin in this run: a take-back begun under a process about to
// end would be cut off anywhere.

#include <windows.h>

#include <atomic>
#include <mutex>

// Far longer than any one file's rename or delete takes, even on a slow
// network drive.
constexpr DWORD kTakeBackStallMs = 5 * 60 * 1000;

class TakeBackWatch
{
public:
    TakeBackWatch() = default;
    TakeBackWatch(const TakeBackWatch&) = delete;
    TakeBackWatch& operator=(const TakeBackWatch&) = delete;

    // The worker's side.  Begin: false when the close has already let the
    // run end without it, and nothing may be taken back in this run.
    bool Begin();
    void End();
    // Another try of the install: its take-back has not begun.
    void Rearm();
    // Where the worker's file work marks its steps while it takes back.
    std::atomic<ULONGLONG>& LastStep() { return m_lastStep; }

    // The close's side, as its deadline has passed: true when the take-back
    // has begun (ended or not: the worker still settles how the run ended),
    // so the close waits on; false when it has not, and now will not.
    bool HoldsClose();
    // Milliseconds left until the take-back counts as stalled: 0 once it
    // has made no step for the stall bound.
    DWORD MsUntilStalled() const;
    DWORD StallBoundMs() const { return m_stallMs; }
    // Tests shorten the stall bound.
    void SetStallBound(DWORD stallMs) { m_stallMs = stallMs; }

private:
    enum class State { NotBegun, Running, Ended, LeftToNextRun };

    std::mutex m_lock;
    State m_state = State::NotBegun;
    std::atomic<ULONGLONG> m_lastStep{0};
    std::atomic<DWORD> m_stallMs{kTakeBackStallMs};
};
