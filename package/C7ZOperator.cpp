#include "package/C7ZOperator.h"

#include <windows.h>

#include <cstdio>

#include "package/C7ZDriver.h"

void C7ZOperator::SetCallback(const UnpackCallback& callback)
{
    m_callback = callback;
}

bool C7ZOperator::ExtractFromBuffer(const void* pBuffer, int nSize, const char* szOutFolder, const char* szPassword,
                                    std::string& strError, bool bRemoveTempFiles)
{
    C7ZDriver driver;
    driver.SetTarget(this);
    driver.SetWrites(m_pWrites);
    driver.SetReplaced(m_pReplaced);
    const bool bExtracted = driver.ExtractBuffer(pBuffer, nSize, szOutFolder, szPassword, strError, bRemoveTempFiles);
    m_strFailedItems = driver.DescribeFailedItems();
    return bExtracted;
}

bool C7ZOperator::ExtractFromFile(const char* szArchivePath, const char* szOutFolder, const char* szPassword,
                                  std::string& strError)
{
    C7ZDriver driver;
    driver.SetTarget(this);
    driver.SetWrites(m_pWrites);
    driver.SetReplaced(m_pReplaced);
    const bool bExtracted = driver.ExtractFile(szArchivePath, szOutFolder, szPassword, strError);
    m_strFailedItems = driver.DescribeFailedItems();
    return bExtracted;
}

bool C7ZOperator::Compress(const char* szFolder, const char* szArchivePath, const char* szPassword)
{
    C7ZDriver driver;
    driver.SetTarget(this);
    return driver.RunCompress(szFolder, szArchivePath, szPassword);
}

int C7ZOperator::OnProgress(int nLow, int /*nHigh*/)
{
    char szText[260] = {};
    std::snprintf(szText, sizeof(szText), "now pos is %d \n", nLow);
    OutputDebugStringA(szText);

    // The dialog turns the value into a position out of 1000: it must stay
    // within 0..100 and a bar must not run backwards when the engine moves
    // from one phase of its work to the next.
    int nPercent = nLow < 0 ? 0 : (nLow > 100 ? 100 : nLow);
    if (nPercent < m_nLastProgress)
        return S_OK;
    m_nLastProgress = nPercent;
    return Forward(EngineProgress, static_cast<unsigned int>(nPercent));
}

int C7ZOperator::OnError(int nCode)
{
    char szText[260] = {};
    std::snprintf(szText, sizeof(szText), "\n!!! Error is %d \n", nCode);
    OutputDebugStringA(szText);
    m_nLastEvent = nCode;
    return Forward(EngineEvent, static_cast<unsigned int>(nCode));
}

int C7ZOperator::OnCopyProgress(int nPercent)
{
    return Forward(PayloadCopy, static_cast<unsigned int>(nPercent < 0 ? 0 : (nPercent > 100 ? 100 : nPercent)));
}

int C7ZOperator::Forward(int nKind, unsigned int nValue)
{
    if (!m_callback)
        return S_OK;
    if (m_callback(nKind, nValue, 0) != UnpackAbort)
        return S_OK;
    m_bStopped = true;
    return E_ABORT;
}
