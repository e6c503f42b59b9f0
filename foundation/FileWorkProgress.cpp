#include "foundation/FileWorkProgress.h"

namespace {
// The watch of the calling thread's steps; null while nobody watches.
thread_local std::atomic<ULONGLONG>* t_pLastStep = nullptr;
}

FileWorkWatch::FileWorkWatch(std::atomic<ULONGLONG>& lastStep) : m_pOuter(t_pLastStep)
{
    t_pLastStep = &lastStep;
}

FileWorkWatch::~FileWorkWatch()
{
    t_pLastStep = m_pOuter;
}

void NoteFileWorkStep()
{
    // Noted as an operation returns: its caller still reads its error, which
    // the thread's storage lookup may clear.
    const DWORD dwError = GetLastError();
    if (std::atomic<ULONGLONG>* pLastStep = t_pLastStep)
        pLastStep->store(GetTickCount64());
    SetLastError(dwError);
}
