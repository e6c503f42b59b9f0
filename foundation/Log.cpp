#include "foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation/JFile.h"

namespace {

constexpr size_t kMessageBufferSize = 13000;
constexpr unsigned int kLogOpenFlags = JFILE_READ | JFILE_WRITE | JFILE_TEXT;  // "at"

std::mutex g_instanceMutex;
ILog* g_pLogInstance = nullptr;

} // namespace

ILog* ILog::GetInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_pLogInstance)
        g_pLogInstance = new ILog();
    return g_pLogInstance;
}

int ILog::ReleaseInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_pLogInstance;
    g_pLogInstance = nullptr;
    return 1;
}

ILog* GetLogInstance()
{
    return ILog::GetInstance();
}

int ILog::Init(const wchar_t* szPath)
{
    std::lock_guard<std::mutex> lock(m_fileMutex);
    m_strPath = szPath ? szPath : L"";
    m_dwStartTick = GetTickCount();

    JFile file;
    if (file.Open(m_strPath, kLogOpenFlags)) {
        static const char kRunHeader[] =
            "\n\n----------------------------------------\n"
            "00:00:00 : Init Log OK.\n";
        file.SeekToEnd();
        file.Write(kRunHeader, sizeof(kRunHeader) - 1);
        file.Close();
    }
    return 1;
}

void ILog::SetCallback(LogLineCallback pfnCallback)
{
    m_pfnCallback = pfnCallback;
}

void ILog::WriteLine(const char* szText)
{
    if (!szText)
        szText = "";
    {
        std::lock_guard<std::mutex> lock(m_fileMutex);
        JFile file;
        if (file.Open(m_strPath, kLogOpenFlags)) {
            const std::string strPrefix = MakeTimePrefix();
            const size_t nLength = strlen(szText);
            file.SeekToEnd();
            file.Write(strPrefix.data(), strPrefix.size());
            file.Write(szText, nLength);
            if (nLength > 0 && szText[nLength - 1] != '\n')
                file.Write("\n", 1);
            file.Close();
        }
    }
    // Outside the lock: the callback may log in its turn.
    if (LogLineCallback pfnCallback = m_pfnCallback)
        pfnCallback(szText);
}

std::string ILog::MakeTimePrefix()
{
    const time_t now = time(nullptr);
    tm local = {};
    localtime_s(&local, &now);
    char szPrefix[64] = {};
    snprintf(szPrefix, sizeof(szPrefix), "%04d-%02d-%02d %02d:%02d:%02d : ", local.tm_year + 1900,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return szPrefix;
}

void LogPrintf(const char* szFormat, ...)
{
    char szMessage[kMessageBufferSize] = {};
    if (szFormat) {
        va_list args;
        va_start(args, szFormat);
        vsnprintf(szMessage, sizeof(szMessage), szFormat, args);
        va_end(args);
    }
    GetLogInstance()->WriteLine(szMessage);
}
