#include "setup/Relaunch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "OptionsTestSupport.h"
#include "foundation/Folders.h"
#include "foundation/Log.h"
#include "setup/SetupOptions.h"
#include "support/UnixLinks.h"
#include "support/WaitUntil.h"

namespace {

std::vector<std::string> g_logLines;
int CollectLine(const char* szText)
{
    g_logLines.emplace_back(szText);
    return 1;
}

bool Logged(const std::string& strPart)
{
    for (const std::string& s : g_logLines)
        if (s.find(strPart) != std::string::npos)
            return true;
    return false;
}

std::wstring TempFolder()
{
    wchar_t szDir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szDir);
    return szDir;
}

std::string ReadAll(const std::wstring& strPath)
{
    std::ifstream in(strPath.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::wstring& strPath, const std::string& strData)
{
    std::ofstream out(strPath.c_str(), std::ios::binary);
    out << strData;
}

std::wstring OwnPath()
{
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    return szPath;
}

// A scratch folder below %TEMP%, removed with everything in it afterwards.
class RelaunchCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_logLines.clear();
        GetLogInstance()->SetCallback(CollectLine);
        m_strDir = TempFolder() + L"relaunch_test_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_strDir.c_str(), nullptr);
    }

    void TearDown() override
    {
        GetLogInstance()->SetCallback(nullptr);
        DeleteDirectoryTree(m_strDir);
    }

    std::wstring m_strDir;
};

} // namespace

TEST(RelaunchParameters, QuotedArgumentsComeBackUnchangedFromTheSystemSplitting)
{
    const std::vector<std::wstring> args = {
        L"plain", L"/option:two words", L"", L"C:\\My Apps\\", L"say \"hi\"", L"tab\there",
        L"trail\\\\", L"\\\\server\\share x", L"/install_path:C:\\Program Files\\X", L"a\\\"b",
    };
    for (const std::wstring& arg : args)
    {
        const std::vector<std::wstring> back = SplitCommandLine((L"x.exe " + QuoteArgument(arg)).c_str());
        ASSERT_EQ(back.size(), 2u) << std::string(arg.begin(), arg.end());
        EXPECT_EQ(back[1], arg);
    }
    // Arguments without blanks or quotes pass as they are.
    EXPECT_EQ(QuoteArgument(L"/silent"), L"/silent");
    EXPECT_EQ(QuoteArgument(L"C:\\a\\b"), L"C:\\a\\b");
    EXPECT_EQ(QuoteArgument(L"a b"), L"\"a b\"");
}

TEST(RelaunchParameters, UninstallModeOwnPathThenTheCallersArguments)
{
    struct Case { std::vector<std::wstring> args; const wchar_t* expected; };
    const Case cases[] = {
        {{}, L"/uninstall /file\"E:\\Apps\\uninstall.exe\""},
        {{L"/silent", L"/no_desktop"}, L"/uninstall /file\"E:\\Apps\\uninstall.exe\" /silent /no_desktop"},
        {{L"/uninstall", L"/silent", L"/uninstall"}, L"/uninstall /file\"E:\\Apps\\uninstall.exe\" /silent"},
        {{L"/option:two words"}, L"/uninstall /file\"E:\\Apps\\uninstall.exe\" \"/option:two words\""},
        {{L"/UNINSTALL"}, L"/uninstall /file\"E:\\Apps\\uninstall.exe\" /UNINSTALL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildRelaunchParameters(L"E:\\Apps\\uninstall.exe", c.args), c.expected);
}

TEST(RelaunchParameters, TheCopyParsesThemIntoTheUninstallOfTheOriginal)
{
    // The original's own path exists (this test program), and has the
    // caller's arguments with blanks in them.
    const std::wstring strOwn = OwnPath();
    const std::wstring strParams =
        BuildRelaunchParameters(strOwn, {L"/silent", L"/install_path:C:\\My Apps", L"/option:a b"});
    optionstest::OptionsFromArgs options(
        SplitCommandLine((L"\"C:\\tmp\\copy\\uninstall.exe\" " + strParams).c_str()));
    EXPECT_EQ(GetSetupMode(), SetupMode::Uninstall);
    EXPECT_EQ(std::wstring(GetSetupFilePath()), strOwn);
    EXPECT_EQ(IsSilentOption(), 1);
    EXPECT_EQ(GetInstallPathOption(), L":C:\\My Apps");
    EXPECT_EQ(GetOptionValue(), L"a b");
}

TEST_F(RelaunchCopyTest, CopyHoldsEveryByteOfTheSourceInAFreshGuidFolder)
{
    // Larger than one copy step, with a remainder.
    std::string strData(3 * 1024 * 1024 + 12345, '\0');
    std::mt19937 rng(7);
    for (char& c : strData)
        c = static_cast<char>(rng());
    const std::wstring strSource = m_strDir + L"\\source.exe";
    WriteAll(strSource, strData);

    std::vector<std::wstring> vecCopies;
    for (int i = 0; i < 2; ++i) {
        UninstallerCopy copy;
        ASSERT_TRUE(copy.Write(strSource, m_strDir));
        const std::wstring strPrefix = m_strDir + L"\\Rillvane Dazad\\";
        const std::wstring strPath = copy.Path();
        ASSERT_EQ(strPath.compare(0, strPrefix.size(), strPrefix), 0) << std::string(strPath.begin(), strPath.end());
        const std::wstring strRest = strPath.substr(strPrefix.size());
        ASSERT_EQ(strRest.size(), 32u + std::wstring(L"\\uninstall.exe").size());
        EXPECT_EQ(strRest.substr(32), L"\\uninstall.exe");
        for (wchar_t ch : strRest.substr(0, 32))
            EXPECT_TRUE((ch >= L'0' && ch <= L'9') || (ch >= L'A' && ch <= L'F'));
        EXPECT_EQ(ReadAll(strPath), strData);
        vecCopies.push_back(strPath);
    }
    EXPECT_NE(vecCopies[0], vecCopies[1]);
    EXPECT_FALSE(Logged("Relaunch failed"));

    const std::wstring strEmpty = m_strDir + L"\\empty.exe";
    WriteAll(strEmpty, "");
    UninstallerCopy empty;
    EXPECT_TRUE(empty.Write(strEmpty, m_strDir));
    EXPECT_EQ(ReadAll(empty.Path()), "");
}

// Only a copy the relaunch made goes at the next restart: its place is
// told by its path, the temporary folder named in any way that leads to it.
TEST_F(RelaunchCopyTest, OnlyTheRelaunchsOwnCopyIsKnownAsOne)
{
    const std::wstring strSource = m_strDir + L"\\source.exe";
    WriteAll(strSource, "MZ");
    UninstallerCopy copy;
    ASSERT_TRUE(copy.Write(strSource, m_strDir));
    const std::wstring strCopy = copy.Path();
    const std::wstring strGuid = strCopy.substr(m_strDir.size() + std::wstring(L"\\Rillvane Dazad\\").size(), 32);
    const std::wstring strProductFolder = m_strDir + L"\\Rillvane Dazad\\";
    const struct {
        std::wstring path;
        std::wstring temp;
        bool isCopy;
    } kCases[] = {
        {strCopy, m_strDir, true},
        {strCopy, m_strDir + L"\\", true},
        {strCopy, L"\\\\?\\" + m_strDir, true},
        {strProductFolder + strGuid + L"\\UNINSTALL.EXE", m_strDir, true},
        {strCopy, m_strDir + L"\\Rillvane Dazad", false},
        {strProductFolder + strGuid + L"\\setup.exe", m_strDir, false},
        {strProductFolder + strGuid.substr(1) + L"\\uninstall.exe", m_strDir, false},
        {strProductFolder + L"abcdefabcdefabcdefabcdefabcdefab\\uninstall.exe", m_strDir, false},
        {m_strDir + L"\\Other Product\\" + strGuid + L"\\uninstall.exe", m_strDir, false},
        {strProductFolder + L"uninstall.exe", m_strDir, false},
        {L"uninstall.exe", m_strDir, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IsRelaunchCopyPath(c.path, c.temp), c.isCopy)
            << std::string(c.path.begin(), c.path.end()) << " in " << std::string(c.temp.begin(), c.temp.end());
}

TEST_F(RelaunchCopyTest, FailuresAreLoggedAndReported)
{
    UninstallerCopy copy;
    EXPECT_FALSE(copy.Write(m_strDir + L"\\missing.exe", m_strDir));
    EXPECT_TRUE(Logged("Relaunch failed: cannot open "));
    EXPECT_EQ(copy.Path(), L"");
    EXPECT_EQ(GetFileAttributesW((m_strDir + L"\\Rillvane Dazad").c_str()), INVALID_FILE_ATTRIBUTES);

    // The product folder is taken by a file: no folder for the copy.
    const std::wstring strSource = m_strDir + L"\\source.exe";
    WriteAll(strSource, "MZ payload");
    WriteAll(m_strDir + L"\\Rillvane Dazad", "a file, not a folder");
    g_logLines.clear();
    EXPECT_FALSE(copy.Write(strSource, m_strDir));
    EXPECT_TRUE(Logged("Relaunch failed: cannot open the folder ")) << (g_logLines.empty() ? "" : g_logLines.back());
}

TEST_F(RelaunchCopyTest, AProductFolderThatIsALinkIsRefused)
{
    const std::wstring strTarget = m_strDir + L"\\elsewhere";
    CreateDirectoryW(strTarget.c_str(), nullptr);
    const std::wstring strSource = m_strDir + L"\\source.exe";
    WriteAll(strSource, "MZ payload");
    unixlinks::ScopedUnixLink link(m_strDir + L"\\Rillvane Dazad", strTarget);
    ASSERT_TRUE(link.Made());

    UninstallerCopy copy;
    EXPECT_FALSE(copy.Write(strSource, m_strDir));
    EXPECT_TRUE(Logged("Relaunch failed: ")) << "no log line";
    EXPECT_TRUE(Logged("\\Rillvane Dazad is a link.")) << (g_logLines.empty() ? "" : g_logLines.back());
    EXPECT_TRUE(RemoveDirectoryW(strTarget.c_str())) << "nothing was made in the link's target";
}

namespace {

std::wstring g_strSwapSource;
std::wstring g_strSwapCopy;
std::vector<std::string> g_vecSwapFailures;

void Expect(bool bHeld, const char* szWhat)
{
    if (!bHeld)
        g_vecSwapFailures.push_back(szWhat);
}

using testsupport::kHangGuardMs;

// Another program of the same user, run in the gap between the copy's check
// and its start: it tries to replace the copy by every means.  A helper that
// did not run, or did not end, tried nothing: that is a failure of the test,
// not a copy that held.
void RunHelper(const std::wstring& strArguments)
{
    wchar_t szSystem[MAX_PATH] = {};
    GetSystemDirectoryW(szSystem, MAX_PATH);
    std::wstring strLine = L"\"" + std::wstring(szSystem) + L"\\cmd.exe\" /c " + strArguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, &strLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &info)) {
        Expect(false, "a helper did not start");
        return;
    }
    const bool bEnded = WaitForSingleObject(info.hProcess, kHangGuardMs) == WAIT_OBJECT_0;
    Expect(bEnded, "a helper did not end");
    if (!bEnded)
        TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

void TrySwap(const std::wstring& strCopy)
{
    g_strSwapCopy = strCopy;
    const std::string strBefore = ReadAll(strCopy);
    RunHelper(L"copy /y \"" + g_strSwapSource + L"\" \"" + strCopy + L"\"");
    RunHelper(L"del /f /q \"" + strCopy + L"\"");
    RunHelper(L"move /y \"" + strCopy + L"\" \"" + strCopy + L".old\"");
    Expect(ReadAll(strCopy) == strBefore, "the helper changed the copy");

    // The same calls from this process.
    HANDLE hWrite = CreateFileW(strCopy.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    Expect(hWrite == INVALID_HANDLE_VALUE, "opened for writing");
    if (hWrite != INVALID_HANDLE_VALUE)
        CloseHandle(hWrite);
    Expect(!DeleteFileW(strCopy.c_str()), "deleted");
    Expect(!MoveFileExW(strCopy.c_str(), (strCopy + L".old").c_str(), MOVEFILE_REPLACE_EXISTING), "renamed");
    Expect(!MoveFileExW(g_strSwapSource.c_str(), strCopy.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED),
           "replaced");
    const std::wstring strFolder = strCopy.substr(0, strCopy.size() - 14);
    if (MoveFileW(strFolder.c_str(), (strFolder + L".old").c_str())) {
        g_vecSwapFailures.push_back("its folder renamed");
        MoveFileW((strFolder + L".old").c_str(), strFolder.c_str());
    }
    Expect(ReadAll(strCopy) == strBefore, "the copy changed");
}

} // namespace

TEST_F(RelaunchCopyTest, TheCopyCannotBeSwappedBetweenItsCheckAndItsStart)
{
    // The copy is a real program that ends with the code it is given.
    wchar_t szSystem[MAX_PATH] = {};
    GetSystemDirectoryW(szSystem, MAX_PATH);
    const std::wstring strProgram = std::wstring(szSystem) + L"\\cmd.exe";
    // What another program would put in its place: a program that ends
    // otherwise.
    g_strSwapSource = m_strDir + L"\\other.exe";
    WriteAll(g_strSwapSource, ReadAll(std::wstring(szSystem) + L"\\hostname.exe"));
    g_vecSwapFailures.clear();

    SetRelaunchGapHook(TrySwap);
    HANDLE hProcess = nullptr;
    const bool bStarted = StartUninstallerCopy(strProgram, m_strDir, L"/c exit 7", &hProcess);
    SetRelaunchGapHook(nullptr);

    ASSERT_TRUE(bStarted) << (g_logLines.empty() ? "" : g_logLines.back());
    EXPECT_EQ(g_vecSwapFailures, std::vector<std::string>{});
    // The copy still started from the held file, and it is the original.
    ASSERT_NE(hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(hProcess, kHangGuardMs), WAIT_OBJECT_0);
    DWORD dwCode = 0;
    GetExitCodeProcess(hProcess, &dwCode);
    CloseHandle(hProcess);
    EXPECT_EQ(dwCode, 7u);
    EXPECT_TRUE(ReadAll(g_strSwapCopy) == ReadAll(strProgram)) << "the copy is still the original";
}
