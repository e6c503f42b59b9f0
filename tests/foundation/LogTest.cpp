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
#include "support/UnixLinks.h"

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

TEST_F(LogFileTest, APartThatDoesNotFitGivesNoPath)
{
    // A shortened path would name another folder or file.
    const std::wstring strLong(300, L'x');
    EXPECT_EQ(MakeDocumentsPath(strLong.c_str(), L"install.log", 0), L"");
    EXPECT_EQ(MakeDocumentsPath(strLong.c_str(), L"install.log", 1), L"");
    EXPECT_EQ(MakeDocumentsPath((m_strCompany + L"\\Log").c_str(), strLong.c_str(), 1), L"");
    EXPECT_FALSE(PathExists(DocumentsFolder() + L"\\" + m_strCompany + L"\\Log"));
    wchar_t szPath[MAX_PATH] = L"C:\\Base";
    EXPECT_EQ(AppendSubFolderAndFile(szPath, strLong.c_str(), nullptr, 0), L"");
    wcscpy(szPath, L"C:\\Base");
    EXPECT_EQ(AppendSubFolderAndFile(szPath, L"Sub", strLong.c_str(), 0), L"");
    wcscpy(szPath, L"C:\\Base");
    EXPECT_EQ(AppendSubFolderAndFile(szPath, L"Sub", L"f.txt", 0), L"C:\\Base\\Sub\\f.txt");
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

// Documents belongs to the user of an elevated setup: a folder below it
// turned into a link must not send the log (or its folders) elsewhere.
class LogLinkTest : public LogFileTest {
protected:
    void SetUp() override
    {
        LogFileTest::SetUp();
        m_strTarget = m_scratch / L"target";
        CreateDirectoryW(m_strTarget.c_str(), nullptr);
        WriteWholeFile(m_strTarget + L"\\kept.dll", "system file");
    }

    void ExpectTargetUntouched()
    {
        EXPECT_EQ(ReadWholeFile(m_strTarget + L"\\kept.dll"), "system file");
        for (const wchar_t* szName : {L"install.log", L"Log", L"Rillvane"})
            EXPECT_FALSE(PathExists(m_strTarget + L"\\" + szName)) << "made through the link: " << szName;
    }

    std::wstring CompanyFolder() const { return DocumentsFolder() + L"\\" + m_strCompany; }

    ScratchFolder m_scratch{L"loglink"};
    std::wstring m_strTarget;
};

TEST_F(LogLinkTest, ALogFolderThatIsALinkGetsNoFileAndTheRunGoesOn)
{
    // The Log folder, then the company folder, is a link to a system folder.
    for (const wchar_t* szLinked : {L"\\Rillvane\\Log", L""}) {
        SCOPED_TRACE(szLinked[0] ? "Log" : "company");
        DeleteDirectoryTree(CompanyFolder());
        if (szLinked[0])
            CreateDirectoryTree(CompanyFolder() + L"\\Rillvane");
        unixlinks::ScopedUnixLink link(CompanyFolder() + szLinked, m_strTarget);
        ASSERT_TRUE(link.Made());

        // The path is still given, nothing is made through the link.
        EXPECT_EQ(MakeDocumentsPath((m_strCompany + L"\\Rillvane\\Log\\").c_str(), L"install.log", 1),
                  m_strLogPath);
        g_vecCallbackLines.clear();
        ILog::GetInstance()->SetCallback(RecordLine);
        EXPECT_EQ(ILog::GetInstance()->Init(m_strLogPath.c_str()), 1);
        LogPrintf("Setup Init. Version %s", "1.0.7.2");
        ILog::GetInstance()->SetCallback(nullptr);

        EXPECT_EQ(g_vecCallbackLines, std::vector<std::string>{"Setup Init. Version 1.0.7.2"});
        ExpectTargetUntouched();
        ILog::GetInstance()->Init(L"");
    }
}

TEST_F(LogLinkTest, ALogThatIsALinkOrASecondNameOfAnotherFileIsNotWritten)
{
    const std::wstring strLogFolder = CompanyFolder() + L"\\Rillvane\\Log";
    {
        unixlinks::ScopedUnixLink link(m_strLogPath, m_strTarget + L"\\kept.dll");
        ASSERT_TRUE(link.Made());
        ILog::GetInstance()->Init(m_strLogPath.c_str());
        LogPrintf("through a link");
        ExpectTargetUntouched();
        ILog::GetInstance()->Init(L"");
    }
    {
        // A link to a file that is not there: not created through it.
        unixlinks::ScopedUnixLink link(m_strLogPath, m_strTarget + L"\\install.log");
        ASSERT_TRUE(link.Made());
        ILog::GetInstance()->Init(m_strLogPath.c_str());
        LogPrintf("through a dangling link");
        ExpectTargetUntouched();
        ILog::GetInstance()->Init(L"");
    }
    ASSERT_TRUE(CreateHardLinkW(m_strLogPath.c_str(), (m_strTarget + L"\\kept.dll").c_str(), nullptr));
    ILog::GetInstance()->Init(m_strLogPath.c_str());
    LogPrintf("into a second name");
    ExpectTargetUntouched();
}

TEST_F(LogFileTest, LinesLoggedWhileTheLogIsReadAreKept)
{
    ILog::GetInstance()->Init(m_strLogPath.c_str());
    LogPrintf("before");
    // A reader that lets writers write, as the zip of a failure report does.
    HANDLE hReader = CreateFileW(m_strLogPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hReader, INVALID_HANDLE_VALUE);
    LogPrintf("while read");
    CloseHandle(hReader);
    LogPrintf("after");
    const std::string strBytes = LogBytes();
    EXPECT_NE(strBytes.find(" : before\r\n"), std::string::npos);
    EXPECT_NE(strBytes.find(" : while read\r\n"), std::string::npos) << strBytes;
    EXPECT_NE(strBytes.find(" : after\r\n"), std::string::npos);
}
