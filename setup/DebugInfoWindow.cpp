#include "setup/DebugInfoWindow.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "foundation/TextConv.h"

const char* const g_StatusNames[5] = {
    "E_Status_Runing", "E_Status_StopByDispatch", "E_Status_Fail", "E_Status_Succeed", "E_Status_StopByFail",
};

CDownloadInfoDlg* g_pDownloadInfoDlg = nullptr;

namespace {

void SetCell(HWND hList, int nRow, int nColumn, const std::string& strText)
{
    std::wstring strWide = AnsiToWide(strText);
    LVITEMW item = {};
    item.iSubItem = nColumn;
    item.pszText = &strWide[0];
    SendMessageW(hList, LVM_SETITEMTEXTW, nRow, reinterpret_cast<LPARAM>(&item));
}

int InsertRow(HWND hList, int nRow, const std::string& strFirst)
{
    std::wstring strWide = AnsiToWide(strFirst);
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nRow;
    item.pszText = &strWide[0];
    return static_cast<int>(SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

std::string ByteSizeText(uint32_t nValue)
{
    char szText[64];
    return FormatByteSize(nValue, szText, sizeof(szText));
}

} // namespace

const char* GetInfoStatusName(uint32_t nStatus)
{
    if (nStatus >= sizeof(g_StatusNames) / sizeof(g_StatusNames[0]))
        return "Unknown";
    return g_StatusNames[nStatus];
}

char* FormatByteSize(uint32_t nValue, char* szBuffer, size_t nLength)
{
    if (!szBuffer || nLength == 0)
        return szBuffer;
    std::memset(szBuffer, 0, nLength);
    if (nValue >= 1048577)
        std::snprintf(szBuffer, nLength, "%.2fMB", nValue / 1048576.0);
    else if (nValue < 1025)
        std::snprintf(szBuffer, nLength, "%uByte", nValue);
    else
        std::snprintf(szBuffer, nLength, "%.2fKB", nValue / 1024.0);
    return szBuffer;
}

int CDownloadInfoDlg::RefreshInfoList(const DownloadStatsInfo* pInfo)
{
    const DWORD dwNow = GetTickCount();
    if (dwNow - m_dwLastRefresh < 1000)
        return 0;
    if (pInfo)
    {
        SendMessageW(m_hListView, LVM_DELETEALLITEMS, 0, 0);
        uint32_t nTotalSpeed = 0;
        int nRow = 0;
        for (const auto& entry : pInfo->mapConnections)
        {
            const DownloadConnectionInfo& c = entry.second;
            const int nItem = InsertRow(m_hListView, nRow++, std::to_string(entry.first));
            const uint64_t nDone = c.nCurPos >= c.nStartPos ? c.nCurPos - c.nStartPos : 0;
            const uint64_t nRange = c.nEndPos > c.nStartPos ? c.nEndPos - c.nStartPos : 0;
            char szPercent[32];
            std::snprintf(szPercent, sizeof(szPercent), "%.2f", nRange ? nDone * 100.0 / nRange : 0.0);
            SetCell(m_hListView, nItem, 1, ByteSizeText(static_cast<uint32_t>(c.nStartPos)));
            SetCell(m_hListView, nItem, 2, ByteSizeText(static_cast<uint32_t>(c.nEndPos)));
            SetCell(m_hListView, nItem, 3, ByteSizeText(static_cast<uint32_t>(nDone)));
            SetCell(m_hListView, nItem, 4, szPercent);
            SetCell(m_hListView, nItem, 5, ByteSizeText(c.nSpeed) + "/s");
            SetCell(m_hListView, nItem, 6, GetInfoStatusName(c.nStatus));
            SetCell(m_hListView, nItem, 7, c.strUrl);
            if (c.nStatus == 0)
                nTotalSpeed += c.nSpeed;
        }
        const int nItem = InsertRow(m_hListView, nRow, "Total Speed:");
        SetCell(m_hListView, nItem, 1, ByteSizeText(nTotalSpeed));
    }
    m_dwLastRefresh = GetTickCount();
    return 1;
}

int ForwardLogToInfoWindow(const char* szText)
{
    if (g_pDownloadInfoDlg && szText)
    {
        const std::wstring strLine = AnsiToWide(szText);
        SendMessageW(g_pDownloadInfoDlg->m_hListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strLine.c_str()));
    }
    return 1;
}

int UpdateInfoWindow(const DownloadStatsInfo* pInfo)
{
    if (g_pDownloadInfoDlg)
        g_pDownloadInfoDlg->RefreshInfoList(pInfo);
    return 1;
}

int CloseInfoWindow()
{
    if (g_pDownloadInfoDlg)
    {
        g_pDownloadInfoDlg->Close();
        delete g_pDownloadInfoDlg;
        g_pDownloadInfoDlg = nullptr;
    }
    return 1;
}
