#include <gtest/gtest.h>

#include <windows.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "foundation/libhelmkit/HelmDebugConsole.h"
#include "foundation/libhelmkit/HelmDiagnosticConsole.h"
#include "foundation/libhelmkit/HelmDebugLog.h"

using namespace libhelmkit;

namespace {

// The capture buffer must outlive every later log call of the process.
char g_szCapture[kDebugCaptureSize];

std::vector<std::string> g_calls;

int RecordingCallback(const char* pszText)
{
    g_calls.push_back(pszText);
    return 42;
}

// Every test starts from a logger that is off, with a fresh capture buffer
// and the default settings, and leaves it that way.
class HelmDebugLogTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        SetDebugEnabled(0);
        SetDebugCallback(nullptr);
        CDebugLogger* logger = GetDebugLogger();
        logger->m_nMode = DebugSinkDebugger;
        logger->SetLogFile("");
        logger->m_bTimeStamp = false;
        logger->m_bThreadId = false;
        g_szCapture[0] = '\0';
        SetDebugCapture(true, g_szCapture);
        g_calls.clear();
    }

    static std::string TempFile()
    {
        char szDir[MAX_PATH];
        GetTempPathA(MAX_PATH, szDir);
        std::string path = std::string(szDir) + "helm_debug_" + std::to_string(GetCurrentProcessId()) + ".log";
        DeleteFileA(path.c_str());
        return path;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(HelmDebugLogTest, SwitchedOffItDoesNothing)
{
    SetDebugCallback(RecordingCallback);
    DebugLogPrintf("failed to call %s\n", "GetAdaptersInfo");
    EXPECT_EQ(0, DebugLogWrite("direct"));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_STREQ("", g_szCapture);
}

TEST_F(HelmDebugLogTest, SwitchedOnItFormatsAndCaptures)
{
    SetDebugEnabled(1);
    DebugLogPrintf("value %d of %s\n", 7, "x");
    DebugLogPrintf("second");
    EXPECT_STREQ("value 7 of x\nsecond", g_szCapture);
}

TEST_F(HelmDebugLogTest, LongTextsAreCutToTheBuffer)
{
    SetDebugEnabled(1);
    std::string longText(20000, 'z');
    DebugLogPrintf("%s", longText.c_str());
    EXPECT_EQ(static_cast<size_t>(kDebugTextSize - 1), std::string(g_szCapture).size());
}

TEST_F(HelmDebugLogTest, ACallbackTakesTheTextInsteadOfTheSink)
{
    SetDebugEnabled(1);
    SetDebugCallback(RecordingCallback);
    EXPECT_EQ(42, DebugLogWrite("to callback"));
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ("to callback", g_calls[0]);
    EXPECT_STREQ("", g_szCapture);
}

TEST_F(HelmDebugLogTest, TimeStampAndThreadIdPrefixTheText)
{
    SetDebugEnabled(1);
    CDebugLogger* logger = GetDebugLogger();
    logger->m_bTimeStamp = true;
    logger->m_bThreadId = true;
    DebugLogWrite("text");
    std::string withThread = g_szCapture;
    std::regex pattern(R"(^(\d{4})\.(\d{2})\.(\d{2})-(\d{2}):(\d{2}):(\d{2}) \((\d+)\): text$)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(withThread, match, pattern)) << withThread;
    EXPECT_EQ(std::to_string(GetCurrentThreadId()), match[7].str());
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(now.wYear, std::stoi(match[1].str()));

    SetDebugCapture(true, g_szCapture);
    g_szCapture[0] = '\0';
    logger->m_bThreadId = false;
    DebugLogWrite("plain");
    std::string withoutThread = g_szCapture;
    EXPECT_TRUE(std::regex_match(withoutThread, std::regex(R"(^\d{4}\.\d{2}\.\d{2}-\d{2}:\d{2}:\d{2}: plain$)")))
        << withoutThread;
}

TEST_F(HelmDebugLogTest, FileSinkAppendsAndNeedsAName)
{
    SetDebugEnabled(1);
    CDebugLogger* logger = GetDebugLogger();
    logger->m_nMode = DebugSinkFile;
    DebugLogWrite("nowhere");
    EXPECT_STREQ("", g_szCapture);

    std::string path = TempFile();
    logger->SetLogFile(path.c_str());
    DebugLogWrite("one\n");
    DebugLogWrite("two\n");
    // The file is opened in text mode: line ends become CR LF.
    EXPECT_EQ("one\r\ntwo\r\n", ReadFile(path));
    EXPECT_STREQ("one\ntwo\n", g_szCapture);
    DeleteFileA(path.c_str());

    std::string tooLong(400, 'f');
    logger->SetLogFile(tooLong.c_str());
    EXPECT_EQ(259u, std::string(logger->m_szFileName).size());
}

TEST_F(HelmDebugLogTest, ConsoleSinkWithoutAConsoleFailsSilently)
{
    SetDebugEnabled(1);
    GetDebugLogger()->m_nMode = DebugSinkConsole;  // set directly: no console is opened
    DebugLogWrite("lost on screen");
    DebugConsole::Write("direct");
    EXPECT_STREQ("lost on screen", g_szCapture);

    GetDebugLogger()->m_nMode = 7;  // unknown mode: no output, still captured
    DebugLogWrite("!");
    EXPECT_STREQ("lost on screen!", g_szCapture);
}

TEST_F(HelmDebugLogTest, CaptureStopsBeforeTheBufferFills)
{
    SetDebugEnabled(1);
    std::string chunk(kDebugTextSize - 1, 'c');
    size_t total = 0;
    while (total + chunk.size() < static_cast<size_t>(kDebugCaptureSize - 1))
    {
        DebugLogWrite(chunk.c_str());
        total += chunk.size();
    }
    std::string rest(kDebugCaptureSize - 1 - total, 'r');
    DebugLogWrite(rest.c_str());
    total += rest.size();
    EXPECT_EQ(static_cast<size_t>(kDebugCaptureSize - 1), total);
    EXPECT_EQ(total, std::string(g_szCapture).size());

    DebugLogWrite("x");  // would reach the full size
    EXPECT_EQ(total, std::string(g_szCapture).size());
    EXPECT_EQ('r', g_szCapture[total - 1]);
}

TEST_F(HelmDebugLogTest, ElapsedLinesIgnoreTheSwitchAndTheCallback)
{
    SetDebugCallback(RecordingCallback);
    CDebugLogger* logger = GetDebugLogger();
    DebugLogPrintfElapsed(logger, "n=%d", 3);
    EXPECT_STREQ("n=3", g_szCapture);
    EXPECT_TRUE(g_calls.empty());

    DebugLogPrintfElapsed(nullptr, "ignored");
    EXPECT_STREQ("n=3", g_szCapture);
}

// The hundredths of a second since start, as the elapsed prefix counts them
// (cut, not rounded).
long HundredthsSince(boost::posix_time::ptime start)
{
    return static_cast<long>((boost::posix_time::microsec_clock::local_time() - start).total_milliseconds() / 10);
}

TEST_F(HelmDebugLogTest, ElapsedPrefixShowsMinutesSecondsAndHundredths)
{
    CDebugLogger* logger = GetDebugLogger();
    boost::posix_time::ptime started = logger->m_tStart;
    logger->m_tStart = boost::posix_time::microsec_clock::local_time() - boost::posix_time::milliseconds(75430);
    logger->m_bTimeStamp = true;
    // The clock moves on while the line is made, by however long this
    // thread is held up: the prefix lies between the readings around it.
    const long nEarliest = HundredthsSince(logger->m_tStart);
    DebugLogPrintfElapsed(logger, "step");
    const long nLatestPlain = HundredthsSince(logger->m_tStart);
    std::string line = g_szCapture;
    logger->m_bThreadId = true;
    g_szCapture[0] = '\0';
    SetDebugCapture(true, g_szCapture);
    const long nEarliestWithThread = HundredthsSince(logger->m_tStart);
    DebugLogPrintfElapsed(logger, "step");
    const long nLatest = HundredthsSince(logger->m_tStart);
    std::string lineWithThread = g_szCapture;
    logger->m_tStart = started;

    // " 1m 15.43s": minutes padded to two places, seconds to two digits.
    auto shown = [](const std::smatch& match) {
        EXPECT_LT(std::stoi(match[2].str()), 60);
        return std::stol(match[1].str()) * 6000 + std::stol(match[2].str()) * 100 + std::stol(match[3].str());
    };
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, std::regex(R"(^ (\d)m (\d\d)\.(\d\d)s: step$)"))) << line;
    EXPECT_GE(shown(match), nEarliest) << line;
    EXPECT_LE(shown(match), nLatestPlain) << line;
    ASSERT_TRUE(std::regex_match(lineWithThread, match,
                                 std::regex(R"(^ (\d)m (\d\d)\.(\d\d)s \()" + std::to_string(GetCurrentThreadId()) +
                                            R"(\): step$)")))
        << lineWithThread;
    EXPECT_GE(shown(match), nEarliestWithThread) << lineWithThread;
    EXPECT_LE(shown(match), nLatest) << lineWithThread;
}

// The text at the console's cursor after writing it through writeFn.
template <class WriteFn>
std::string WrittenToConsole(const char* pszText, WriteFn writeFn)
{
    HANDLE hOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(hOutput, &info))
        return "no console";
    writeFn(pszText);
    std::string strRead(std::strlen(pszText), '\0');
    DWORD dwRead = 0;
    ReadConsoleOutputCharacterA(hOutput, &strRead[0], static_cast<DWORD>(strRead.size()), info.dwCursorPosition,
                                &dwRead);
    strRead.resize(dwRead);
    return strRead;
}

// A process has one console: the two sets of console operations open, write
// to and close the same one.
TEST(HelmDebugConsoleTest, BothSetsShareTheProcessConsole)
{
    // A console the test program was started with is not the library's.
    FreeConsole();
    DiagnosticConsole::Open();
    if (!GetConsoleWindow() && GetStdHandle(STD_OUTPUT_HANDLE) == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no console can be made here";
    char szTitle[64] = {};
    GetConsoleTitleA(szTitle, sizeof(szTitle));
    EXPECT_STREQ("Debug - Diagnostic Console", szTitle);

    EXPECT_EQ("first set", WrittenToConsole("first set", DebugConsole::Write));
    EXPECT_EQ("second set", WrittenToConsole("second set", DiagnosticConsole::Write));
    DebugConsole::Open();  // already open: the same console stays
    EXPECT_EQ("still one", WrittenToConsole("still one", DiagnosticConsole::Write));

    DiagnosticConsole::Close();
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    EXPECT_FALSE(GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info));
    DebugConsole::Write("after close");  // fails silently
    DebugConsole::Close();
}

}  // namespace
