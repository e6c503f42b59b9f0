#pragma once

// How far a thread's file work has come, for another thread that waits for
// it: a wait that must not end while the work moves on, and must end once
// it no longer does (a drive that stopped answering), looks at when the
// last step was made.  A step is a file or folder that LinkFreeFolder has
// opened, made or deleted, or been refused: either way the drive answered.

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <functional>

// For its lifetime, the steps of the thread that made it are stored (as
// the GetTickCount64 value of the latest) in lastStep, and counted: onStep,
// when given, hears of each on that thread with the count so far (a page
// that shows how far the work has come).  Made and destroyed on that one
// thread; one made inside another counts instead of it until it goes.
class FileWorkWatch
{
public:
    using StepListener = std::function<void(size_t steps)>;

    explicit FileWorkWatch(std::atomic<ULONGLONG>& lastStep, StepListener onStep = nullptr);
    ~FileWorkWatch();
    FileWorkWatch(const FileWorkWatch&) = delete;
    FileWorkWatch& operator=(const FileWorkWatch&) = delete;

    // The steps made while it watched.
    size_t Steps() const { return m_steps; }

private:
    friend void NoteFileWorkStep();

    std::atomic<ULONGLONG>& m_lastStep;
    StepListener m_onStep;
    size_t m_steps = 0;
    FileWorkWatch* m_pOuter;
};

// A step of the calling thread's file work.
void NoteFileWorkStep();

// Notes a step when it goes out of scope: made at the start of an
// operation, it counts the operation whichever way it returns.
class FileWorkStep
{
public:
    FileWorkStep() = default;
    ~FileWorkStep() { NoteFileWorkStep(); }
    FileWorkStep(const FileWorkStep&) = delete;
    FileWorkStep& operator=(const FileWorkStep&) = delete;
};
