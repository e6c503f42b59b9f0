#pragma once

// The painters' lock of the main window, taken by whatever changes what the
// painters read (the reason list's layout and states, for instance).
//
// - While another thread holds it, the waiting thread still receives the
//   messages that other threads send it: a painter that holds the lock and
//   sends a message to the window's thread would otherwise wait for ever.
// - A thread that holds it already goes on without taking it again
//   (Owns() is then false): a paint or a layout reached from inside a
//   layout, through a message the window's own calls send, cannot lock
//   itself out.

#include <windows.h>

#include <atomic>
#include <mutex>

class PaintLock
{
public:
    PaintLock(std::mutex& mutex, std::atomic<DWORD>& owner);
    ~PaintLock();
    PaintLock(const PaintLock&) = delete;
    PaintLock& operator=(const PaintLock&) = delete;

    // Whether this object took the lock (false when its thread held it already).
    bool Owns() const { return m_taken; }

private:
    std::mutex& m_mutex;
    std::atomic<DWORD>& m_owner;
    bool m_taken = false;
};
