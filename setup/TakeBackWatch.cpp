#include "setup/TakeBackWatch.h"

bool TakeBackWatch::Begin()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state == State::LeftToNextRun)
        return false;
    m_state = State::Running;
    m_lastStep = GetTickCount64();
    return true;
}

void TakeBackWatch::End()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_state = State::Ended;
    // The worker's last lines after its take-back are waited for as steps
    // are.
    m_lastStep = GetTickCount64();
}

void TakeBackWatch::Rearm()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state == State::Ended)
        m_state = State::NotBegun;
}

bool TakeBackWatch::HoldsClose()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state == State::NotBegun)
        m_state = State::LeftToNextRun;
    return m_state == State::Running || m_state == State::Ended;
}

DWORD TakeBackWatch::MsUntilStalled() const
{
    // A step noted after the clock was read counts as now.
    const ULONGLONG last = m_lastStep.load();
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG since = now > last ? now - last : 0;
    const DWORD stallMs = m_stallMs.load();
    return since >= stallMs ? 0 : static_cast<DWORD>(stallMs - since);
}
