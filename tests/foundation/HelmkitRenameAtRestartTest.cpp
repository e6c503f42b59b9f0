#include <gtest/gtest.h>

#include <string>

#include "HelmkitFileTestSupport.h"
#include "foundation/libhelmkit/HelmRenameAtRestart.h"
#include "foundation/libhelmkit/HelmWininit.h"

using namespace libhelmkit;
using namespace helmkit_test;

namespace {

const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char kPendingValue[] = "PendingFileRenameOperations";

// The pending-operations list as raw bytes, or empty with bPresent false.
std::string ReadPending(bool& bPresent)
{
    bPresent = false;
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return std::string();
    DWORD cb = 0;
    std::string strData;
    if (RegQueryValueExW(hKey, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &cb) == ERROR_SUCCESS)
    {
        strData.resize(cb);
        RegQueryValueExW(hKey, L"PendingFileRenameOperations", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&strData[0]), &cb);
        bPresent = true;
    }
    RegCloseKey(hKey);
    return strData;
}

std::wstring PendingText()
{
    bool bPresent = false;
    std::string strData = ReadPending(bPresent);
    return std::wstring(reinterpret_cast<const wchar_t*>(strData.data()), strData.size() / sizeof(wchar_t));
}

// The tests schedule operations for the prefix's next start; the list is
// put back as it was.
class HelmkitRenameAtRestartTest : public ::testing::Test {
protected:
    HelmkitRenameAtRestartTest() : m_scratch(L"helmren"), m_strRoot(SlashFolder(m_scratch))
    {
        m_strSaved = ReadPending(m_bHadPending);
    }
    ~HelmkitRenameAtRestartTest() override
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
            return;
        if (m_bHadPending)
            RegSetValueExW(hKey, L"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(m_strSaved.data()), static_cast<DWORD>(m_strSaved.size()));
        else
            RegDeleteValueA(hKey, kPendingValue);
        RegCloseKey(hKey);
    }

    // A file held open without delete sharing, so that it cannot go now.
    HANDLE HoldBusy(const std::string& strPath)
    {
        WriteText(strPath, "busy");
        return CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }

    ScratchFolder m_scratch;
    std::string m_strRoot;
    std::string m_strSaved;
    bool m_bHadPending = false;
};

TEST_F(HelmkitRenameAtRestartTest, DeleteNowOrReportMissing)
{
    const std::string strFile = m_strRoot + "f";
    WriteText(strFile, "x");
    EXPECT_EQ(FileRemovalDeleted, DeleteFileOrSchedule(strFile.c_str()));
    EXPECT_FALSE(Exists(strFile));
    EXPECT_EQ(FileRemovalMissing, DeleteFileOrSchedule(strFile.c_str()));
    EXPECT_EQ(FileRemovalMissing, DeleteFileOrSchedule((m_strRoot + "no/f").c_str()));
    EXPECT_EQ(FileRemovalFailed, DeleteFileOrSchedule(""));

    // The wide and UTF-8 forms count a missing file as deleted.
    EXPECT_EQ(FileChangeDone, DeleteFileOrScheduleW(Wide(strFile).c_str()));
    const std::string strUtf8 = AcpToUtf8(m_strRoot) + "\xCE\xB1";
    WriteWholeFile(Utf8ToUtf16(strUtf8), "x");
    EXPECT_EQ(FileChangeDone, DeleteFileOrScheduleUtf8(strUtf8));
    EXPECT_FALSE(Exists(WideToAcp(Utf8ToUtf16(strUtf8))));
    EXPECT_EQ(FileChangeDone, DeleteFileOrScheduleUtf8(strUtf8));
}

TEST_F(HelmkitRenameAtRestartTest, BusyFilesAreScheduledForTheRestart)
{
    const std::string strBusy = m_strRoot + "busy-ansi";
    HANDLE hBusy = HoldBusy(strBusy);
    ASSERT_NE(INVALID_HANDLE_VALUE, hBusy);
    EXPECT_EQ(FileRemovalScheduled, DeleteFileOrSchedule(strBusy.c_str()));
    const std::string strBusyWide = m_strRoot + "busy-wide";
    HANDLE hBusyWide = HoldBusy(strBusyWide);
    EXPECT_EQ(FileChangeScheduled, DeleteFileOrScheduleW(Wide(strBusyWide).c_str()));
    CloseHandle(hBusy);
    CloseHandle(hBusyWide);

    const std::wstring strPending = PendingText();
    EXPECT_NE(std::wstring::npos, strPending.find(L"busy-ansi"));
    EXPECT_NE(std::wstring::npos, strPending.find(L"busy-wide"));
}

TEST_F(HelmkitRenameAtRestartTest, MoveNowOrAtTheRestart)
{
    const std::string strOld = m_strRoot + "old";
    const std::string strNew = m_strRoot + "new";
    WriteText(strOld, "content");
    EXPECT_EQ(FileChangeDone, MoveFileOrSchedule(strOld.c_str(), strNew.c_str()));
    EXPECT_EQ("content", ReadText(strNew));

    // An existing target is replaced only at the restart.
    WriteText(strOld, "newer");
    EXPECT_EQ(FileChangeScheduled, MoveFileOrSchedule(strOld.c_str(), strNew.c_str()));
    EXPECT_EQ("content", ReadText(strNew));
    EXPECT_NE(std::wstring::npos, PendingText().find(L"new"));

    const std::string strUtf8Old = AcpToUtf8(m_strRoot) + "\xCE\xB1";
    const std::string strUtf8New = AcpToUtf8(m_strRoot) + "\xCE\xB2";
    WriteWholeFile(Utf8ToUtf16(strUtf8Old), "utf");
    EXPECT_EQ(FileChangeDone, MoveFileOrScheduleUtf8(strUtf8Old, strUtf8New));
    EXPECT_EQ("utf", ReadWholeFile(Utf8ToUtf16(strUtf8New)));

    EXPECT_EQ(FileChangeFailed, MoveFileOrSchedule("", strNew.c_str()));
    EXPECT_EQ(FileChangeFailed, MoveFileOrScheduleW(L"", Wide(strNew).c_str()));
}

TEST_F(HelmkitRenameAtRestartTest, FailedSchedulesAreReportedAsFailures)
{
    // A path longer than any the system takes can be neither deleted nor
    // scheduled, and must not be reported as either.
    const std::string strTooLong = m_strRoot + std::string(40000, 'n');
    EXPECT_EQ(FileRemovalFailed, DeleteFileOrSchedule(strTooLong.c_str()));

    const std::string strOld = m_strRoot + "old";
    WriteText(strOld, "x");
    EXPECT_EQ(FileChangeFailed, MoveFileOrSchedule(strTooLong.c_str(), strOld.c_str()));
    EXPECT_EQ(FileChangeFailed, MoveFileOrScheduleUtf8(strTooLong, strOld));
    EXPECT_EQ("x", ReadText(strOld));
    EXPECT_EQ(std::wstring::npos, PendingText().find(L"nnnnnnnn"));
}

TEST_F(HelmkitRenameAtRestartTest, RenameSectionOfTheStartupFile)
{
    const std::string strIni = m_strRoot + "wininit.ini";
    ASSERT_EQ(1, AppendRenameEntry(strIni.c_str(), "NUL", "C:\\OLD.TXT"));
    ASSERT_EQ(1, AppendRenameEntry(strIni.c_str(), "C:\\NEW.TXT", "C:\\OLD2.TXT"));
    // Written in text mode: lines end in CR LF, as the system's ini files do.
    EXPECT_EQ("[rename]\r\nNUL=C:\\OLD.TXT\r\nC:\\NEW.TXT=C:\\OLD2.TXT\r\n", ReadText(strIni));

    // A section of any case is found, so no second one is opened.
    WriteText(strIni, "[Other]\nx=y\n[RENAME]\nNUL=A\n");
    ASSERT_EQ(1, AppendRenameEntry(strIni.c_str(), "NUL", "B"));
    EXPECT_EQ("[Other]\nx=y\n[RENAME]\nNUL=A\nNUL=B\r\n", ReadText(strIni));

    EXPECT_EQ(0, AppendRenameEntry((m_strRoot + "no/wininit.ini").c_str(), "NUL", "B"));
    EXPECT_EQ(0, AppendRenameEntry(nullptr, "NUL", "B"));

    char szPath[MAX_PATH];
    ASSERT_TRUE(GetWininitPath(szPath, sizeof(szPath)));
    const std::string strPath = szPath;
    EXPECT_EQ("/wininit.ini", strPath.substr(strPath.size() - 12));
    EXPECT_EQ(std::string::npos, strPath.find('\\'));
    char szSmall[8] = "stale";
    EXPECT_FALSE(GetWininitPath(szSmall, sizeof(szSmall)));
    EXPECT_STREQ("", szSmall);

    // Names without an 8.3 form are not written.
    EXPECT_EQ(0, ScheduleDeleteInWininit((m_strRoot + "missing").c_str()));
    EXPECT_EQ(0, ScheduleMoveInWininit((m_strRoot + "missing").c_str(), (m_strRoot + "x").c_str()));
}

}  // namespace
