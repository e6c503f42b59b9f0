#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "HelmkitFileTestSupport.h"
#include "foundation/Processes.h"
#include "foundation/libhelmkit/HelmRunProgram.h"
#include "support/WaitUntil.h"

using namespace libhelmkit;
using namespace helmkit_test;

namespace {

// The test probe beside the test program (tests/foundation/probe).
std::string ProbePath()
{
    char szPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    std::string strPath = szPath;
    return strPath.substr(0, strPath.find_last_of("\\/") + 1) + "foundation_probe.exe";
}

class HelmkitRunProgramTest : public ::testing::Test {
protected:
    HelmkitRunProgramTest() : m_scratch(L"helmrun"), m_strRoot(SlashFolder(m_scratch)) {}

    ScratchFolder m_scratch;
    std::string m_strRoot;
};

TEST_F(HelmkitRunProgramTest, RunAndWaitGivesTheExitCode)
{
    DWORD dwExitCode = 0;
    EXPECT_TRUE(RunAndWait(ProbePath().c_str(), "exitcode 7", SW_HIDE, 30000, &dwExitCode));
    EXPECT_EQ(7u, dwExitCode);
    EXPECT_TRUE(RunAndWait(ProbePath().c_str(), "exitcode 0", SW_HIDE, 30000, nullptr));

    dwExitCode = 0;
    EXPECT_TRUE(RunAndWaitUtf8(AcpToUtf8(ProbePath()), "exitcode 9", SW_HIDE, 30000, &dwExitCode));
    EXPECT_EQ(9u, dwExitCode);
}

TEST_F(HelmkitRunProgramTest, RunAndWaitRunsInTheProgramsFolder)
{
    // The probe is copied into the scratch folder and touches a relative name.
    const std::string strProbe = m_strRoot + "probe copy.exe";
    ASSERT_TRUE(CopyFileA(ProbePath().c_str(), strProbe.c_str(), FALSE));
    DWORD dwExitCode = 1;
    EXPECT_TRUE(RunAndWait(strProbe.c_str(), "touch marker", SW_HIDE, 30000, &dwExitCode));
    EXPECT_EQ(0u, dwExitCode);
    EXPECT_TRUE(Exists(m_strRoot + "marker"));
}

TEST_F(HelmkitRunProgramTest, ATimeOutIsAFailureAndEndsTheProgramWithAFailureCode)
{
    // A sleeper under a name of its own, watched from outside while the run
    // waits for it. The run's time-out leaves the watcher time to find it
    // on a busy machine; the sleep outlasts every wait of the test.
    const DWORD dwRunTimeoutMs = 10000;
    const DWORD dwSleepMs = 300000;
    const std::string strName = "helmkit-sleeper-" + std::to_string(GetCurrentProcessId()) + ".exe";
    const std::string strProbe = m_strRoot + strName;
    ASSERT_TRUE(CopyFileA(ProbePath().c_str(), strProbe.c_str(), FALSE));
    DWORD dwExitCode = 12345;
    bool bResult = true;
    std::atomic<bool> bRunEnded{false};
    const ULONGLONG nStart = GetTickCount64();
    std::thread run([&] {
        bResult = RunAndWait(strProbe.c_str(), ("sleep " + std::to_string(dwSleepMs / 1000)).c_str(), SW_HIDE,
                             dwRunTimeoutMs, &dwExitCode);
        bRunEnded = true;
    });
    // Looked for until it is found or the run is over.
    HANDLE hSleeper = nullptr;
    testsupport::WaitUntil([&] {
        DWORD dwProcessId = 0;
        if (FindProcessIdByName(Wide(strName), dwProcessId))
            hSleeper =
                OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, dwProcessId);
        return hSleeper || bRunEnded;
    });
    run.join();
    EXPECT_FALSE(bResult);
    EXPECT_LT(GetTickCount64() - nStart, dwSleepMs) << "the run waited for the program's own end";
    EXPECT_EQ(12345u, dwExitCode);  // not written
    ASSERT_NE(nullptr, hSleeper) << "the sleeper was not seen while the run waited for it";
    const bool bEnded = WaitForSingleObject(hSleeper, testsupport::kHangGuardMs) == WAIT_OBJECT_0;
    EXPECT_TRUE(bEnded) << "the run left the program running";
    DWORD dwSleeperCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(hSleeper, &dwSleeperCode));
    EXPECT_EQ(kTimedOutExitCode, dwSleeperCode);
    if (!bEnded)
        TerminateProcess(hSleeper, 1);
    CloseHandle(hSleeper);

    EXPECT_FALSE(RunAndWaitUtf8(AcpToUtf8(ProbePath()), "sleep 30", SW_HIDE, 0, &dwExitCode));
    EXPECT_EQ(12345u, dwExitCode);
}

TEST_F(HelmkitRunProgramTest, ProgramsThatCannotStart)
{
    DWORD dwExitCode = 12345;
    EXPECT_FALSE(RunAndWait((m_strRoot + "missing.exe").c_str(), "", SW_HIDE, 1000, &dwExitCode));
    EXPECT_FALSE(RunAndWait(nullptr, "", SW_HIDE, 1000, &dwExitCode));
    EXPECT_FALSE(RunAndWaitUtf8("\xC3\x28.exe", "", SW_HIDE, 1000, &dwExitCode));
    EXPECT_FALSE(RunAndWaitUtf8(AcpToUtf8(ProbePath()), "\xC3\x28", SW_HIDE, 1000, &dwExitCode));
    EXPECT_EQ(12345u, dwExitCode);

    EXPECT_FALSE(OpenWithShell((m_strRoot + "missing.exe").c_str(), nullptr, SW_HIDE));
    EXPECT_FALSE(OpenWithShellUtf8("\xC3\x28.exe", "", SW_HIDE));
    EXPECT_TRUE(OpenWithShell(ProbePath().c_str(), "exitcode 0", SW_HIDE));
    EXPECT_TRUE(OpenWithShellUtf8(AcpToUtf8(ProbePath()), "exitcode 0", SW_HIDE));
}

TEST_F(HelmkitRunProgramTest, OutputGoesToTheFile)
{
    const std::string strOutput = m_strRoot + "out.txt";
    DWORD dwExitCode = 12345;
    ASSERT_TRUE(RunWithOutputFile(ProbePath().c_str(), "echo hello world", strOutput.c_str(), 30000, &dwExitCode));
    EXPECT_EQ(0u, dwExitCode);
    EXPECT_EQ(0u, ReadText(strOutput).find("hello world"));

    // No arguments: the command and one blank; the probe then ends with 2.
    // A file that is there already is created anew. (Another file than the
    // first: under Wine a program started without a console of ours gets a
    // console host that inherits our handles, the first output file among
    // them, and may hold it for a while after the program ended.)
    const std::string strSecondOutput = m_strRoot + "out2.txt";
    WriteText(strSecondOutput, "earlier text");
    ASSERT_TRUE(RunWithOutputFile(ProbePath().c_str(), nullptr, strSecondOutput.c_str(), 30000, &dwExitCode));
    EXPECT_EQ(2u, dwExitCode);
    EXPECT_EQ("", ReadText(strSecondOutput));
}

TEST_F(HelmkitRunProgramTest, OutputFileRunFailures)
{
    const std::string strOutput = m_strRoot + "out.txt";
    DWORD dwExitCode = 12345;
    EXPECT_FALSE(RunWithOutputFile(ProbePath().c_str(), "sleep 30", strOutput.c_str(), 200, &dwExitCode));
    EXPECT_EQ(12345u, dwExitCode);

    // A command line that would have to be cut is not run at all.
    const std::string strLong = "echo " + std::string(kOutputCommandLineSize, 'x');
    EXPECT_FALSE(RunWithOutputFile(ProbePath().c_str(), strLong.c_str(), (m_strRoot + "long.txt").c_str(), 30000,
                                   &dwExitCode));
    EXPECT_FALSE(Exists(m_strRoot + "long.txt"));

    // A file of its own: the timed-out run's console host may still hold the
    // first one, which would fail the run for another reason.
    EXPECT_FALSE(RunWithOutputFile((m_strRoot + "missing.exe").c_str(), nullptr, (m_strRoot + "none.txt").c_str(),
                                   1000, &dwExitCode));
    EXPECT_FALSE(RunWithOutputFile(ProbePath().c_str(), nullptr, (m_strRoot + "no/out.txt").c_str(), 1000,
                                   &dwExitCode));
    EXPECT_FALSE(RunWithOutputFile(ProbePath().c_str(), nullptr, strOutput.c_str(), 1000, nullptr));
    EXPECT_EQ(12345u, dwExitCode);
}

}  // namespace
