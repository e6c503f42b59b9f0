#include "foundation/FileWorkProgress.h"

#include <utility>

namespace {
// The watch of the calling thread's steps; null while nobody watches.
thread_local FileWorkWatch* t_pWatch = nullptr;
}

FileWorkWatch::FileWorkWatch(std::atomic<ULONGLONG>& lastStep, StepListener onStep)
    : m_lastStep(lastStep), m_onStep(std::move(onStep)), m_pOuter(t_pWatch)
{
    t_pWatch = this;
}

FileWorkWatch::~FileWorkWatch()
{
    t_pWatch = m_pOuter;
}

void NoteFileWorkStep()
{
    // Noted as an operation returns: its caller still reads its error, which
    // the thread's storage lookup and the listener may clear.
    const DWORD dwError = GetLastError();
    if (FileWorkWatch* pWatch = t_pWatch) {
        pWatch->m_lastStep.store(GetTickCount64());
        ++pWatch->m_steps;
        if (pWatch->m_onStep)
            pWatch->m_onStep(pWatch->m_steps);
    }
    SetLastError(dwError);
}
