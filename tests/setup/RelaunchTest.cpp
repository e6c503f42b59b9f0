#include "setup/Relaunch.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "OptionsTestSupport.h"
#include "foundation/FinalPath.h"
#include "foundation/Folders.h"
#include "foundation/Log.h"
#include "foundation/ResolvedPath.h"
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

// Where a path leads, every link followed: "C:\..." without the "\\?\".
std::wstring FinalPathOf(const std::wstring& strPath)
{
    HANDLE hFile = CreateFileW(strPath.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return std::wstring();
    std::wstring strFinal = GetFinalPathOfHandle(hFile);
    CloseHandle(hFile);
    const std::wstring strPrefix = L"\\\\?\\";
    return strFinal.compare(0, strPrefix.size(), strPrefix) == 0 ? strFinal.substr(strPrefix.size()) : strFinal;
}

std::wstring FolderOf(const std::wstring& strPath)
{
    return strPath.substr(0, strPath.rfind(L'\\'));
}

std::string Narrow(const std::wstring& strText)
{
    return std::string(strText.begin(), strText.end());
}

const wchar_t* const kAdministrators = L"S-1-5-32-544";
const wchar_t* const kSystem = L"S-1-5-18";
const wchar_t* const kEveryone = L"S-1-1-0";
const wchar_t* const kUsers = L"S-1-5-32-545";
const wchar_t* const kAuthenticatedUsers = L"S-1-5-11";
const wchar_t* const kInteractive = L"S-1-5-4";

std::wstring SidText(PSID pSid)
{
    LPWSTR szSid = nullptr;
    if (!pSid || !ConvertSidToStringSidW(pSid, &szSid))
        return std::wstring();
    std::wstring strSid = szSid;
    LocalFree(szSid);
    return strSid;
}

// Who owns a file or folder and whom its access list names, as the system
// reads them back.
struct SecurityFacts {
    bool read = false;
    std::wstring owner;
    bool inheritsNothing = false;          // the list is protected from the folder above
    std::vector<std::wstring> allowed;     // the SIDs of the ACEs that allow, in order
    std::vector<std::wstring> otherAces;   // the SIDs of ACEs of any other kind
};

SecurityFacts ReadSecurity(const std::wstring& strPath)
{
    SecurityFacts facts;
    PSID pOwner = nullptr;
    PACL pDacl = nullptr;
    PSECURITY_DESCRIPTOR pSecurity = nullptr;
    if (GetNamedSecurityInfoW(strPath.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &pOwner, nullptr, &pDacl, nullptr, &pSecurity) != ERROR_SUCCESS)
        return facts;
    facts.read = pDacl != nullptr;
    facts.owner = SidText(pOwner);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD dwRevision = 0;
    facts.inheritsNothing =
        GetSecurityDescriptorControl(pSecurity, &control, &dwRevision) && (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; pDacl && i < pDacl->AceCount; ++i) {
        ACE_HEADER* pHeader = nullptr;
        if (!GetAce(pDacl, i, reinterpret_cast<void**>(&pHeader)))
            continue;
        if (pHeader->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* pAce = reinterpret_cast<ACCESS_ALLOWED_ACE*>(pHeader);
            facts.allowed.push_back(SidText(&pAce->SidStart));
        } else {
            facts.otherAces.push_back(std::to_wstring(pHeader->AceType));
        }
    }
    LocalFree(pSecurity);
    return facts;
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
    // As the options hold every file path: where it leads, in its long
    // form (this program may be run from a folder reached through a link).
    EXPECT_EQ(std::wstring(GetSetupFilePath()), ResolvePath(strOwn).path);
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
        const std::wstring strPrefix = m_strDir + L"\\";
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

// Whether this system keeps the security a folder is made with: Wine makes
// a file's security up from its Unix mode bits and keeps no other.
bool KeepsSecurityOfFolders(const std::wstring& strProbe)
{
    PSECURITY_DESCRIPTOR pSecurity = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:P(A;;FA;;;SY)", SDDL_REVISION_1, &pSecurity,
                                                              nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), pSecurity, FALSE};
    const bool bMade = CreateDirectoryW(strProbe.c_str(), &attributes) != FALSE;
    LocalFree(pSecurity);
    if (!bMade)
        return false;
    const SecurityFacts facts = ReadSecurity(strProbe);
    RemoveDirectoryW(strProbe.c_str());
    return facts.owner == kAdministrators && facts.allowed == std::vector<std::wstring>{kSystem};
}

// The copy and its folder go at the next restart, before anyone signs in:
// its folder is new, directly in the folder it was given (where the
// relaunch runs, one that only administrators may change), and nobody but
// the Administrators and SYSTEM owns or may change it or the copy.
TEST_F(RelaunchCopyTest, TheCopysFolderIsMadeInTheGivenFolderForAdministratorsAndSystemOnly)
{
    const std::wstring strSource = m_strDir + L"\\source.exe";
    WriteAll(strSource, "MZ payload");
    UninstallerCopy copy;
    ASSERT_TRUE(copy.Write(strSource, m_strDir)) << (g_logLines.empty() ? "" : g_logLines.back());
    const std::wstring strFolder = FolderOf(copy.Path());
    ASSERT_TRUE(EqualsNoCase(FinalPathOf(FolderOf(strFolder)), FinalPathOf(m_strDir))) << Narrow(copy.Path());

    // Even a system that keeps no more of the folder's security than Unix
    // mode bits (Wine) shows that nobody at large may use it.
    const SecurityFacts folder = ReadSecurity(strFolder);
    ASSERT_TRUE(folder.read) << Narrow(strFolder);
    for (const wchar_t* szAnybody : {kEveryone, kUsers, kAuthenticatedUsers, kInteractive})
        EXPECT_EQ(std::count(folder.allowed.begin(), folder.allowed.end(), szAnybody), 0) << Narrow(szAnybody);

    if (!KeepsSecurityOfFolders(m_strDir + L"\\probe"))
        GTEST_SKIP() << "this system does not keep the security a folder is made with";
    const std::vector<std::wstring> vecOnlyThem = {kAdministrators, kSystem};
    EXPECT_EQ(folder.owner, kAdministrators);
    EXPECT_TRUE(folder.inheritsNothing);
    EXPECT_EQ(folder.allowed, vecOnlyThem);
    EXPECT_EQ(folder.otherAces, std::vector<std::wstring>{});

    // The copy inherits its folder's list.
    const SecurityFacts file = ReadSecurity(copy.Path());
    ASSERT_TRUE(file.read) << Narrow(copy.Path());
    EXPECT_TRUE(file.owner == kAdministrators || file.owner == kSystem) << Narrow(file.owner);
    EXPECT_EQ(file.allowed, vecOnlyThem);
    EXPECT_EQ(file.otherAces, std::vector<std::wstring>{});
}

// Only the process that made the copy knows it: a copy whose start fails is
// deleted with its folder at once, a started one is marked, by the paths
// the copy really has, for removal at the next restart. The folder it is
// given is reached through a link: the marks name where the link leads,
// not the path's text.
TEST_F(RelaunchCopyTest, TheMakerRemovesItsCopyAtOnceOrMarksItWhenItStarted)
{
    const std::wstring strReal = m_strDir + L"\\real";
    ASSERT_TRUE(CreateDirectoryW(strReal.c_str(), nullptr));
    const std::wstring strLinked = m_strDir + L"\\linked";
    unixlinks::ScopedUnixLink link(strLinked, strReal);
    ASSERT_TRUE(link.Made());
    const std::wstring strFinalReal = FinalPathOf(strReal);
    ASSERT_FALSE(strFinalReal.empty());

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
        const bool bStarted = StartUninstallerCopy(strSource, strLinked, L"/c exit 0", &hProcess);
        SetRelaunchGapHook(nullptr);
        if (hProcess) {
            EXPECT_EQ(WaitForSingleObject(hProcess, kHangGuardMs), WAIT_OBJECT_0);
            CloseHandle(hProcess);
        }
        const std::vector<std::wstring> vecMarked = TakePendingRenamesBelow(strFinalReal);

        ASSERT_EQ(bStarted, c.started) << (g_logLines.empty() ? "" : g_logLines.back());
        ASSERT_FALSE(g_strWrittenCopy.empty()) << "the copy was written";
        const std::wstring strCopy = g_strWrittenCopy;
        const std::wstring strFolder = FolderOf(strCopy);
        ASSERT_TRUE(EqualsNoCase(FolderOf(strFolder), strLinked)) << Narrow(strCopy);
        if (c.started) {
            EXPECT_TRUE(Exists(strCopy)) << "the copy stays until the restart";
            const std::wstring strGuidFolder = strFinalReal + strFolder.substr(strLinked.size());
            const std::vector<std::wstring> vecExpected = {L"\\??\\" + strGuidFolder + L"\\uninstall.exe", L"",
                                                           L"\\??\\" + strGuidFolder, L""};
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

    // The folder for the copy's folder is missing, or a file: nothing is
    // made in its place.
    const std::wstring strSource = m_strDir + L"\\source.exe";
    WriteAll(strSource, "MZ payload");
    const std::wstring strFile = m_strDir + L"\\a file";
    WriteAll(strFile, "a file, not a folder");
    for (const std::wstring& strFolder : {m_strDir + L"\\missing", strFile}) {
        g_logLines.clear();
        EXPECT_FALSE(copy.Write(strSource, strFolder));
        EXPECT_TRUE(Logged("Relaunch failed: cannot open the folder " + Narrow(strFolder) + " (error "))
            << (g_logLines.empty() ? "" : g_logLines.back());
        EXPECT_EQ(copy.Path(), L"");
    }
    EXPECT_FALSE(Exists(m_strDir + L"\\missing"));
    EXPECT_EQ(ReadAll(strFile), "a file, not a folder");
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
