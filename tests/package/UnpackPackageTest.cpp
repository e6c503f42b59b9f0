#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "foundation/Folders.h"
#include "foundation/ShellFolders.h"
#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"
#include "package/PackageUnpacker.h"
#include "package/PackageWrites.h"
#include "package/PayloadItems.h"
#include "PackageTestSupport.h"
#include "support/UnixLinks.h"

using namespace packagetest;

namespace {

class UnpackPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_files = WriteSampleTree(m_source.Path());
        m_strArchive = MakeArchive(m_source.Path(), m_work / L"payload.7z");
        ASSERT_FALSE(m_strArchive.empty());
        m_image.strPayload = m_strArchive;
        std::strcpy(reinterpret_cast<char*>(m_image.header.bytes + PackageHeader::kProductName), "Rillvane Dazad");
        m_tempBefore = TempArchives();
    }

    std::wstring WriteSetup(const std::string& strFile, const wchar_t* szName = L"setup.exe")
    {
        const std::wstring strPath = m_work / szName;
        WriteBytes(strPath, strFile);
        return strPath;
    }

    HRESULT Unpack(const std::wstring& strSetup, const wchar_t* szFolder, bool bUninstaller = false)
    {
        return UnpackPackage(strSetup.c_str(), m_reports.Callback(), szFolder, true, bUninstaller);
    }

    void ExpectFailure(HRESULT hr, int nCode, unsigned int nReport = 10001)
    {
        EXPECT_EQ(E_FAIL, hr);
        EXPECT_EQ(nCode, GetPackageErrorCode()) << GetPackageErrorName();
        ASSERT_FALSE(m_reports.events.empty());
        EXPECT_EQ(std::make_pair(0, 0u), m_reports.events.front());
        EXPECT_EQ(std::make_pair(2, nReport), m_reports.events.back());
        EXPECT_EQ(0u, m_reports.Values(UnpackSucceeded).size());
        EXPECT_EQ(m_tempBefore, TempArchives());
        EXPECT_TRUE(AreFileApisANSI());
    }

    ScratchFolder m_source{L"src"};
    ScratchFolder m_work{L"work"};
    std::map<std::wstring, std::string> m_files;
    std::string m_strArchive;
    SetupImage m_image;
    Reports m_reports;
    std::vector<std::wstring> m_tempBefore;
};

} // namespace

TEST_F(UnpackPackageTest, InstallsThePayloadAndReportsItsProgress)
{
    const std::wstring strSetup = WriteSetup(m_image.Build());
    const std::wstring strFolder = m_work / L"Program Files\\Tarnix\\Rillvane";
    ASSERT_EQ(S_OK, Unpack(strSetup, strFolder.c_str()));

    EXPECT_EQ(m_files, Tree(strFolder));
    EXPECT_EQ(strFolder, GetPackageInstallPath());
    ASSERT_GE(m_reports.events.size(), 3u);
    EXPECT_EQ(std::make_pair(0, 0u), m_reports.events.front());
    EXPECT_EQ(std::make_pair(1, 0u), m_reports.events.back());
    const std::vector<unsigned int> progress = m_reports.Values(EngineProgress);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(100u, progress.back());
    EXPECT_TRUE(m_reports.Values(EngineEvent).empty());
    EXPECT_EQ(0u, m_reports.Values(UnpackFailed).size());
    EXPECT_EQ(m_tempBefore, TempArchives());
    // Without the flag nothing but the payload lands in the folder.
    EXPECT_FALSE(Exists(strFolder + L"\\uninstall.exe"));
}

TEST_F(UnpackPackageTest, WritesTheUninstallerAndItsHeaderCopyWhenAsked)
{
    m_image.strUninstaller = "MZ uninstaller " + NoiseBytes(3000, 5);
    const std::string strFile = m_image.Build();
    const std::wstring strFolder = m_work / L"dest";
    ASSERT_EQ(S_OK, Unpack(WriteSetup(strFile), strFolder.c_str(), true));
    EXPECT_EQ(m_image.strUninstaller, ReadAll(strFolder + L"\\uninstall.exe"));
    EXPECT_EQ(strFile.substr(static_cast<size_t>(m_image.nHeaderOffset), 4096),
              ReadAll(strFolder + L"\\uninstall.exe.bin"));
    PackageHeader copy;
    ASSERT_EQ(S_OK, ReadPackageHeaderFile((strFolder + L"\\uninstall.exe.bin").c_str(), copy));
    EXPECT_EQ("Rillvane Dazad", copy.GetProductName());
}

TEST_F(UnpackPackageTest, AnUninstallerOrHeaderCopyThatCannotBeWrittenFailsTheStep)
{
    // A folder standing at the file's name makes its write fail: the step
    // must not report an install that could never be removed again.
    m_image.strUninstaller = "MZ uninstaller " + NoiseBytes(500, 6);
    const std::string strFile = m_image.Build();
    for (const wchar_t* szBlocked : {L"uninstall.exe", L"uninstall.exe.bin"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(szBlocked)));
        m_reports.events.clear();
        LogRecorder log;
        const std::wstring strFolder = m_work / L"dest";
        ASSERT_TRUE(CreateDirectoryW(strFolder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((strFolder + L"\\" + szBlocked).c_str(), nullptr));
        ExpectFailure(Unpack(WriteSetup(strFile), strFolder.c_str(), true), 10004);
        EXPECT_TRUE(LogRecorder::Contains(std::wstring(szBlocked) == L"uninstall.exe" ? "Write uninstall file error."
                                                                                     : "Write uninstall bin error."));
        ScratchFolder::RemoveTree(strFolder);
    }
}

TEST_F(UnpackPackageTest, UninstallerBeyondTheFileFailsBeforeAnythingIsWritten)
{
    m_image.strUninstaller = "MZ uninstaller";
    m_image.Build();
    const uint64_t nOffset = m_image.header.GetUninstallerOffset();
    const struct {
        const char* szName;
        uint64_t nOffset;
        uint32_t nSize;
    } kCases[] = {
        {"2^31 bytes", nOffset, 0x80000000u},
        {"4 GiB - 1 bytes", nOffset, 0xFFFFFFFFu},
        {"one byte over", nOffset, static_cast<uint32_t>(m_image.strUninstaller.size() + 1)},
        {"offset beyond the file", nOffset + 4096, 1},
        {"offset near 2^64", 0ull - 4, 8},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        m_reports.events.clear();
        SetupImage image = m_image;
        image.Store64(PackageHeader::kUninstallerOffset, c.nOffset);
        std::memcpy(image.header.bytes + PackageHeader::kUninstallerSize, &c.nSize, 4);
        const std::wstring strFolder = m_work / L"dest";
        ExpectFailure(Unpack(WriteSetup(image.Assemble()), strFolder.c_str(), true), 10007);
        EXPECT_TRUE(Tree(strFolder).empty());
        EXPECT_FALSE(Exists(strFolder + L"\\uninstall.exe"));
        ScratchFolder::RemoveTree(strFolder);

        // Without the write flag the uninstaller is never read.
        m_reports.events.clear();
        EXPECT_EQ(S_OK, Unpack(WriteSetup(image.Assemble()), strFolder.c_str(), false));
        EXPECT_EQ(m_files, Tree(strFolder));
        ScratchFolder::RemoveTree(strFolder);
    }
}

// The names in the temporary folder: what a step left behind there.
std::vector<std::wstring> TempFolderNames()
{
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE hFind = FindFirstFileW((std::wstring(szTemp) + L"*").c_str(), &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            names.push_back(data.cFileName);
        } while (FindNextFileW(hFind, &data));
        FindClose(hFind);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The file route with small packages: the limit and the chunk lowered, so
// that a payload of a few hundred kilobytes is copied in many steps.  The
// temporary folder is one of the test's own, so that other programs using
// the shared one while the test runs cannot change what it finds there.
class FileRouteTest : public UnpackPackageTest {
protected:
    void SetUp() override
    {
        UnpackPackageTest::SetUp();
        UnpackFileRoute().nBufferLimit = 1000;
        UnpackFileRoute().nChunkSize = 4096;
        m_dwOldTmp = GetEnvironmentVariableW(L"TMP", m_szOldTmp, MAX_PATH);
        const std::wstring strTemp = m_work / L"tmp";
        CreateDirectoryW(strTemp.c_str(), nullptr);
        SetEnvironmentVariableW(L"TMP", (strTemp + L"\\").c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"TMP", m_dwOldTmp ? m_szOldTmp : nullptr);
        UnpackFileRoute() = UnpackFileRouteSettings();
    }

private:
    wchar_t m_szOldTmp[MAX_PATH] = {};
    DWORD m_dwOldTmp = 0;
};

TEST_F(FileRouteTest, CopiesInChunksAndLeavesNoTemporaryFolder)
{
    ASSERT_GT(m_strArchive.size(), 3 * 4096u);
    const std::wstring strSetup = WriteSetup(m_image.Build());
    const std::vector<std::wstring> tempBefore = TempFolderNames();
    const std::wstring strFolder = m_work / L"dest";
    ASSERT_EQ(S_OK, Unpack(strSetup, strFolder.c_str()));
    EXPECT_EQ(m_files, Tree(strFolder));
    EXPECT_EQ(std::make_pair(1, 0u), m_reports.events.back());
    EXPECT_EQ(tempBefore, TempFolderNames());
}

TEST_F(FileRouteTest, FailuresEndInTheirErrorsAndLeaveNoTemporaryFile)
{
    const std::wstring strSetup = WriteSetup(m_image.Build());
    // A file where the temporary folder should be: the archive cannot be
    // created below it.
    WriteBytes(m_work / L"blocker", "a file, not a folder");
    const struct {
        const char* szName;
        const wchar_t* szTemp;
        int nFailingRead;
        int nFailingWrite;
        int nCode;
    } kCases[] = {
        {"archive cannot be created", L"blocker\\", -1, -1, 2},
        {"short read", nullptr, 2, -1, 10007},
        {"failed write", nullptr, -1, 1, 10008},
    };
    wchar_t szOldTmp[MAX_PATH] = {};
    const DWORD dwOldTmp = GetEnvironmentVariableW(L"TMP", szOldTmp, MAX_PATH);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        m_reports.events.clear();
        UnpackFileRoute().nFailingRead = c.nFailingRead;
        UnpackFileRoute().nFailingWrite = c.nFailingWrite;
        if (c.szTemp)
            SetEnvironmentVariableW(L"TMP", (m_work / c.szTemp).c_str());
        const std::vector<std::wstring> tempBefore = TempFolderNames();
        const std::wstring strFolder = m_work / L"dest";
        const HRESULT hr = Unpack(strSetup, strFolder.c_str());
        const std::vector<std::wstring> tempAfter = TempFolderNames();
        SetEnvironmentVariableW(L"TMP", dwOldTmp ? szOldTmp : nullptr);
        ExpectFailure(hr, c.nCode);
        EXPECT_EQ(tempBefore, tempAfter);
        EXPECT_TRUE(Tree(strFolder).empty());
        ScratchFolder::RemoveTree(strFolder);
    }
}

TEST_F(FileRouteTest, AStopWhileThePayloadIsCopiedEndsTheCopyThere)
{
    ASSERT_GT(m_strArchive.size(), 3 * 4096u);
    const std::wstring strSetup = WriteSetup(m_image.Build());
    const std::wstring strFolder = m_work / L"dest";

    // A whole copy reports its steps, rising to 100, all before the engine's
    // first report.
    ASSERT_EQ(S_OK, Unpack(strSetup, strFolder.c_str()));
    const std::vector<unsigned int> steps = m_reports.Values(PayloadCopy);
    ASSERT_GE(steps.size(), 4u);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(0u, steps.front());
    EXPECT_EQ(100u, steps.back());
    const auto firstEngine = std::find_if(m_reports.events.begin(), m_reports.events.end(),
                                          [](const std::pair<int, unsigned int>& e) { return e.first >= EngineProgress && e.first != PayloadCopy; });
    const auto lastCopy = std::find(m_reports.events.rbegin(), m_reports.events.rend(),
                                    std::make_pair(static_cast<int>(PayloadCopy), 100u));
    EXPECT_TRUE(firstEngine == m_reports.events.end() || lastCopy.base() <= firstEngine);
    ScratchFolder::RemoveTree(strFolder);

    // A stop at the third step ends the copy there: no engine report, no
    // file, no temporary folder, and the step logged as stopped.
    LogRecorder log;
    m_reports.events.clear();
    const std::vector<std::wstring> tempBefore = TempFolderNames();
    int nSteps = 0;
    const HRESULT hr = UnpackPackage(
        strSetup.c_str(),
        [this, &nSteps](int nKind, unsigned int nValue, long) {
            m_reports.events.emplace_back(nKind, nValue);
            return nKind == PayloadCopy && ++nSteps == 3 ? UnpackAbort : 1;
        },
        strFolder.c_str(), true, false);
    EXPECT_EQ(E_ABORT, hr);
    EXPECT_EQ(3u, m_reports.Values(PayloadCopy).size());
    EXPECT_TRUE(m_reports.Values(EngineProgress).empty());
    EXPECT_TRUE(m_reports.Values(EngineEvent).empty());
    EXPECT_EQ(std::make_pair(2, 10001u), m_reports.events.back());
    EXPECT_TRUE(Tree(strFolder).empty());
    EXPECT_EQ(tempBefore, TempFolderNames());
    EXPECT_TRUE(LogRecorder::Contains("Unpack stopped by the host while the payload was copied."));
    EXPECT_FALSE(LogRecorder::Contains("Begin unpack file."));
}

TEST_F(UnpackPackageTest, AStopBeforeTheEngineRunsIsLoggedAsAStop)
{
    // The payload in memory: the stop comes at the first step of writing
    // the engine's temporary archive. (The engine's own stop is in
    // ArchiveEngineTest and the install's cancel test.)
    const std::wstring strSetup = WriteSetup(m_image.Build());
    const std::wstring strFolder = m_work / L"dest";
    LogRecorder log;
    const HRESULT hr = UnpackPackage(
        strSetup.c_str(),
        [this](int nKind, unsigned int nValue, long) {
            m_reports.events.emplace_back(nKind, nValue);
            return nKind == PayloadCopy ? UnpackAbort : 1;
        },
        strFolder.c_str(), true, false);
    EXPECT_EQ(E_ABORT, hr);
    EXPECT_EQ(10008, GetPackageErrorCode());
    EXPECT_EQ(1u, m_reports.Values(PayloadCopy).size());
    EXPECT_TRUE(m_reports.Values(EngineProgress).empty());
    EXPECT_TRUE(m_reports.Values(EngineEvent).empty()) << "a stop reported as an unavailable archive";
    EXPECT_EQ(std::make_pair(2, 10001u), m_reports.events.back());
    EXPECT_TRUE(Tree(strFolder).empty());
    EXPECT_EQ(m_tempBefore, TempArchives());
    EXPECT_TRUE(LogRecorder::Contains("Unpack stopped by the host before the extraction ended."));
    EXPECT_FALSE(LogRecorder::Contains("Failed unpack file."));
}

TEST_F(UnpackPackageTest, NullSetupPathAndMissingSetupFile)
{
    EXPECT_EQ(E_POINTER, UnpackPackage(nullptr, m_reports.Callback(), nullptr, true, false));
    EXPECT_EQ(10000, GetPackageErrorCode());
    EXPECT_EQ("PointNull", GetPackageErrorName());
    EXPECT_TRUE(m_reports.events.empty());

    ExpectFailure(Unpack(m_work / L"missing.exe", (m_work / L"dest").c_str()), -1);
    EXPECT_EQ("-1", GetPackageErrorName());
}

TEST_F(UnpackPackageTest, BrokenPackagesEndInTheirErrorCodes)
{
    const std::string strGood = m_image.Build();
    const uint64_t nPayloadOffset = m_image.nHeaderOffset + 4096;
    std::string strDamagedArchive = m_strArchive;
    uint64_t nPacked = 0;
    std::memcpy(&nPacked, &strDamagedArchive[12], 8);
    for (uint64_t i = 32 + nPacked / 4; i < 32 + nPacked * 3 / 4; i += 101)
        strDamagedArchive[static_cast<size_t>(i)] ^= 0x33;

    struct Case {
        const char* szName;
        std::string strFile;
        int nCode;
    };
    std::vector<Case> cases;
    {
        // The header offset leaves no room for a whole header.
        std::string strFile = strGood;
        const uint64_t nOffset = strFile.size() - 4095;
        std::memcpy(&strFile[32], &nOffset, 8);
        cases.push_back({"header offset", strFile, 10006});
    }
    {
        // The file ends inside the payload.
        cases.push_back({"truncated", strGood.substr(0, static_cast<size_t>(nPayloadOffset) + m_strArchive.size() / 2), 10007});
    }
    {
        // The payload is one byte longer than the file.
        SetupImage image = m_image;
        image.strUninstaller.clear();
        std::string strFile = image.Build();
        image.Store64(PackageHeader::kPayloadSize, m_strArchive.size() + 1);
        cases.push_back({"one byte over", image.Assemble(), 10007});
    }
    {
        // Offset near 2^64: offset + size wraps to the payload's real end.
        SetupImage image = m_image;
        image.Build();
        const uint64_t nSize = nPayloadOffset + m_strArchive.size() + 8192;
        image.Store64(PackageHeader::kPayloadOffset, 0ull - 8192);
        image.Store64(PackageHeader::kPayloadSize, nSize);
        cases.push_back({"wrapping range", image.Assemble(), 10007});
    }
    {
        SetupImage image = m_image;
        image.strPayload = NoiseBytes(m_strArchive.size(), 11);
        cases.push_back({"garbage payload", image.Build(), 10008});
    }
    {
        SetupImage image = m_image;
        image.strPayload = strDamagedArchive;
        cases.push_back({"damaged payload", image.Build(), 10008});
    }
    {
        // A setup file with no package: offset 0 reads its own DOS header,
        // whose payload size is zero; an empty archive is no install.
        cases.push_back({"no package", std::string("MZ") + std::string(5000, '\0'), 10008});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        m_reports.events.clear();
        const std::wstring strFolder = m_work / L"dest";
        ExpectFailure(Unpack(WriteSetup(c.strFile), strFolder.c_str()), c.nCode);
        ScratchFolder::RemoveTree(strFolder);
    }
}

TEST_F(UnpackPackageTest, PayloadEndingExactlyAtTheEndOfTheFile)
{
    m_image.strUninstaller.clear();
    ASSERT_EQ(S_OK, Unpack(WriteSetup(m_image.Build()), (m_work / L"dest").c_str()));
    EXPECT_EQ(m_files, Tree(m_work / L"dest"));
}

TEST_F(UnpackPackageTest, InstallFolderThatCannotBeUsed)
{
    const std::wstring strSetup = WriteSetup(m_image.Build());
    const struct {
        const char* szName;
        std::wstring strFolder;
    } kCases[] = {
        {"too long", L"C:\\" + std::wstring(MAX_PATH, L'a')},
        {"exactly MAX_PATH", L"C:\\" + std::wstring(MAX_PATH - 3, L'b')},
        {"not creatable", L"Q:\\no\\such\\drive"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        m_reports.events.clear();
        ExpectFailure(Unpack(strSetup, c.strFolder.c_str()), 10002, 10002);
        EXPECT_EQ(c.strFolder, GetPackageInstallPath());
    }
}

TEST_F(UnpackPackageTest, FolderNamesBeyondAscii)
{
    const std::wstring strSetup = WriteSetup(m_image.Build());
    // Representable in the ANSI code page: reaches the engine unchanged.
    const std::wstring strAccented = m_work / L"Caf\u00e9 Programme";
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"\u00e9", 1, nullptr, 0, nullptr, nullptr) > 0) {
        ASSERT_EQ(S_OK, Unpack(strSetup, strAccented.c_str()));
        EXPECT_EQ(m_files, Tree(strAccented));
    }

    // A folder the ANSI code page cannot name must not reach the engine as
    // some other folder.
    const std::wstring strForeign = m_work / L"\u4e2d\u6587";
    BOOL bLossy = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"\u4e2d\u6587", 2, nullptr, 0, nullptr, &bLossy);
    m_reports.events.clear();
    const HRESULT hr = Unpack(strSetup, strForeign.c_str());
    if (bLossy) {
        ExpectFailure(hr, 10008);
        EXPECT_TRUE(Tree(strForeign).empty());
    } else {
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ(m_files, Tree(strForeign));
    }
}

// A temporary folder the archive cannot go in fails either route, and says
// why, before anything is written: one whose path is too long, and one whose
// narrow name, the one the engine is given, would be a look-alike of its own
// that leads elsewhere.
TEST_F(UnpackPackageTest, ATemporaryFolderTheArchiveCannotGoInFailsEitherRoute)
{
    const std::wstring strName = L"t\u0101mp";
    const std::wstring strLookAlike = AnsiToWide(WideToAnsi(strName));
    ASSERT_NE(strName, strLookAlike) << "the ANSI code page holds the character";
    const std::wstring strForeign = m_work / strName + L"\\";
    ASSERT_TRUE(CreateDirectoryW(strForeign.c_str(), nullptr));
    const std::wstring strTooLong = L"C:\\" + std::wstring(MAX_PATH, L'a') + L"\\";
    const std::wstring strSetup = WriteSetup(m_image.Build());
    const struct {
        const char* szName;
        std::wstring strTemp;
        uint64_t nBufferLimit;
        int nCode;
    } kCases[] = {
        {"look-alike, from memory", strForeign, UnpackBufferLimit, 10008},
        {"look-alike, through a file", strForeign, 1000, -1},
        {"too long, from memory", strTooLong, UnpackBufferLimit, 10008},
        {"too long, through a file", strTooLong, 1000, -1},
    };
    wchar_t szOldTmp[MAX_PATH] = {};
    const DWORD dwOldTmp = GetEnvironmentVariableW(L"TMP", szOldTmp, MAX_PATH);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        m_reports.events.clear();
        LogRecorder log;
        UnpackFileRoute().nBufferLimit = c.nBufferLimit;
        SetEnvironmentVariableW(L"TMP", c.strTemp.c_str());
        const HRESULT hr = Unpack(strSetup, (m_work / L"dest").c_str());
        SetEnvironmentVariableW(L"TMP", dwOldTmp ? szOldTmp : nullptr);
        UnpackFileRoute() = UnpackFileRouteSettings();
        ExpectFailure(hr, c.nCode);
        EXPECT_TRUE(LogRecorder::Contains("Temporary folder unusable for the archive"));
        EXPECT_TRUE(m_reports.Values(PayloadCopy).empty()) << "the payload was copied";
        EXPECT_TRUE(Tree(m_work / L"dest").empty());
        ScratchFolder::RemoveTree(m_work / L"dest");
    }
    EXPECT_TRUE(Tree(strForeign).empty());
    EXPECT_FALSE(Exists(m_work / strLookAlike)) << Narrow(strLookAlike);
}

TEST_F(UnpackPackageTest, WithoutAFolderInstallsBelowProgramFiles)
{
    const std::string strName = "PackageTest" + std::to_string(GetTickCount()) + "\\Rillvane";
    const std::wstring strSetup = WriteSetup(m_image.Build(strName.c_str()));
    wchar_t szExpected[MAX_PATH] = {};
    GetProgramFilesPath(szExpected, std::wstring(strName.begin(), strName.end()).c_str(), false, false);
    ASSERT_EQ(S_OK, UnpackPackage(strSetup.c_str(), UnpackCallback(), nullptr, true, false));
    EXPECT_EQ(std::wstring(szExpected), GetPackageInstallPath());
    EXPECT_EQ(m_files, Tree(szExpected));
    ScratchFolder::RemoveTree(std::wstring(szExpected).substr(0, std::wstring(szExpected).rfind(L'\\')));
}

namespace {

// Moves each existing file it is handed to <aside>\<n>, but refuses the one
// named refused (leaving it in place), and notes every path it was handed.
class RecordingReplaced : public IPackageReplaced {
public:
    RecordingReplaced(std::wstring strAside, std::wstring strRefused)
        : m_strAside(std::move(strAside)), m_strRefused(std::move(strRefused))
    {
    }
    bool MoveAside(const std::wstring& strPath) override
    {
        handed.push_back(strPath);
        if (!m_strRefused.empty() && strPath.size() >= m_strRefused.size() &&
            lstrcmpiW(strPath.c_str() + strPath.size() - m_strRefused.size(), m_strRefused.c_str()) == 0) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
        const std::wstring strTarget = m_strAside + L"\\" + std::to_wstring(handed.size());
        return MoveFileExW(strPath.c_str(), strTarget.c_str(), 0) != FALSE;
    }
    std::vector<std::wstring> handed;

private:
    std::wstring m_strAside;
    std::wstring m_strRefused;
};

} // namespace

TEST_F(UnpackPackageTest, ReplacedFilesAreHandedOverInsteadOfDeleted)
{
    const std::wstring strSetup = WriteSetup(m_image.Build());
    // An empty folder at a file's name is handed over as an earlier file
    // is; one that holds anything is not, and fails its item.
    const struct {
        const char* name;
        const wchar_t* refused;  // the file the receiver refuses to move, or ""
        const wchar_t* folderAt; // a folder in the earlier file's place, or ""
        bool folderHoldsFile;    // the user's file in that folder
    } cases[] = {
        {"every-file-moved", L"", L"", false},
        {"one-file-refused", L"\\bin\\addon.dll", L"", false},
        {"an-empty-folder-at-a-file's-name", L"", L"bin\\addon.dll", false},
        {"a-folder-with-a-file-at-a-file's-name", L"", L"bin\\addon.dll", true},
    };
    for (const auto& c : cases) {
        const std::wstring strFolder = m_work / L"over";
        const std::wstring strAside = m_work / L"aside";
        ScratchFolder::RemoveTree(strFolder);
        ScratchFolder::RemoveTree(strAside);
        CreateDirectoryW(strAside.c_str(), nullptr);
        // An earlier version of every file, and a file of the user's that
        // the package does not hold.
        std::map<std::wstring, std::string> earlier;
        for (const auto& file : m_files)
            earlier[file.first] = "earlier " + Narrow(file.first);
        if (*c.folderAt)
            earlier.erase(c.folderAt);
        for (const auto& file : earlier)
            WriteBytes(strFolder + L"\\" + file.first, file.second);
        WriteBytes(strFolder + L"\\notes.txt", "mine");
        if (*c.folderAt) {
            CreateDirectoryTree(strFolder + L"\\" + c.folderAt);
            if (c.folderHoldsFile)
                WriteBytes(strFolder + L"\\" + c.folderAt + L"\\mine.txt", "the user's");
        }
        const bool bFails = *c.refused || c.folderHoldsFile;

        RecordingReplaced replaced(strAside, c.refused);
        const HRESULT hr = UnpackPackage(strSetup.c_str(), m_reports.Callback(), strFolder.c_str(), true, false,
                                         nullptr, &replaced);

        // Each existing file of the package, or empty folder at its name,
        // was handed over once, by its full path, and none was deleted: the
        // earlier versions are all aside or in place.
        std::vector<std::wstring> handedBelow;
        for (const std::wstring& path : replaced.handed) {
            ASSERT_GT(path.size(), strFolder.size()) << c.name;
            std::wstring below = path.substr(strFolder.size() + 1);
            std::replace(below.begin(), below.end(), L'/', L'\\');
            handedBelow.push_back(below);
        }
        std::sort(handedBelow.begin(), handedBelow.end());
        std::vector<std::wstring> expected;
        for (const auto& file : m_files)
            if (!c.folderHoldsFile || file.first != c.folderAt)
                expected.push_back(file.first);
        EXPECT_EQ(expected, handedBelow) << c.name;
        std::vector<std::string> kept;
        for (const auto& file : Tree(strAside))
            kept.push_back(file.second);
        const std::map<std::wstring, std::string> after = Tree(strFolder);
        EXPECT_EQ(after.at(L"notes.txt"), "mine") << c.name;
        if (bFails) {
            // The refused file or the folder fails the step and stays as it
            // was.
            EXPECT_EQ(E_FAIL, hr) << c.name;
            if (c.folderHoldsFile)
                EXPECT_EQ(after.at(std::wstring(c.folderAt) + L"\\mine.txt"), "the user's") << c.name;
            else
                EXPECT_EQ(after.at(L"bin\\addon.dll"), earlier.at(L"bin\\addon.dll")) << c.name;
        } else {
            EXPECT_EQ(S_OK, hr) << c.name;
            for (const auto& file : m_files)
                EXPECT_EQ(after.at(file.first), file.second) << c.name;
        }
        EXPECT_EQ(kept.size(), earlier.size() - (*c.refused ? 1 : 0)) << c.name;
        // The empty folder went aside whole.
        size_t nFoldersAside = 0;
        WalkTree(strAside, L"", [&](const std::wstring&, bool bFolder, const std::wstring&) { nFoldersAside += bFolder; });
        EXPECT_EQ(nFoldersAside, *c.folderAt && !c.folderHoldsFile ? 1u : 0u) << c.name;
        for (const std::string& content : kept)
            EXPECT_EQ(content.rfind("earlier ", 0), 0u) << c.name;
        m_reports.events.clear();
    }
}

namespace {

// Of the given items, the one the package's archive lists first: the first
// the engine extracts.
std::wstring FirstListed(const PayloadItems& payload, const std::vector<std::wstring>& names)
{
    for (const PayloadItem& item : payload.items) {
        if (std::find(names.begin(), names.end(), item.strPath) != names.end())
            return item.strPath;
    }
    return std::wstring();
}

// A drive of a few pages mounted at a folder for the time of one step: a
// file larger than that fails its writes as on a drive that has filled up.
class SmallDriveAt {
public:
    explicit SmallDriveAt(const std::wstring& strFolder) : m_strMount(unixlinks::UnixPathOf(strFolder))
    {
        m_bMounted = !m_strMount.empty() && CreateDirectoryTree(strFolder) &&
                     unixlinks::RunUnixShell("mount -t tmpfs -o size=8k tmpfs " + unixlinks::ShellQuote(m_strMount));
    }
    ~SmallDriveAt()
    {
        if (m_bMounted)
            unixlinks::RunUnixShell("umount " + unixlinks::ShellQuote(m_strMount) + " || umount -l " +
                                    unixlinks::ShellQuote(m_strMount));
    }
    SmallDriveAt(const SmallDriveAt&) = delete;
    SmallDriveAt& operator=(const SmallDriveAt&) = delete;
    bool Mounted() const { return m_bMounted; }

private:
    std::string m_strMount;
    bool m_bMounted = false;
};

} // namespace

// A failed extraction keeps its line, and beside it the item that failed
// and why: the system's error number, or the item's damaged data.  A drive
// that fills up fails the run as a whole, after the file being written has
// been closed: the line still names that file.
TEST_F(UnpackPackageTest, AFailedExtractionLogsTheItemAndItsError)
{
    std::string strDamagedArchive = m_strArchive;
    uint64_t nPacked = 0;
    std::memcpy(&nPacked, &strDamagedArchive[12], 8);
    for (uint64_t i = 32 + nPacked / 4; i < 32 + nPacked * 3 / 4; i += 101)
        strDamagedArchive[static_cast<size_t>(i)] ^= 0x33;
    SetupImage damaged = m_image;
    damaged.strPayload = strDamagedArchive;

    const std::wstring strFolder = m_work / L"dest";
    // A folder with a file in it at the name of a file of the package: the
    // engine cannot remove it to write the file.
    const auto blockName = [&](const wchar_t* szName) {
        WriteBytes(strFolder + L"\\" + szName + L"\\mine.txt", "the user's");
    };
    // Of three such items the first the engine reaches is the cause; the
    // others are counted.
    const std::vector<std::wstring> blocked = {L"readme.txt", L"bin\\addon.dll", L"res\\lang\\en.ini"};
    const std::wstring strFirstBlocked = FirstListed(ListPayloadItems(WriteSetup(m_image.Build())), blocked);
    ASSERT_FALSE(strFirstBlocked.empty());
    const struct {
        const char* szName;
        std::string strFile;
        // What stands in the install folder before the step.
        std::function<void()> before;
        std::string strCause;
        bool bFileRoute;
        // The folder is a drive too small for the package's larger file.
        bool bSmallDrive;
    } kCases[] = {
        {"damaged data", damaged.Build(), [] {}, ", damaged data (engine result ", false, false},
        {"a folder at a file's name", m_image.Build(), [&] { blockName(L"readme.txt"); },
         "readme.txt, system error 145.", false, false},
        {"a folder at a file's name, through the file route", m_image.Build(), [&] { blockName(L"readme.txt"); },
         "readme.txt, system error 145.", true, false},
        {"folders at three files' names", m_image.Build(),
         [&] {
             for (const std::wstring& name : blocked)
                 blockName(name.c_str());
         },
         "item " + Narrow(strFolder + L"\\" + strFirstBlocked) + ", system error 145 (and 2 more failed items).",
         false, false},
        {"a drive that fills up while a file is written", m_image.Build(), [] {},
         "item " + Narrow(strFolder + L"\\bin\\addon.dll") + ", system error 112.", false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        c.before();
        if (c.bFileRoute)
            UnpackFileRoute().nBufferLimit = 1000;
        LogRecorder log;
        {
            const std::wstring strSetup = WriteSetup(c.strFile);
            std::unique_ptr<SmallDriveAt> drive;
            if (c.bSmallDrive) {
                drive = std::make_unique<SmallDriveAt>(strFolder);
                ASSERT_TRUE(drive->Mounted());
            }
            ExpectFailure(Unpack(strSetup, strFolder.c_str()), 10008);
        }
        UnpackFileRoute() = UnpackFileRouteSettings();
        EXPECT_TRUE(LogRecorder::Contains(c.bFileRoute ? "Unpack file use File." : "Unpack file use buffer."));
        EXPECT_TRUE(LogRecorder::Contains("UnZip error :Read 7z file error."));
        EXPECT_TRUE(LogRecorder::Contains("UnZip failed at item "));
        EXPECT_TRUE(LogRecorder::Contains(c.strCause)) << c.strCause;
        ScratchFolder::RemoveTree(strFolder);
        m_reports.events.clear();
    }
}

namespace {

// Once the step has written its first file in <folder>\sub, swaps that
// folder for a link to another folder, as anyone who can write the install
// folder could between two items; notes every file and folder the step
// reports created after that.
class SwappingWrites : public IPackageWrites {
public:
    SwappingWrites(std::wstring strFolder, std::wstring strOutside)
        : m_strSub(std::move(strFolder) + L"\\sub"), m_strOutside(std::move(strOutside))
    {
    }
    ~SwappingWrites() override
    {
        if (bSwapped)
            unixlinks::RemoveUnixLink(m_strSub);
    }
    void OnFileCreated(const std::wstring& strPath, HANDLE) override
    {
        if (bSwapped)
            createdAfterSwap.push_back(strPath);
    }
    void OnFileWritten(const std::wstring& strPath, HANDLE) override
    {
        if (bSwapped || LowerCase(strPath).rfind(LowerCase(m_strSub + L"\\"), 0) != 0)
            return;
        // From the Unix side: the file just written is still open in it.
        bSwapped = unixlinks::RunUnixShell("mv " + unixlinks::ShellQuote(unixlinks::UnixPathOf(m_strSub)) + " " +
                                           unixlinks::ShellQuote(unixlinks::UnixPathOf(m_strSub + L"-away"))) &&
                   unixlinks::MakeUnixLink(m_strSub, m_strOutside);
    }
    void OnFolderMade(const std::wstring& strPath) override
    {
        if (bSwapped)
            createdAfterSwap.push_back(strPath);
    }

    bool bSwapped = false;
    std::vector<std::wstring> createdAfterSwap;

private:
    std::wstring m_strSub;
    std::wstring m_strOutside;
};

} // namespace

// A folder of the install swapped for a link while the step runs: the next
// file through it, or the next folder made through it, is found outside by
// its own handle before anything is written in it, removed again, and the
// step fails at that item.
TEST_F(UnpackPackageTest, AFolderSwappedForALinkDuringTheStepFailsItsNextItemWithNothingWrittenThere)
{
    // Beside the first file of sub, the package holds more files of sub, or
    // one two folders further down, whose folders are made after the swap.
    const auto writeSwapSetup = [&](std::initializer_list<const wchar_t*> later, const wchar_t* szName) {
        ScratchFolder source{std::wstring(L"swapsrc-") + szName};
        std::map<std::wstring, std::string> files = {{L"readme.txt", "the add-on"}, {L"sub\\a.txt", "package a"}};
        for (const wchar_t* szLater : later)
            files[szLater] = "package " + Narrow(szLater);
        for (const auto& file : files)
            WriteBytes(source / file.first, file.second);
        SetupImage image = m_image;
        image.strPayload = MakeArchive(source.Path(), m_work / (std::wstring(szName) + L".7z"));
        return image.strPayload.empty() ? std::wstring() : WriteSetup(image.Build(), szName);
    };
    const std::wstring strFilesSetup = writeSwapSetup({L"sub\\b.txt", L"sub\\c.txt", L"sub\\d.txt"}, L"files");
    const std::wstring strNestedSetup = writeSwapSetup({L"sub\\deep\\deeper\\x.txt"}, L"nested");
    ASSERT_FALSE(strFilesSetup.empty());
    ASSERT_FALSE(strNestedSetup.empty());

    // (case, the file route or the memory route, where the link leads: a
    // folder outside, or another folder of the install, where an item would
    // not be at its name either; whether the next item below the link is a
    // folder to make, the item the step fails at, and the log's words for
    // what is done with it)
    const struct {
        const char* szName;
        bool bFileRoute;
        const wchar_t* szTarget;
        bool bNested;
        const char* szFailedItem;
        const char* szRemoved;
    } kCases[] = {
        {"memory route", false, L"outside", false, "\\sub\\", "it is deleted"},
        {"file route", true, L"outside", false, "\\sub\\", "it is deleted"},
        {"a link to another folder of the install", false, L"dest\\other", false, "\\sub\\", "it is deleted"},
        {"folders made through the link", false, L"outside", true, "\\sub\\deep, ", "it is removed"},
        {"folders made through a link to another folder of the install", true, L"dest\\other", true,
         "\\sub\\deep, ", "it is removed"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        const std::wstring strFolder = m_work / L"dest";
        const std::wstring strOutside = m_work / c.szTarget;
        WriteBytes(strOutside + L"\\kept\\notes.txt", "the user's");
        const std::map<std::wstring, std::string> outsideBefore = Tree(strOutside);
        const std::set<std::wstring> outsideFoldersBefore = FoldersBelow(strOutside);
        m_reports.events.clear();
        if (c.bFileRoute)
            UnpackFileRoute().nBufferLimit = 1000;
        LogRecorder log;
        HRESULT hr = S_OK;
        {
            SwappingWrites writes(strFolder, strOutside);
            CreateDirectoryW(strFolder.c_str(), nullptr);
            hr = UnpackPackage((c.bNested ? strNestedSetup : strFilesSetup).c_str(), m_reports.Callback(),
                               strFolder.c_str(), true, false, &writes);
            UnpackFileRoute() = UnpackFileRouteSettings();
            ASSERT_TRUE(writes.bSwapped);
            // The run ended at the item found outside: nothing after it was
            // created, and that one was never reported as the step's.
            EXPECT_TRUE(writes.createdAfterSwap.empty()) << Narrow(writes.createdAfterSwap.front());
        }
        EXPECT_EQ(E_FAIL, hr);
        EXPECT_EQ(outsideBefore, Tree(strOutside));
        EXPECT_EQ(outsideFoldersBefore, FoldersBelow(strOutside));
        EXPECT_TRUE(LogRecorder::Contains(std::string("outside the folder it extracts to: ") + c.szRemoved +
                                          ", and the extraction stops there."));
        EXPECT_TRUE(LogRecorder::Contains("UnZip failed at item " + Narrow(strFolder) + c.szFailedItem));
        EXPECT_TRUE(LogRecorder::Contains(", system error 4394."));
        ScratchFolder::RemoveTree(strOutside);
        ScratchFolder::RemoveTree(strFolder);
    }
}

namespace {

bool SetFolderWriteTime(const std::wstring& strFolder, ULONGLONG nTime)
{
    HANDLE hFolder = CreateFileW(strFolder.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFolder == INVALID_HANDLE_VALUE)
        return false;
    const FILETIME time = {static_cast<DWORD>(nTime), static_cast<DWORD>(nTime >> 32)};
    const bool bSet = SetFileTime(hFolder, nullptr, nullptr, &time) != FALSE;
    CloseHandle(hFolder);
    return bSet;
}

ULONGLONG FolderWriteTime(const std::wstring& strFolder)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(strFolder.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

} // namespace

// The times of the package's folders are set once everything is written:
// a folder that a link swapped in after its last item now leads to keeps
// its own, while the folders still in place get theirs.
TEST_F(UnpackPackageTest, AFolderSwappedForALinkAfterItsLastItemKeepsTheTimesOfWhereItLeads)
{
    constexpr ULONGLONG kPackageTime = 0x01D0000012345670ULL;
    constexpr ULONGLONG kOutsideTime = 0x01C0000076543210ULL;
    ScratchFolder source{L"timessrc"};
    WriteBytes(source / L"sub\\a.txt", "package a");
    ASSERT_TRUE(CreateDirectoryW((source / L"sub\\deep").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((source / L"empty").c_str(), nullptr));
    for (const wchar_t* szFolder : {L"sub\\deep", L"empty"})
        ASSERT_TRUE(SetFolderWriteTime(source / szFolder, kPackageTime));
    SetupImage image = m_image;
    image.strPayload = MakeArchive(source.Path(), m_work / L"times.7z");
    ASSERT_FALSE(image.strPayload.empty());
    const std::wstring strSetup = WriteSetup(image.Build(), L"times");

    const std::wstring strFolder = m_work / L"dest";
    const std::wstring strOutside = m_work / L"outside";
    WriteBytes(strOutside + L"\\deep\\notes.txt", "the user's");
    ASSERT_TRUE(SetFolderWriteTime(strOutside + L"\\deep", kOutsideTime));
    LogRecorder log;
    HRESULT hr = S_OK;
    {
        SwappingWrites writes(strFolder, strOutside);
        CreateDirectoryW(strFolder.c_str(), nullptr);
        hr = UnpackPackage(strSetup.c_str(), m_reports.Callback(), strFolder.c_str(), true, false, &writes);
        ASSERT_TRUE(writes.bSwapped);
    }
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(kOutsideTime, FolderWriteTime(strOutside + L"\\deep"));
    EXPECT_EQ(kPackageTime, FolderWriteTime(strFolder + L"\\empty"));
    EXPECT_TRUE(LogRecorder::Contains("outside the folder it extracts to: its times are left as they are."));
}
