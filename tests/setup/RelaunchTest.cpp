#include "setup/Relaunch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/Log.h"
#include "setup/SetupOptions.h"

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
    g_SetupOptions = SetupOptions();
    ParseCommandLineArgs(SplitCommandLine((L"\"C:\\tmp\\copy\\uninstall.exe\" " + strParams).c_str()));
    EXPECT_EQ(GetSetupMode(), SetupMode::Uninstall);
    EXPECT_EQ(std::wstring(GetSetupFilePath()), strOwn);
    EXPECT_EQ(IsSilentOption(), 1);
    EXPECT_EQ(GetInstallPathOption(), L":C:\\My Apps");
    EXPECT_EQ(GetOptionValue(), L"a b");
    g_SetupOptions = SetupOptions();
}

TEST_F(RelaunchCopyTest, CopyHoldsEveryByteOfTheSource)
{
    // Larger than one copy step, with a remainder.
    std::string strData(3 * 1024 * 1024 + 12345, '\0');
    std::mt19937 rng(7);
    for (char& c : strData)
        c = static_cast<char>(rng());
    const std::wstring strSource = m_strDir + L"\\source.exe";
    WriteAll(strSource, strData);

    const std::wstring strTarget = m_strDir + L"\\Rillvane Dazad\\0123456789ABCDEF0123456789ABCDEF\\uninstall.exe";
    EXPECT_TRUE(WriteUninstallerCopy(strSource, strTarget));
    EXPECT_EQ(ReadAll(strTarget), strData);
    EXPECT_FALSE(Logged("Relaunch failed"));

    const std::wstring strEmpty = m_strDir + L"\\empty.exe";
    WriteAll(strEmpty, "");
    EXPECT_TRUE(WriteUninstallerCopy(strEmpty, m_strDir + L"\\empty_copy.exe"));
    EXPECT_EQ(GetFileAttributesW((m_strDir + L"\\empty_copy.exe").c_str()) != INVALID_FILE_ATTRIBUTES, true);
}

TEST_F(RelaunchCopyTest, FailuresAreLoggedAndReported)
{
    EXPECT_FALSE(WriteUninstallerCopy(m_strDir + L"\\missing.exe", m_strDir + L"\\copy.exe"));
    EXPECT_TRUE(Logged("Relaunch failed: cannot open "));
    EXPECT_EQ(GetFileAttributesW((m_strDir + L"\\copy.exe").c_str()), INVALID_FILE_ATTRIBUTES);

    // The target's folder is taken by a file: the copy cannot be created.
    const std::wstring strSource = m_strDir + L"\\source.exe";
    WriteAll(strSource, "MZ payload");
    WriteAll(m_strDir + L"\\blocked", "a file, not a folder");
    g_logLines.clear();
    EXPECT_FALSE(WriteUninstallerCopy(strSource, m_strDir + L"\\blocked\\uninstall.exe"));
    EXPECT_TRUE(Logged("Relaunch failed: cannot create "));

    // A target that another program holds open without sharing.
    const std::wstring strHeld = m_strDir + L"\\held.exe";
    HANDLE hHeld = CreateFileW(strHeld.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    g_logLines.clear();
    EXPECT_FALSE(WriteUninstallerCopy(strSource, strHeld));
    EXPECT_TRUE(Logged("Relaunch failed: cannot create "));
    CloseHandle(hHeld);
}

TEST_F(RelaunchCopyTest, ACopyThatDidNotReachTheDiskWholeIsRefused)
{
    // The null device takes every byte without complaint and keeps none:
    // only the check of the size on disk after closing can tell.
    const std::wstring strSource = m_strDir + L"\\source.exe";
    WriteAll(strSource, "MZ payload of the setup");
    EXPECT_FALSE(WriteUninstallerCopy(strSource, m_strDir + L"\\NUL"));
    EXPECT_TRUE(Logged(" of 23 bytes.")) << (g_logLines.empty() ? "" : g_logLines.back());
    EXPECT_TRUE(Logged("NUL holds "));
}

TEST(RelaunchTarget, FreshGuidFolderBelowTheProductFolderInTemp)
{
    const std::wstring strFirst = MakeRelaunchTargetPath();
    const std::wstring strSecond = MakeRelaunchTargetPath();
    const std::wstring strPrefix = TempFolder() + L"Rillvane Dazad\\";
    for (const std::wstring& strPath : {strFirst, strSecond})
    {
        ASSERT_EQ(strPath.compare(0, strPrefix.size(), strPrefix), 0) << std::string(strPath.begin(), strPath.end());
        const std::wstring strRest = strPath.substr(strPrefix.size());
        ASSERT_EQ(strRest.size(), 32u + std::wstring(L"\\uninstall.exe").size());
        EXPECT_EQ(strRest.substr(32), L"\\uninstall.exe");
        for (wchar_t ch : strRest.substr(0, 32))
            EXPECT_TRUE((ch >= L'0' && ch <= L'9') || (ch >= L'A' && ch <= L'F'));
        const std::wstring strFolder = strPath.substr(0, strPath.size() - 14);
        EXPECT_NE(GetFileAttributesW(strFolder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
        RemoveDirectoryW(strFolder.c_str());
    }
    EXPECT_NE(strFirst, strSecond);
}
