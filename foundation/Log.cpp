#include "foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation/LinkFreeFolder.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"

namespace {

constexpr size_t kMessageBufferSize = 13000;
// Other writers (threads of another process, a relaunched copy) and the
// zip of a failure report may have the log open meanwhile.
constexpr DWORD kLogShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The file is a text file: every LF goes to disk as CR LF.
std::string ToCrLf(const std::string& strText)
{
    std::string strOut;
    strOut.reserve(strText.size() + 16);
    for (char c : strText) {
        if (c == '\n')
            strOut += '\r';
        strOut += c;
    }
    return strOut;
}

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
    m_bHasFolder = SplitBelowTrustedBase(m_strPath, m_strBase, m_strBelow, m_strName);
    AppendToFile("\n\n----------------------------------------\n"
                 "00:00:00 : Init Log OK.\n");
    return 1;
}

void ILog::AppendToFile(const std::string& strText)
{
    if (!m_bHasFolder)
        return;
    // Opened anew for every line, from the trusted base down, so that a
    // folder turned into a link meanwhile is refused too.
    LinkFreeFolder folder;
    if (!folder.Open(m_strBase, m_strBelow, true, false))
        return;
    // Appending only: each write lands whole at the end of the file, also
    // with other processes appending.
    libhelmkit::ScopedHandle file(
        folder.OpenFile(m_strName, FILE_APPEND_DATA, kLogShare, LinkFreeCreate::OpenOrCreate));
    if (!file.IsValid())
        return;
    const std::string strBytes = ToCrLf(strText);
    DWORD dwWritten = 0;
    WriteFile(file.Get(), strBytes.data(), static_cast<DWORD>(strBytes.size()), &dwWritten, nullptr);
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
        std::string strLine = MakeTimePrefix() + szText;
        const size_t nLength = strlen(szText);
        if (nLength > 0 && szText[nLength - 1] != '\n')
            strLine += '\n';
        AppendToFile(strLine);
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
