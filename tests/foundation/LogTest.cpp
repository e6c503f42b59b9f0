#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <regex>
#include <set>
#include <thread>
#include <vector>
#include <shlobj.h>

#include "ScratchFolder.h"
#include "foundation/DocumentsPath.h"
#include "foundation/Log.h"

namespace {

const char kRunHeaderOnDisk[] =
    "\r\n\r\n----------------------------------------\r\n00:00:00 : Init Log OK.\r\n";

std::wstring DocumentsFolder()
{
    wchar_t szPath[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szPath);
    return szPath;
}

// A log below <Documents>\<tag>\Rillvane\Log, removed afterwards.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strCompany = L"CoreLogTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                       std::to_wstring(GetTickCount());
        m_strLogPath =
            MakeDocumentsPath((m_strCompany + L"\\Rillvane\\Log\\").c_str(), L"install.log", 1);
    }
    void TearDown() override
    {
        // Later lines of other tests must not recreate this folder.
        ILog::GetInstance()->Init(L"");
        ILog::GetInstance()->SetCallback(nullptr);
        DeleteDirectoryTree(DocumentsFolder() + L"\\" + m_strCompany);
    }

    std::string LogBytes() const { return ReadWholeFile(m_strLogPath); }

    std::wstring m_strCompany;
    std::wstring m_strLogPath;
};

std::vector<std::string> g_vecCallbackLines;
int RecordLine(const char* szText)
{
    g_vecCallbackLines.push_back(szText);
    return 0;
}

} // namespace

TEST_F(LogFileTest, PathLiesBelowDocumentsWithItsFoldersCreated)
{
    EXPECT_EQ(m_strLogPath, DocumentsFolder() + L"\\" + m_strCompany + L"\\Rillvane\\Log\\install.log");
    EXPECT_TRUE(IsFolder(DocumentsFolder() + L"\\" + m_strCompany + L"\\Rillvane\\Log"));
    EXPECT_FALSE(PathExists(m_strLogPath));

    // Leading backslashes of the sub-folder are dropped; no file, no creation.
    EXPECT_EQ(MakeDocumentsPath(L"\\Other\\Place", nullptr, 0), DocumentsFolder() + L"\\Other\\Place");
    EXPECT_FALSE(PathExists(DocumentsFolder() + L"\\Other"));
    EXPECT_EQ(MakeDocumentsPath(L"", L"OrvoDebugConfig.ini", 1),
              DocumentsFolder() + L"\\OrvoDebugConfig.ini");
}

TEST_F(LogFileTest, RunHeaderThenPrefixedLinesWithCrLf)
{
    // Missing folders are created by the first open as well.
    DeleteDirectoryTree(DocumentsFolder() + L"\\" + m_strCompany);
    EXPECT_EQ(ILog::GetInstance()->Init(m_strLogPath.c_str()), 1);
    EXPECT_EQ(LogBytes(), kRunHeaderOnDisk);

    LogPrintf("Setup Init. Version %s", "1.0.7.2");
    LogPrintf("System Mode : %s\n", "x86");  // ends in a newline: no second one
    LogPrintf("%s", "");                     // prefix only, the next line joins it
    LogPrintf("joined");
    LogPrintf("first\nsecond");              // continuation carries no prefix
    LogPrintf("cr\r\n");                     // an own CR stays: CR CR LF

    const std::string strStamp = "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} : ";
    const std::regex expected(std::string(kRunHeaderOnDisk) + strStamp +
                              "Setup Init\\. Version 1\\.0\\.7\\.2\r\n" + strStamp +
                              "System Mode : x86\r\n" + strStamp + strStamp + "joined\r\n" +
                              strStamp + "first\r\nsecond\r\n" + strStamp + "cr\r\r\n");
    EXPECT_TRUE(std::regex_match(LogBytes(), expected)) << LogBytes();
}

TEST_F(LogFileTest, SecondRunAppendsItsOwnHeader)
{
    ILog::GetInstance()->Init(m_strLogPath.c_str());
    LogPrintf("run one");
    ILog::GetInstance()->Init(m_strLogPath.c_str());
    LogPrintf("run two");

    const std::string strBytes = LogBytes();
    const size_t nFirst = strBytes.find(kRunHeaderOnDisk);
    const size_t nSecond = strBytes.find(kRunHeaderOnDisk, nFirst + 1);
    ASSERT_EQ(nFirst, 0u);
    ASSERT_NE(nSecond, std::string::npos);
    EXPECT_NE(strBytes.find("run one\r\n"), std::string::npos);
    EXPECT_LT(strBytes.find("run one"), nSecond);
    EXPECT_GT(strBytes.find("run two"), nSecond);
}

TEST_F(LogFileTest, TimePrefixIsTheLocalTimeNow)
{
    const time_t before = time(nullptr);
    const std::string strPrefix = ILog::MakeTimePrefix();
    const time_t after = time(nullptr);

    ASSERT_EQ(strPrefix.size(), 22u);
    bool bMatchesOne = false;
    for (time_t t = before; t <= after; ++t) {
        tm local = {};
        localtime_s(&local, &t);
        char szExpected[32];
        strftime(szExpected, sizeof(szExpected), "%Y-%m-%d %H:%M:%S : ", &local);
        bMatchesOne = bMatchesOne || strPrefix == szExpected;
    }
    EXPECT_TRUE(bMatchesOne) << strPrefix;
}

TEST_F(LogFileTest, OverlongMessageIsCutAtTheBufferLimit)
{
    ILog::GetInstance()->Init(m_strLogPath.c_str());
    LogPrintf("%s", std::string(20000, 'x').c_str());
    const std::string strBytes = LogBytes();
    const std::string strLine = strBytes.substr(sizeof(kRunHeaderOnDisk) - 1 + 22);
    EXPECT_EQ(strLine, std::string(12999, 'x') + "\r\n");
}

TEST_F(LogFileTest, CallbackGetsTheRawTextEvenWhenTheFileCannotBeOpened)
{
    g_vecCallbackLines.clear();
    // The log path names an existing folder: every open fails.
    const std::wstring strFolderPath = m_strLogPath + L".dir";
    CreateDirectoryW(strFolderPath.c_str(), nullptr);
    EXPECT_EQ(ILog::GetInstance()->Init(strFolderPath.c_str()), 1);
    ILog::GetInstance()->SetCallback(RecordLine);
    LogPrintf("lost %d", 1);
    ILog::GetInstance()->SetCallback(nullptr);
    LogPrintf("not seen");

    EXPECT_EQ(g_vecCallbackLines, std::vector<std::string>{"lost 1"});
    EXPECT_TRUE(IsFolder(strFolderPath));
}

TEST_F(LogFileTest, ConcurrentWritersLoseNoLine)
{
    ILog::GetInstance()->Init(m_strLogPath.c_str());
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 150;
    std::atomic<bool> bGo{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &bGo] {
            while (!bGo)
                std::this_thread::yield();
            for (int i = 0; i < kLinesEach; ++i)
                LogPrintf("thread %d line %d", t, i);
        });
    }
    bGo = true;
    for (std::thread& thread : threads)
        thread.join();

    // Every line arrives once and whole: nothing else is in the file.
    std::set<std::string> setLines;
    size_t nLineBytes = 0;
    const std::string strBytes = LogBytes();
    const std::regex line("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} : (thread \\d+ line \\d+)\r\n");
    for (std::sregex_iterator it(strBytes.begin(), strBytes.end(), line), end; it != end; ++it) {
        setLines.insert((*it)[1]);
        nLineBytes += it->length();
    }
    EXPECT_EQ(setLines.size(), static_cast<size_t>(kThreads * kLinesEach));
    EXPECT_EQ(strBytes.size(), sizeof(kRunHeaderOnDisk) - 1 + nLineBytes);
}
