#pragma once
// The library's own diagnostics: a process-wide debug logger that stays
// silent until SetDebugEnabled switches it on. Texts get an optional time
// stamp and thread id and go to a user callback or to the sink (debugger
// output, the diagnostic console or an append-mode file), and may also be
// collected in a capture buffer.

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace libhelmkit {

// Receives the finished text instead of the sink.
using DebugCallback = int (*)(const char* pszText);

enum DebugSinkMode : int {
    DebugSinkDebugger = 0,
    DebugSinkConsole = 1,
    DebugSinkFile = 2,
};

// Size of the formatting buffers; the capture buffer's capacity.
constexpr int kDebugTextSize = 10240;
constexpr int kDebugElapsedTextSize = 1024;
constexpr int kDebugCaptureSize = 102400;

class CDebugLogger {
public:
    CDebugLogger();
    ~CDebugLogger();
    CDebugLogger(const CDebugLogger&) = delete;
    CDebugLogger& operator=(const CDebugLogger&) = delete;

    // Keeps at most 259 characters of the name.
    void SetLogFile(const char* pszFileName);
    // Mode 1 also opens the console.
    void SetMode(int nMode);

    // Settings are plain values, meant to be set before logging starts; the
    // owner sets the two flags directly.
    char m_szFileName[260];
    int m_nMode;
    bool m_bTimeStamp;
    bool m_bThreadId;
    boost::posix_time::ptime m_tStart;
    DebugCallback m_pfnCallback;
};

// The one logger object, built before the entry point.
CDebugLogger* GetDebugLogger();

void SetDebugEnabled(int nEnabled);
void SetDebugCallback(DebugCallback pfnCallback);
// With bEnable set: collect every text the sink handles into pBuffer (at
// least kDebugCaptureSize bytes, empty, valid until replaced). A clear flag
// changes nothing.
void SetDebugCapture(bool bEnable, char* pBuffer);

// Both return at once while the logger is switched off. DebugLogWrite
// returns the callback's result, else 0.
void DebugLogPrintf(const char* pszFormat, ...);
int DebugLogWrite(const char* pszText);
// Writes to the logger's sink and the capture buffer under the shared lock.
void DebugLogSink(CDebugLogger* pLogger, const char* pszText);
// A line with the time elapsed since the logger started, straight to the
// sink, whether or not the logger is switched on.
void DebugLogPrintfElapsed(CDebugLogger* pLogger, const char* pszFormat, ...);

}  // namespace libhelmkit
