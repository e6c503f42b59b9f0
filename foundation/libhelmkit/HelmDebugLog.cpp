#include "foundation/libhelmkit/HelmDebugLog.h"

#include <windows.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/libhelmkit/HelmDebugConsole.h"

namespace libhelmkit {

namespace {

// Zero-initialised before any constructor runs, so a text logged from
// another static initialiser finds no logger rather than a half-built one.
struct SharedBlock {
    int nUsers;
    boost::mutex* pLock;
    char* pCapture;
    size_t nCaptured;
};
SharedBlock g_shared;

int g_nDebugEnabled = 0;

// year.month.day-hours:minutes:seconds of the local time.
std::string FormatTimeStamp()
{
    std::string strTime = boost::posix_time::to_iso_string(boost::posix_time::second_clock::local_time());
    // 20240305T140709 -> 2024.03.05-14:07:09
    strTime.insert(4, ".");
    strTime.insert(7, ".");
    size_t nT = strTime.find('T');
    if (nT != std::string::npos)
    {
        strTime.replace(nT, 1, "-");
        strTime.insert(nT + 3, ":");
        strTime.insert(nT + 6, ":");
    }
    return strTime;
}

void WriteToSink(const CDebugLogger* pLogger, const char* pszText)
{
    switch (pLogger->m_nMode)
    {
    case DebugSinkDebugger:
        OutputDebugStringA(pszText);
        break;
    case DebugSinkConsole:
        DebugConsole::Write(pszText);
        break;
    case DebugSinkFile:
        if (FILE* pFile = std::fopen(pLogger->m_szFileName, "a+"))
        {
            std::fwrite(pszText, 1, std::strlen(pszText), pFile);
            std::fclose(pFile);
        }
        break;
    default:
        break;
    }
}

void Capture(const char* pszText)
{
    if (!g_shared.pCapture)
        return;
    size_t nLength = std::strlen(pszText);
    if (g_shared.nCaptured + nLength >= static_cast<size_t>(kDebugCaptureSize))
        return;
    std::memcpy(g_shared.pCapture + g_shared.nCaptured, pszText, nLength + 1);
    g_shared.nCaptured += nLength;
}

CDebugLogger g_DebugLogger;

}  // namespace

CDebugLogger::CDebugLogger()
    : m_szFileName{},
      m_nMode(DebugSinkDebugger),
      m_bTimeStamp(false),
      m_bThreadId(false),
      m_tStart(boost::posix_time::microsec_clock::local_time()),
      m_pfnCallback(nullptr)
{
    if (g_shared.nUsers++ == 0)
        g_shared.pLock = new boost::mutex;
}

CDebugLogger::~CDebugLogger()
{
    DebugConsole::Close();
    if (--g_shared.nUsers == 0)
    {
        delete g_shared.pLock;
        g_shared.pLock = nullptr;
    }
}

void CDebugLogger::SetLogFile(const char* pszFileName)
{
    std::strncpy(m_szFileName, pszFileName ? pszFileName : "", sizeof(m_szFileName));
    m_szFileName[sizeof(m_szFileName) - 1] = '\0';
}

void CDebugLogger::SetMode(int nMode)
{
    m_nMode = nMode;
    if (nMode == DebugSinkConsole)
        DebugConsole::Open();
}

CDebugLogger* GetDebugLogger()
{
    return &g_DebugLogger;
}

void SetDebugEnabled(int nEnabled)
{
    g_nDebugEnabled = nEnabled;
}

void SetDebugCallback(DebugCallback pfnCallback)
{
    g_DebugLogger.m_pfnCallback = pfnCallback;
}

void SetDebugCapture(bool bEnable, char* pBuffer)
{
    if (!bEnable || g_shared.nUsers == 0)
        return;
    std::lock_guard<boost::mutex> guard(*g_shared.pLock);
    g_shared.pCapture = pBuffer;
    g_shared.nCaptured = 0;
}

void DebugLogPrintf(const char* pszFormat, ...)
{
    if (!g_nDebugEnabled)
        return;
    char szText[kDebugTextSize];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    szText[sizeof(szText) - 1] = '\0';
    DebugLogWrite(szText);
}

int DebugLogWrite(const char* pszText)
{
    if (!g_nDebugEnabled)
        return 0;
    const CDebugLogger& logger = g_DebugLogger;
    char szLine[kDebugTextSize] = {};
    if (logger.m_bTimeStamp)
    {
        std::string strTime = FormatTimeStamp();
        if (logger.m_bThreadId)
            std::snprintf(szLine, sizeof(szLine), "%s (%u): %s", strTime.c_str(),
                          static_cast<unsigned>(GetCurrentThreadId()), pszText);
        else
            std::snprintf(szLine, sizeof(szLine), "%s: %s", strTime.c_str(), pszText);
    }
    else
    {
        std::strncpy(szLine, pszText, sizeof(szLine));
    }
    szLine[sizeof(szLine) - 1] = '\0';

    if (logger.m_pfnCallback)
        return logger.m_pfnCallback(szLine);
    DebugLogSink(&g_DebugLogger, szLine);
    return 0;
}

void DebugLogSink(CDebugLogger* pLogger, const char* pszText)
{
    if (g_shared.nUsers == 0 || !pLogger || !pszText)
        return;
    try
    {
        std::lock_guard<boost::mutex> guard(*g_shared.pLock);
        // A file sink without a file name writes and captures nothing.
        if (pLogger->m_nMode == DebugSinkFile && pLogger->m_szFileName[0] == '\0')
            return;
        WriteToSink(pLogger, pszText);
        Capture(pszText);
    }
    catch (...)
    {
        // The lock is released on the way out; the text is lost.
    }
}

void DebugLogPrintfElapsed(CDebugLogger* pLogger, const char* pszFormat, ...)
{
    if (g_shared.nUsers == 0 || !pLogger)
        return;
    char szText[kDebugElapsedTextSize];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    szText[sizeof(szText) - 1] = '\0';

    char szLine[kDebugElapsedTextSize] = {};
    if (pLogger->m_bTimeStamp)
    {
        boost::posix_time::time_duration elapsed =
            boost::posix_time::microsec_clock::local_time() - pLogger->m_tStart;
        unsigned long long nMicros = static_cast<unsigned long long>(elapsed.total_microseconds());
        unsigned nSeconds = static_cast<unsigned>(nMicros / 1000000);
        unsigned nHundredths = static_cast<unsigned>((nMicros / 1000) % 1000) / 10;
        if (pLogger->m_bThreadId)
            std::snprintf(szLine, sizeof(szLine), "%2um %02u.%02us (%u): %s", nSeconds / 60, nSeconds % 60,
                          nHundredths, static_cast<unsigned>(GetCurrentThreadId()), szText);
        else
            std::snprintf(szLine, sizeof(szLine), "%2um %02u.%02us: %s", nSeconds / 60, nSeconds % 60, nHundredths,
                          szText);
    }
    else
    {
        std::strncpy(szLine, szText, sizeof(szLine));
    }
    szLine[sizeof(szLine) - 1] = '\0';
    DebugLogSink(pLogger, szLine);
}

}  // namespace libhelmkit
