#include "setup/SingleRunLock.h"

#include <process.h>

#include "setup/ProductConfig.h"

std::wstring MakeSingleRunLockName()
{
    std::wstring strName = L"Global\\";
    const std::wstring strCompany = GetCompanyNameW();
    if (!strCompany.empty())
        strName += strCompany + L" ";
    return strName + GetProductNameW() + L" setup run";
}

SingleRunLock::SingleRunLock(const std::wstring& strName)
    : m_hMutex(CreateMutexW(nullptr, FALSE, strName.c_str()))
{
    // A run of another account may have made the mutex with rights that
    // keep this one out: a run that cannot be judged is not started.
    if (!m_hMutex.IsValid()) {
        m_dwError = GetLastError();
        return;
    }
    m_hDecided.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    m_hLetGo.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_hDecided.IsValid() || !m_hLetGo.IsValid()) {
        m_dwError = GetLastError();
        return;
    }
    m_hHolder.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, HolderProc, this, 0, nullptr)));
    if (!m_hHolder.IsValid()) {
        m_dwError = GetLastError();
        return;
    }
    // The holder's first step is the try; its outcome is known from here on.
    WaitForSingleObject(m_hDecided.Get(), INFINITE);
}

SingleRunLock::~SingleRunLock()
{
    // Also the holder of a lock not taken is waited for: it still uses the
    // object until it ends.
    LetGo();
}

bool SingleRunLock::LetGo()
{
    const bool bFirst = !m_bLetGo.exchange(true);
    if (m_hHolder.IsValid()) {
        SetEvent(m_hLetGo.Get());
        WaitForSingleObject(m_hHolder.Get(), INFINITE);
    }
    return bFirst && m_bTaken;
}

unsigned __stdcall SingleRunLock::HolderProc(void* pLock)
{
    static_cast<SingleRunLock*>(pLock)->Hold();
    return 0;
}

void SingleRunLock::Hold()
{
    switch (WaitForSingleObject(m_hMutex.Get(), 0)) {
    case WAIT_OBJECT_0:
        m_bTaken = true;
        break;
    case WAIT_ABANDONED:
        m_bTaken = true;
        m_bAbandoned = true;
        break;
    case WAIT_TIMEOUT:
        break;
    default:
        m_dwError = GetLastError();
        break;
    }
    const bool bTaken = m_bTaken;
    SetEvent(m_hDecided.Get());
    if (!bTaken)
        return;
    WaitForSingleObject(m_hLetGo.Get(), INFINITE);
    ReleaseMutex(m_hMutex.Get());
}
