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
#include "foundation/StringUtil.h"
#include "setup/SetupOptions.h"
#include "support/UnixLinks.h"
#include "support/WaitUntil.h"

namespace {

using testsupport::kHangGuardMs;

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

const wchar_t* const kSessionManager = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t* const kPendingRenames = L"PendingFileRenameOperations";

// The strings of the system's list of moves and deletions at the next
// restart: pairs of an NT path ("\??\C:\...") and its new name, empty for a
// deletion.
std::vector<std::wstring> PendingRenames()
{
    std::vector<std::wstring> vecNames;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return vecNames;
    DWORD dwType = 0;
    DWORD dwSize = 0;
    std::vector<wchar_t> buffer;
    if (RegQueryValueExW(hKey, kPendingRenames, nullptr, &dwType, nullptr, &dwSize) == ERROR_SUCCESS &&
        dwType == REG_MULTI_SZ) {
        buffer.resize(dwSize / sizeof(wchar_t) + 2, L'\0');
        RegQueryValueExW(hKey, kPendingRenames, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &dwSize);
    }
    RegCloseKey(hKey);
    // Pairs keep their empty second string: the value's end is the double
    // null after the last pair.
    const size_t nChars = dwSize / sizeof(wchar_t);
    for (size_t nPos = 0; nPos < nChars && buffer[nPos] != L'\0';) {
        std::wstring strSource = buffer.data() + nPos;
        nPos += strSource.size() + 1;
        std::wstring strTarget = nPos < nChars ? buffer.data() + nPos : L"";
        nPos += strTarget.size() + 1;
        vecNames.push_back(strSource);
        vecNames.push_back(strTarget);
    }
    return vecNames;
}

// Takes the pairs whose first string names something below strFolder out of
// the list again: this test's marks must not act on the prefix's next
// restart.
std::vector<std::wstring> TakePendingRenamesBelow(const std::wstring& strFolder)
{
    const std::wstring strNtFolder = L"\\??\\" + strFolder + L"\\";
    std::vector<std::wstring> vecTaken;
    std::vector<std::wstring> vecKept;
    const std::vector<std::wstring> vecNames = PendingRenames();
    for (size_t i = 0; i + 1 < vecNames.size(); i += 2) {
        const bool bBelow = vecNames[i].size() > strNtFolder.size() &&
                            EqualsNoCase(vecNames[i].substr(0, strNtFolder.size()), strNtFolder);
        std::vector<std::wstring>& vecTo = bBelow ? vecTaken : vecKept;
        vecTo.push_back(vecNames[i]);
        vecTo.push_back(vecNames[i + 1]);
    }
    if (vecTaken.empty())
        return vecTaken;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS) {
        std::wstring strValue;
        for (const std::wstring& strName : vecKept)
            strValue += strName + L'\0';
        strValue += L'\0';
        if (vecKept.empty())
            RegDeleteValueW(hKey, kPendingRenames);
        else
            RegSetValueExW(hKey, kPendingRenames, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(strValue.data()),
                           static_cast<DWORD>(strValue.size() * sizeof(wchar_t)));
        RegCloseKey(hKey);
    }
    return vecTaken;
}

std::wstring g_strWrittenCopy;

void NoteCopy(const std::wstring& strCopy)
{
    g_strWrittenCopy = strCopy;
}

bool Exists(const std::wstring& strPath)
{
    return GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A scratch folder below %TEMP%, removed with everything in it afterwards,
// and no mark for the next restart left below it.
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
        TakePendingRenamesBelow(m_strDir);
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
        // The copy uninstalls the original's folder and no other a caller names.
        {{L"/fileC:\\UserStuff\\uninstall.exe", L"/silent"}, L"/uninstall /file\"E:\\Apps\\uninstall.exe\" /silent"},
        {{L"/silent", L"x/file\"C:\\User Stuff\\uninstall.exe\"", L"/file"},
         L"/uninstall /file\"E:\\Apps\\uninstall.exe\" /silent"},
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
    // A copy let go without a start is deleted with its folder.
    for (const std::wstring& strCopy : vecCopies)
        EXPECT_FALSE(Exists(strCopy.substr(0, strCopy.rfind(L'\\'))));

    const std::wstring strEmpty = m_strDir + L"\\empty.exe";
    WriteAll(strEmpty, "");
    UninstallerCopy empty;
    EXPECT_TRUE(empty.Write(strEmpty, m_strDir));
    EXPECT_EQ(ReadAll(empty.Path()), "");
}

// Only the process that made the copy knows it: a copy whose start fails is
// deleted with its folder at once, a started one is marked, by the paths
// the copy really has, for removal at the next restart.
TEST_F(RelaunchCopyTest, TheMakerRemovesItsCopyAtOnceOrMarksItWhenItStarted)
{
    wchar_t szSystem[MAX_PATH] = {};
    GetSystemDirectoryW(szSystem, MAX_PATH);
    const struct {
        const char* name;
        std::string bytes;
        bool started;
    } kCases[] = {
        {"a program", ReadAll(std::wstring(szSystem) + L"\\cmd.exe"), true},
        {"not a program", "these bytes start nothing", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g_logLines.clear();
        g_strWrittenCopy.clear();
        const std::wstring strSource = m_strDir + L"\\source.exe";
        WriteAll(strSource, c.bytes);

        SetRelaunchGapHook(NoteCopy);
        HANDLE hProcess = nullptr;
        const bool bStarted = StartUninstallerCopy(strSource, m_strDir, L"/c exit 0", &hProcess);
        SetRelaunchGapHook(nullptr);
        if (hProcess) {
            EXPECT_EQ(WaitForSingleObject(hProcess, kHangGuardMs), WAIT_OBJECT_0);
            CloseHandle(hProcess);
        }
        const std::vector<std::wstring> vecMarked = TakePendingRenamesBelow(m_strDir);

        ASSERT_EQ(bStarted, c.started) << (g_logLines.empty() ? "" : g_logLines.back());
        ASSERT_FALSE(g_strWrittenCopy.empty()) << "the copy was written";
        const std::wstring strCopy = g_strWrittenCopy;
        const std::wstring strFolder = strCopy.substr(0, strCopy.rfind(L'\\'));
        if (c.started) {
            EXPECT_TRUE(Exists(strCopy)) << "the copy stays until the restart";
            const std::vector<std::wstring> vecExpected = {L"\\??\\" + strCopy, L"", L"\\??\\" + strFolder, L""};
            ASSERT_EQ(vecMarked.size(), vecExpected.size());
            for (size_t i = 0; i < vecExpected.size(); ++i)
                EXPECT_TRUE(EqualsNoCase(vecMarked[i], vecExpected[i]))
                    << std::string(vecMarked[i].begin(), vecMarked[i].end());
            EXPECT_TRUE(Logged(" is removed at the next restart.")) << (g_logLines.empty() ? "" : g_logLines.back());
        } else {
            EXPECT_TRUE(Logged("Relaunch failed: cannot start "));
            EXPECT_FALSE(Exists(strCopy));
            EXPECT_FALSE(Exists(strFolder)) << "the copy's folder is gone too";
            EXPECT_TRUE(vecMarked.empty()) << "nothing is left for the restart";
            EXPECT_FALSE(Logged("cannot be removed"));
        }
    }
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
