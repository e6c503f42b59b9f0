// Windows version, identifiers, timed program runs, the debug ini switches,
// the UI font, resource text and crash dumps.
#include "foundation/SysServices.h"

#include "foundation/Log.h"
#include "ScratchFolder.h"
#include "support/LogRecorder.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::LogRecorder;

TEST(WindowsVersionTest, NameOfEachVersion)
{
    struct Case {
        DWORD major, minor, build;
        const char* name;
    };
    const Case cases[] = {
        {10, 0, 22631, "win11"},
        {10, 0, 22000, "win11"},
        {10, 0, 0xF0000000u | 22631, "win11"},  // the kernel's flag bits are ignored
        {10, 0, 21999, "win10"},
        {10, 0, 19045, "win10"},
        {10, 0, 0xF0000000u | 19045, "win10"},
        {6, 3, 9600, "win8.1"},
        {6, 2, 9200, "win8"},
        {6, 1, 7601, "win7"},
        {6, 0, 6002, "vista"},
        {6, 4, 9841, "unknown"},
        {5, 1, 2600, "xp"},
        {5, 2, 3790, "xp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << "." << (c.build & 0xFFFF));
        EXPECT_STREQ(c.name, WindowsVersionName(c.major, c.minor, c.build));
    }
}

// The test prefixes are 64-bit Windows 10.
TEST(WindowsVersionTest, RunningSystem)
{
    DWORD major = 0, minor = 0, build = 0;
    GetWindowsVersion(major, minor, build);
    EXPECT_EQ(10u, major);
    EXPECT_EQ(0u, minor);
    EXPECT_GE(build & 0xFFFF, 10240u);
    EXPECT_EQ("win10", GetWindowsVersionName());
    EXPECT_TRUE(IsVistaOrLater());
    EXPECT_TRUE(Is64BitWindows());

    SYSTEM_INFO info = {};
    GetNativeSystemInfoSafe(&info);
    EXPECT_EQ(PROCESSOR_ARCHITECTURE_AMD64, info.wProcessorArchitecture);
    GetNativeSystemInfoSafe(nullptr);
}

TEST(WindowsVersionTest, Win7OrLaterLogsTheVersion)
{
    LogRecorder capture;
    EXPECT_TRUE(IsWin7OrLater());
    ASSERT_EQ(1u, capture.Lines().size());
    // The workstation service answers first; for a program without a
    // compatibility manifest (this test) it reports 6.2, for setup.exe 10.0.
    int major = 0, minor = -1;
    ASSERT_EQ(2, sscanf(capture.Lines()[0].c_str(), "Window Version : %d,%d", &major, &minor))
        << capture.Lines()[0];
    EXPECT_TRUE(major > 6 || (major == 6 && minor >= 1)) << capture.Lines()[0];
}

TEST(WindowsVersionTest, AdministratorAndShutdownPrivilege)
{
    // Wine runs every program as a member of Administrators.
    EXPECT_TRUE(IsRunAsAdmin());
    EXPECT_TRUE(EnableShutdownPrivilege());
}

TEST(RunProgramTest, TimedRunTellsAFailedStartAndATimeOutFromAnExit)
{
    using Outcome = TimedRun::Outcome;
    struct Case {
        const char* name;
        const wchar_t* program;
        const wchar_t* parameters;
        DWORD timeoutMs;
        Outcome outcome;
        DWORD code;
    } cases[] = {
        {"clean exit", L"cmd.exe", L"/c exit 0", 60000, Outcome::Exited, 0},
        {"exit code", L"cmd.exe", L"/c exit 3", 60000, Outcome::Exited, 3},
        {"missing program", L"C:\\no-such-folder\\missing.exe", L"", 60000, Outcome::NotStarted, ERROR_PATH_NOT_FOUND},
        // About 30 s of pings, cut at 1 s.
        {"time-out", L"ping.exe", L"-n 30 127.0.0.1", 1000, Outcome::TimedOut, kTimedOutExitCode},
    };
    for (const Case& c : cases) {
        const TimedRun run = RunElevatedHiddenWithTimeout(c.program, c.parameters, c.timeoutMs);
        EXPECT_EQ(static_cast<int>(run.outcome), static_cast<int>(c.outcome)) << c.name;
        EXPECT_EQ(run.code, c.code) << c.name;
        EXPECT_EQ(run.ExitedCleanly(), c.outcome == Outcome::Exited && c.code == 0) << c.name;
    }
    EXPECT_EQ(DescribeTimedRun({Outcome::Exited, 3}), "exited with code 3");
    EXPECT_EQ(DescribeTimedRun({Outcome::NotStarted, 2}), "could not start (error 2)");
    EXPECT_EQ(DescribeTimedRun({Outcome::TimedOut, kTimedOutExitCode}), "ended at its time-out");
}

// RunElevatedAndWait on a thread of its own, so that a wait that never ends
// fails the test instead of hanging it.
struct ElevatedRun {
    const wchar_t* szParameters;
    bool bResult;
};

DWORD WINAPI RunElevatedAndWaitThread(LPVOID pParam)
{
    ElevatedRun* pRun = static_cast<ElevatedRun*>(pParam);
    pRun->bResult = RunElevatedAndWait(L"cmd.exe", pRun->szParameters, SW_HIDE);
    return 0;
}

TEST(RunProgramTest, ElevatedWaitEndsWithTheProgramWhateverItsExitCode)
{
    struct Case {
        const wchar_t* szParameters;
        bool bResult;
    } const cases[] = {
        {L"/c exit 0", true},
        {L"/c exit 3", false},
        {L"/c exit 259", false},  // STILL_ACTIVE's value, from a program that has ended
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.szParameters);
        // Kept alive past a thread that never ends.
        ElevatedRun* pRun = new ElevatedRun{c.szParameters, !c.bResult};
        HANDLE hThread = CreateThread(nullptr, 0, RunElevatedAndWaitThread, pRun, 0, nullptr);
        ASSERT_NE(nullptr, hThread);
        const bool bEnded = WaitForSingleObject(hThread, testsupport::kHangGuardMs) == WAIT_OBJECT_0;
        CloseHandle(hThread);
        ASSERT_TRUE(bEnded) << "still waiting long after the program ended";
        EXPECT_EQ(c.bResult, pRun->bResult);
        delete pRun;
    }
}

TEST(IdentifiersTest, GuidStringIs32UpperCaseHexDigits)
{
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        std::string guid = CreateGuidString();
        ASSERT_EQ(32u, guid.size());
        for (char c : guid)
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(20u, seen.size());
}

TEST(IdentifiersTest, RandomIdFollowsTheThreadsGenerator)
{
    srand(1);
    std::string first = CreateRandomId();
    srand(1);
    EXPECT_EQ(first, CreateRandomId()) << "the id is not seeded by itself";
    std::string next = CreateRandomId();
    EXPECT_NE(first, next);
    ASSERT_EQ(32u, first.size());
    for (char c : first)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << first;
}

TEST(IdentifiersTest, RandomChanceAtItsBoundsAndItsLogLine)
{
    LogRecorder capture;
    EXPECT_FALSE(RandomChance(0));
    EXPECT_TRUE(RandomChance(100));
    ASSERT_EQ(2u, capture.Lines().size());
    int max = -1, index = -1;
    ASSERT_EQ(2, sscanf(capture.Lines()[1].c_str(), "Random : max(%d), index(%d).\n", &max, &index));
    EXPECT_EQ(100, max);
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 100);
}

// The ini file is shared with whatever else reads it in this prefix: the
// tests use sections of their own and put the file back as it was.
class DebugIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, m_szIni);
        PathAppendW(m_szIni, L"OrvoDebugConfig.ini");
        m_bExisted = PathFileExistsW(m_szIni) != FALSE;
        m_section = L"svc_test_" + std::to_wstring(GetCurrentProcessId());
    }
    void TearDown() override
    {
        if (m_bExisted)
            WritePrivateProfileStringW(m_section.c_str(), nullptr, nullptr, m_szIni);
        else
            DeleteFileW(m_szIni);
    }
    void Write(const wchar_t* szKey, const wchar_t* szValue)
    {
        WritePrivateProfileStringW(m_section.c_str(), szKey, szValue, m_szIni);
    }

    wchar_t m_szIni[MAX_PATH] = {};
    bool m_bExisted = false;
    std::wstring m_section;
};

TEST_F(DebugIniTest, OnlyTheValueOneCounts)
{
    if (!m_bExisted) {
        EXPECT_FALSE(ReadDebugIniFlag(m_section.c_str(), L"flag")) << "no file";
    }
    struct Case {
        const wchar_t* value;
        bool on;
    };
    const Case cases[] = {{L"1", true}, {L"2", false}, {L"0", false}, {L"-1", false}, {L"yes", false}};
    for (const Case& c : cases) {
        Write(L"flag", c.value);
        EXPECT_EQ(c.on, ReadDebugIniFlag(m_section.c_str(), L"flag"));
    }
    EXPECT_FALSE(ReadDebugIniFlag(m_section.c_str(), L"missing_key"));
}

TEST(UiFontTest, SizeWeightAndFace)
{
    EXPECT_EQ(L"ArialMT", GetDefaultFontFace());

    HDC hdc = GetDC(nullptr);
    int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
    ReleaseDC(nullptr, hdc);

    HFONT hFont = CreateUiFont(12, true, nullptr, L"Tahoma");
    ASSERT_NE(nullptr, hFont);
    LOGFONTW font = {};
    ASSERT_EQ(static_cast<int>(sizeof(font)), GetObjectW(hFont, sizeof(font), &font));
    EXPECT_EQ(-MulDiv(12, dpi, 96), font.lfHeight);
    EXPECT_EQ(FW_BOLD, font.lfWeight);
    EXPECT_STREQ(L"Tahoma", font.lfFaceName);
    DeleteObject(hFont);

    // A face name longer than the field is cut, never written past it.
    std::wstring longFace(40, L'F');
    hFont = CreateUiFont(20, false, nullptr, longFace.c_str());
    ASSERT_NE(nullptr, hFont);
    ASSERT_EQ(static_cast<int>(sizeof(font)), GetObjectW(hFont, sizeof(font), &font));
    EXPECT_EQ(std::wstring(31, L'F'), font.lfFaceName);
    EXPECT_EQ(0, font.lfWeight);
    DeleteObject(hFont);
}

TEST(ResourceTextTest, MissingResourceLeavesTheOutput)
{
    std::string text = "kept";
    EXPECT_FALSE(LoadResourceText(4242, RT_RCDATA, text));
    EXPECT_EQ("kept", text);
}

TEST(MiniDumpTest, WritesADumpOfThisProcess)
{
    ScratchFolder folder(L"svc-dump");
    std::wstring file = folder / L"crash.dmp";
    EXPECT_TRUE(WriteMiniDump(nullptr, file.c_str()));
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_GT(data.nFileSizeLow, 0u);

    EXPECT_FALSE(WriteMiniDump(nullptr, (folder / L"missing\\crash.dmp").c_str()));
}

}  // namespace
