#pragma once

// Hooks of a debugging window that would show, during a download over
// several connections, one row per connection and the log lines.  This
// program never creates the window: every hook only tests its pointer.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "skinui/CommonDlg.h"

// One download connection.
struct DownloadConnectionInfo
{
    uint64_t nStartPos = 0;
    uint64_t nCurPos = 0;
    uint64_t nEndPos = 0;
    std::string strUrl;
    uint32_t nSpeed = 0;    // bytes per second
    uint32_t nStatus = 0;   // index into g_StatusNames
};

// The statistics of one download, by connection number.
struct DownloadStatsInfo
{
    std::map<int, DownloadConnectionInfo> mapConnections;
};

extern const char* const g_StatusNames[5];

// The window: a list view with one row per connection and a list box of log
// lines.
class CDownloadInfoDlg : public CommonDlg
{
public:
    // At most once a second: refills the list view from pInfo; a null
    // record only restarts the second.  0 when it was too early.
    int RefreshInfoList(const DownloadStatsInfo* pInfo);

    HWND m_hListView = nullptr;
    HWND m_hListBox = nullptr;
    DWORD m_dwLastRefresh = 0;
};

// The window object; null for the whole run of this program.
extern CDownloadInfoDlg* g_pDownloadInfoDlg;

// The log writer's line callback: adds the line to the window's list box.
// Returns 1.
int ForwardLogToInfoWindow(const char* szText);
int UpdateInfoWindow(const DownloadStatsInfo* pInfo);
int CloseInfoWindow();

// The name of a connection status; "Unknown" for a value outside the table.
const char* GetInfoStatusName(uint32_t nStatus);
// "%.2fMB", "%.2fKB" or "%uByte" of nValue into szBuffer (zero-filled
// first, never written past nLength); returns szBuffer.
char* FormatByteSize(uint32_t nValue, char* szBuffer, size_t nLength);
