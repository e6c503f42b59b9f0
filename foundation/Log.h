#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <windows.h>

// Receives every logged message as formatted (no time prefix, no added
// newline); the return value is ignored.
typedef int (*LogLineCallback)(const char* szText);

// The process-wide log file writer. Each line is appended with a local-time
// prefix by opening, writing and closing the file, so the file on disk is
// complete after every line even if the process dies.
//
// The log lies in a folder its user owns while the setup runs elevated: the
// file and its missing folders are opened and created only where no folder
// below the user's Documents folder (for a log elsewhere: below the root) is
// a link, and the file only when it is neither a link nor a second name of
// another file (LinkFreeFolder). Otherwise the line goes to the callback
// alone. The file is shared for reading and writing while a line is written.
class ILog {
public:
    static ILog* GetInstance();
    // Destroys the instance; returns 1.
    static int ReleaseInstance();

    virtual ~ILog() = default;

    // Stores the path and starts a run in the file: two blank lines, 40
    // dashes and "00:00:00 : Init Log OK.". Returns 1 even when nothing
    // could be written.
    int Init(const wchar_t* szPath);
    void SetCallback(LogLineCallback pfnCallback);
    // Appends one line, then hands the text to the callback, also when the
    // file could not be opened.
    void WriteLine(const char* szText);

    // "YYYY-MM-DD hh:mm:ss : " of the current local time.
    static std::string MakeTimePrefix();

private:
    ILog() = default;
    // Appends the text (LF written as CR LF); the caller holds m_fileMutex.
    void AppendToFile(const std::string& strText);

    std::wstring m_strPath;
    bool m_bHasFolder = false;
    std::wstring m_strBase;   // the trusted folder the path lies below
    std::wstring m_strBelow;  // the folders below it, created when missing
    std::wstring m_strName;   // the file's name
    DWORD m_dwStartTick = 0;
    std::atomic<LogLineCallback> m_pfnCallback{nullptr};
    // Threads log at once: one line at a time, so that lines keep their
    // order and the path fields are not changed under a writer.
    std::mutex m_fileMutex;
};

ILog* GetLogInstance();

// Formats printf-style (at most 12,999 characters; longer text is cut) and
// writes the result as one line of the log.
void LogPrintf(const char* szFormat, ...)
#ifdef __GNUC__
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;
