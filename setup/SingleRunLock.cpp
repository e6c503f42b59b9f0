#include "setup/SingleRunLock.h"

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
}

SingleRunLock::~SingleRunLock()
{
    if (m_bTaken)
        ReleaseMutex(m_hMutex.Get());
}
