#include "setup/PaintLock.h"

PaintLock::PaintLock(std::mutex& mutex, std::atomic<DWORD>& owner) : m_mutex(mutex), m_owner(owner)
{
    const DWORD self = GetCurrentThreadId();
    if (m_owner.load() == self)
        return;
    while (!m_mutex.try_lock()) {
        // Deliver what other threads send to this one, then wait for the
        // next such message or a millisecond.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE);
    }
    m_owner.store(self);
    m_taken = true;
}

PaintLock::~PaintLock()
{
    if (!m_taken)
        return;
    m_owner.store(0);
    m_mutex.unlock();
}
