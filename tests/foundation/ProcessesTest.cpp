// Finding and stopping processes: real sleeper processes (copies of the
// test probe under a name of their own) started from two folders.
#include "foundation/Processes.h"

#include "foundation/Identifiers.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::kHangGuardMs;

std::wstring ProbePath()
{
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    PathRemoveFileSpecW(szPath);
    PathAppendW(szPath, L"foundation_probe.exe");
    return szPath;
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Two folders A and B in %TEMP%, each with a copy of the probe under one
// unique exe name, and the sleepers started from them.
class SleepersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t szTemp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, szTemp);
        m_root = std::wstring(szTemp) + L"SvcProc" + Wide(CreateGuidString().substr(0, 8));
        m_exeName = L"sleeper_" + Wide(CreateGuidString().substr(0, 8)) + L".exe";
        CreateDirectoryW(m_root.c_str(), nullptr);
        for (const wchar_t* sub : {L"\\FolderA", L"\\FolderB"}) {
            std::wstring folder = m_root + sub;
            CreateDirectoryW(folder.c_str(), nullptr);
            ASSERT_TRUE(CopyFileW(ProbePath().c_str(), (folder + L"\\" + m_exeName).c_str(), FALSE))
                << "copy of " << std::string(ProbePath().begin(), ProbePath().end());
        }
    }

    void TearDown() override
    {
        for (PROCESS_INFORMATION& info : m_started) {
            TerminateProcess(info.hProcess, 0);
            WaitForSingleObject(info.hProcess, kHangGuardMs);
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
        for (const wchar_t* sub : {L"\\FolderA", L"\\FolderB"}) {
            DeleteFileW((m_root + sub + L"\\" + m_exeName).c_str());
            RemoveDirectoryW((m_root + sub).c_str());
        }
        RemoveDirectoryW(m_root.c_str());
    }

    // Starts the sleeper of a folder; returns its index.  It sleeps past
    // every wait of the test: only a stop ends it within one.
    size_t Start(const wchar_t* szSub)
    {
        std::wstring exe = m_root + szSub + L"\\" + m_exeName;
        std::wstring commandLine = L"\"" + exe + L"\" sleep " + std::to_wstring(2 * kHangGuardMs / 1000);
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        EXPECT_TRUE(CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                   nullptr, &startup, &info));
        m_started.push_back(info);
        return m_started.size() - 1;
    }

    bool Alive(size_t index) { return WaitForSingleObject(m_started[index].hProcess, 0) == WAIT_TIMEOUT; }
    bool Ends(size_t index) { return WaitForSingleObject(m_started[index].hProcess, kHangGuardMs) == WAIT_OBJECT_0; }

    // The index of the first of the started sleepers to end, or -1 when none
    // does.
    int FirstToEnd()
    {
        std::vector<HANDLE> handles;
        for (const PROCESS_INFORMATION& info : m_started)
            handles.push_back(info.hProcess);
        const DWORD dwResult =
            WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, kHangGuardMs);
        return dwResult < WAIT_OBJECT_0 + handles.size() ? static_cast<int>(dwResult - WAIT_OBJECT_0) : -1;
    }

    // How many of the two folders' sleepers the process list shows.
    size_t Listed()
    {
        size_t found = 0;
        for (const wchar_t* sub : {L"\\FolderA", L"\\FolderB"}) {
            if (IsProcessRunning(m_exeName, (m_root + sub).c_str()))
                ++found;
        }
        return found;
    }

    // Both sleepers are visible in the process list.
    void WaitUntilListed(size_t count)
    {
        DWORD pid = 0;
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Listed() >= count && FindProcessIdByName(m_exeName, pid); }))
            << "sleepers never showed up in the process list";
    }

    // A process that has ended may still be listed for a moment: waits until
    // no sleeper with that folder part is.
    bool WaitUntilUnlisted(const std::wstring& pathPart)
    {
        return testsupport::WaitUntil([&] { return !IsProcessRunning(m_exeName, pathPart.c_str()); });
    }

    std::wstring m_root;
    std::wstring m_exeName;
    std::vector<PROCESS_INFORMATION> m_started;
};

TEST_F(SleepersTest, KillStopsOnlyTheFirstOfTwoInstances)
{
    size_t a = Start(L"\\FolderA");
    size_t b = Start(L"\\FolderB");
    WaitUntilListed(2);

    EXPECT_EQ(1, KillProcess(m_exeName, nullptr));
    const int ended = FirstToEnd();
    ASSERT_NE(-1, ended) << "neither sleeper ended";
    const size_t other = static_cast<size_t>(ended) == a ? b : a;
    EXPECT_TRUE(Alive(other)) << "exactly one of the two sleepers ends";
    // The next kill must not find the ended one again.
    ASSERT_TRUE(WaitUntilUnlisted(m_root + (other == a ? L"\\FolderB" : L"\\FolderA")));

    EXPECT_EQ(1, KillProcess(m_exeName, nullptr));
    EXPECT_TRUE(Ends(a));
    EXPECT_TRUE(Ends(b));
    ASSERT_TRUE(WaitUntilUnlisted(m_root));
    EXPECT_EQ(1, KillProcess(m_exeName, nullptr)) << "nothing left to stop also counts as done";
    EXPECT_FALSE(IsProcessRunning(m_exeName, nullptr));
}

// The folder part picks the instance, whatever the letter case of either.
TEST_F(SleepersTest, PathPartChoosesTheInstanceIgnoringCase)
{
    size_t a = Start(L"\\FolderA");
    size_t b = Start(L"\\FolderB");
    WaitUntilListed(2);

    std::wstring folderB = m_root + L"\\FOLDERb";
    CharLowerBuffW(&folderB[0], static_cast<DWORD>(m_root.size()));
    EXPECT_TRUE(IsProcessRunning(m_exeName, folderB.c_str()));
    EXPECT_FALSE(IsProcessRunning(m_exeName, (m_root + L"\\FolderC").c_str()));

    EXPECT_EQ(1, KillProcess(m_exeName, folderB.c_str()));
    EXPECT_TRUE(Ends(b));
    EXPECT_TRUE(Alive(a));
    EXPECT_TRUE(IsProcessRunning(m_exeName, (m_root + L"\\foldera").c_str()));
    EXPECT_TRUE(WaitUntilUnlisted(folderB));
    EXPECT_EQ(1, KillProcess(m_exeName, folderB.c_str())) << "no match left in B";
    EXPECT_TRUE(Alive(a));
}

TEST_F(SleepersTest, FindAndTerminateByName)
{
    size_t a = Start(L"\\FolderA");
    WaitUntilListed(1);
    DWORD pid = 0;
    ASSERT_TRUE(FindProcessIdByName(m_exeName, pid));
    EXPECT_EQ(m_started[a].dwProcessId, pid);

    EXPECT_TRUE(TerminateProcessByName(m_exeName));
    EXPECT_TRUE(Ends(a));
    EXPECT_TRUE(WaitUntilUnlisted(m_root));
    pid = 12345;
    EXPECT_FALSE(FindProcessIdByName(m_exeName, pid));
    EXPECT_EQ(12345u, pid);
    EXPECT_FALSE(TerminateProcessByName(m_exeName));
}

// This program is 32-bit; the prefix's service host is a 64-bit process,
// whose image path must still be read.
TEST(ProcessesTest, ReadsTheImagePathOfA64BitProcess)
{
    EXPECT_TRUE(IsProcessRunning(L"SERVICES.EXE", L"c:\\WINDOWS\\system32\\"));
    EXPECT_FALSE(IsProcessRunning(L"services.exe", L"C:\\Program Files\\"));
}

TEST(ProcessesTest, EntryMatchRules)
{
    const std::wstring exe = L"Rillvane.exe";
    struct Case {
        const wchar_t* entryExe;
        const wchar_t* imagePath;  // null: the path could not be read
        const wchar_t* pathPart;
        bool matches;
    };
    const Case cases[] = {
        {L"rillvane.EXE", L"C:\\x\\rillvane.exe", nullptr, true},
        {L"other.exe", L"C:\\x\\Rillvane.exe", nullptr, false},
        {L"Rillvane.exe", L"C:\\Program Files\\Tarnix\\Rillvane.exe", L"c:\\program files\\tarnix", true},
        {L"Rillvane.exe", L"C:\\Program Files\\Other\\Rillvane.exe", L"C:\\Program Files\\Tarnix", false},
        {L"Rillvane.exe", nullptr, L"C:\\Program Files\\Tarnix", true},
        {L"other.exe", nullptr, L"C:\\Program Files\\Tarnix", false},
        {L"Rillvane.exe", L"C:\\a\\Rillvane.exe", L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.entryExe, c.entryExe + wcslen(c.entryExe)));
        EXPECT_EQ(c.matches, ProcessEntryMatches(c.entryExe, c.imagePath, exe, c.pathPart));
    }
}

}  // namespace
