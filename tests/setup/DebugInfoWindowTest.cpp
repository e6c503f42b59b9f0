#include "setup/DebugInfoWindow.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/Log.h"
#include "support/WaitUntil.h"

TEST(DebugInfoWindow, ByteSizesInBytesKilobytesAndMegabytes)
{
    struct Case { uint32_t value; const char* text; };
    const Case cases[] = {
        {0, "0Byte"}, {1024, "1024Byte"}, {1025, "1.00KB"}, {1048576, "1024.00KB"},
        {1048577, "1.00MB"}, {1536, "1.50KB"}, {0xFFFFFFFFu, "4096.00MB"},
    };
    for (const Case& c : cases)
    {
        char szBuffer[64];
        std::memset(szBuffer, 'x', sizeof(szBuffer));
        EXPECT_STREQ(FormatByteSize(c.value, szBuffer, sizeof(szBuffer)), c.text);
    }

    // A short buffer is cut and stays terminated; nothing past it changes.
    char szSmall[8];
    std::memset(szSmall, 'x', sizeof(szSmall));
    FormatByteSize(1048577, szSmall, 4);
    EXPECT_STREQ(szSmall, "1.0");
    EXPECT_EQ(std::string(szSmall + 4, 4), "xxxx");
}

TEST(DebugInfoWindow, StatusNamesAndUnknownStatuses)
{
    EXPECT_STREQ(GetInfoStatusName(0), "E_Status_Runing");
    EXPECT_STREQ(GetInfoStatusName(1), "E_Status_StopByDispatch");
    EXPECT_STREQ(GetInfoStatusName(2), "E_Status_Fail");
    EXPECT_STREQ(GetInfoStatusName(3), "E_Status_Succeed");
    EXPECT_STREQ(GetInfoStatusName(4), "E_Status_StopByFail");
    EXPECT_STREQ(GetInfoStatusName(5), "Unknown");
    EXPECT_STREQ(GetInfoStatusName(0xFFFFFFFFu), "Unknown");
}

TEST(DebugInfoWindow, HooksDoNothingWithoutTheWindow)
{
    ASSERT_EQ(g_pDownloadInfoDlg, nullptr);
    EXPECT_EQ(ForwardLogToInfoWindow("a line"), 1);
    EXPECT_EQ(ForwardLogToInfoWindow(nullptr), 1);
    DownloadStatsInfo info;
    EXPECT_EQ(UpdateInfoWindow(&info), 1);
    EXPECT_EQ(CloseInfoWindow(), 1);
    EXPECT_EQ(g_pDownloadInfoDlg, nullptr);
}

namespace {

std::string CellText(HWND hList, int nRow, int nColumn)
{
    wchar_t szText[128] = {};
    LVITEMW item = {};
    item.iSubItem = nColumn;
    item.pszText = szText;
    item.cchTextMax = 128;
    SendMessageW(hList, LVM_GETITEMTEXTW, nRow, reinterpret_cast<LPARAM>(&item));
    return std::string(szText, szText + wcslen(szText));
}

// The window's two lists, as plain child-less windows of the test.
struct InfoWindowFixture : ::testing::Test
{
    void SetUp() override
    {
        LoadLibraryW(L"comctl32.dll");   // registers the list-view class
        dlg.m_hListView = CreateWindowExW(0, L"SysListView32", L"", WS_POPUP | LVS_REPORT, 0, 0, 600, 300,
                                          nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        dlg.m_hListBox = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(dlg.m_hListView, nullptr);
        ASSERT_NE(dlg.m_hListBox, nullptr);
        for (int i = 0; i < 8; ++i)
        {
            LVCOLUMNW column = {};
            column.mask = LVCF_WIDTH;
            column.cx = 60;
            SendMessageW(dlg.m_hListView, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        }
    }

    void TearDown() override
    {
        g_pDownloadInfoDlg = nullptr;
        GetLogInstance()->SetCallback(nullptr);
        DestroyWindow(dlg.m_hListView);
        DestroyWindow(dlg.m_hListBox);
    }

    CDownloadInfoDlg dlg;
};

} // namespace

TEST_F(InfoWindowFixture, LogLinesReachTheListBoxWhenTheWindowExists)
{
    g_pDownloadInfoDlg = &dlg;
    GetLogInstance()->SetCallback(ForwardLogToInfoWindow);
    LogPrintf("first %d", 1);
    LogPrintf("second");
    ASSERT_EQ(SendMessageW(dlg.m_hListBox, LB_GETCOUNT, 0, 0), 2);
    wchar_t szLine[64] = {};
    SendMessageW(dlg.m_hListBox, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(szLine));
    EXPECT_STREQ(szLine, L"first 1");
}

TEST_F(InfoWindowFixture, OneRowPerConnectionAndTheTotalOfTheRunningOnes)
{
    DownloadStatsInfo info;
    DownloadConnectionInfo a;
    a.nStartPos = 0;
    a.nCurPos = 512 * 1024;
    a.nEndPos = 1024 * 1024;
    a.strUrl = "https://dl.tarnix.example/a";
    a.nSpeed = 2048;
    a.nStatus = 0;
    DownloadConnectionInfo b = a;
    b.nStartPos = 1024 * 1024;
    b.nCurPos = 1024 * 1024;
    b.nEndPos = 4 * 1024 * 1024;
    b.nSpeed = 1000;
    b.nStatus = 3;
    DownloadConnectionInfo c = a;
    c.nSpeed = 3000;
    c.nStatus = 0;
    info.mapConnections[1] = a;
    info.mapConnections[2] = b;
    info.mapConnections[7] = c;

    const DWORD firstRefresh = GetTickCount();
    EXPECT_EQ(dlg.RefreshInfoList(&info), 1);
    ASSERT_EQ(SendMessageW(dlg.m_hListView, LVM_GETITEMCOUNT, 0, 0), 4);
    EXPECT_EQ(CellText(dlg.m_hListView, 0, 0), "1");
    EXPECT_EQ(CellText(dlg.m_hListView, 0, 1), "0Byte");
    EXPECT_EQ(CellText(dlg.m_hListView, 0, 2), "1024.00KB");
    EXPECT_EQ(CellText(dlg.m_hListView, 0, 3), "512.00KB");
    EXPECT_EQ(CellText(dlg.m_hListView, 0, 4), "50.00");
    EXPECT_EQ(CellText(dlg.m_hListView, 0, 5), "2.00KB/s");
    EXPECT_EQ(CellText(dlg.m_hListView, 0, 6), "E_Status_Runing");
    EXPECT_EQ(CellText(dlg.m_hListView, 0, 7), "https://dl.tarnix.example/a");
    EXPECT_EQ(CellText(dlg.m_hListView, 1, 0), "2");
    EXPECT_EQ(CellText(dlg.m_hListView, 1, 4), "0.00");
    EXPECT_EQ(CellText(dlg.m_hListView, 1, 6), "E_Status_Succeed");
    EXPECT_EQ(CellText(dlg.m_hListView, 2, 0), "7");
    EXPECT_EQ(CellText(dlg.m_hListView, 3, 0), "Total Speed:");
    EXPECT_EQ(CellText(dlg.m_hListView, 3, 1), "4.93KB");   // 2048 + 3000; the finished one not counted

    // Within the same second nothing is refreshed.  Only a call that the
    // clock shows within the second of a refresh tells: when the machine
    // holds the test up past it, the refresh and the call are made again.
    DownloadStatsInfo fewer = info;
    fewer.mapConnections.erase(7);
    DWORD refreshedAt = firstRefresh;
    int refreshed = -1;
    bool refreshedAgain = true;
    const bool toldApart = testsupport::WaitUntil(
        [&] {
            refreshed = dlg.RefreshInfoList(&fewer);
            if (GetTickCount() - refreshedAt < 1000)
                return true;
            dlg.m_dwLastRefresh = 0;
            refreshedAt = GetTickCount();
            refreshedAgain = dlg.RefreshInfoList(&info) == 1;
            return !refreshedAgain;
        },
        0);
    ASSERT_TRUE(refreshedAgain) << "a refresh with the last one forgotten did nothing";
    ASSERT_TRUE(toldApart) << "never a call within the second of a refresh";
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(SendMessageW(dlg.m_hListView, LVM_GETITEMCOUNT, 0, 0), 4);
}
