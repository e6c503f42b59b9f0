#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "foundation/TextConv.h"
#include "package/ArchiveEngine.h"
#include "package/C7ZDriver.h"
#include "package/C7ZOperator.h"
#include "PackageTestSupport.h"

using namespace packagetest;

namespace {

const int kEventFatal = static_cast<int>(ArchiveEngineEvent::FatalError);
const int kEventBreak = static_cast<int>(ArchiveEngineEvent::Break);
const int kEventEmptyPassword = static_cast<int>(ArchiveEngineEvent::EmptyPassword);
const int kEventDataError = static_cast<int>(ArchiveEngineEvent::DataError);
const int kEventArchivesWithErrors = static_cast<int>(ArchiveEngineEvent::ArchivesWithErrors);
const int kEventUnavailable = static_cast<int>(ArchiveEngineEvent::ArchiveUnavailable);

// The engine's direct reports.
struct EngineReports {
    std::vector<int> events;
    std::vector<unsigned int> progress;
};

int RecordEvent(void* pContext, int nCode)
{
    static_cast<EngineReports*>(pContext)->events.push_back(nCode);
    return S_OK;
}

int RecordProgress(void* pContext, unsigned int nLow, unsigned int)
{
    static_cast<EngineReports*>(pContext)->progress.push_back(nLow);
    return S_OK;
}

int RunEngine(std::vector<std::string> args, EngineReports& reports)
{
    args.insert(args.begin(), "engine.exe");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    return alonemain(static_cast<int>(argv.size()), argv.data(), &reports, RecordEvent, RecordProgress);
}

// Flips bytes in the middle of the packed streams, leaving the signature
// header and the file list at the end intact.
std::string DamagePackedData(std::string strArchive)
{
    uint64_t nPacked = 0;
    std::memcpy(&nPacked, &strArchive[12], 8);
    for (uint64_t i = 32 + nPacked / 4; i < 32 + nPacked * 3 / 4; i += 97)
        strArchive[static_cast<size_t>(i)] ^= 0x5A;
    return strArchive;
}

// The names and attributes of a folder's entries ("." and ".." left out);
// the folder is given with its closing separator.
std::vector<std::pair<std::wstring, DWORD>> Entries(const std::wstring& strFolder)
{
    std::vector<std::pair<std::wstring, DWORD>> entries;
    WIN32_FIND_DATAW data;
    HANDLE hFind = FindFirstFileW((strFolder + L"*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return entries;
    do {
        if (std::wcscmp(data.cFileName, L".") != 0 && std::wcscmp(data.cFileName, L"..") != 0)
            entries.emplace_back(data.cFileName, data.dwFileAttributes);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    return entries;
}

class ArchiveEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_files = WriteSampleTree(m_source.Path(), 400000);
        m_strArchive = MakeArchive(m_source.Path(), m_work / L"sample.7z");
        ASSERT_GT(m_strArchive.size(), 1000u);
        ASSERT_EQ(0, m_strArchive.compare(0, 2, "7z"));
    }

    std::string Out() const { return Narrow(m_work / L"out"); }

    ScratchFolder m_source{L"src"};
    ScratchFolder m_work{L"work"};
    std::map<std::wstring, std::string> m_files;
    std::string m_strArchive;
};

} // namespace

TEST_F(ArchiveEngine, ExtractsFromMemoryAndReportsRisingProgress)
{
    Reports reports;
    C7ZOperator op;
    op.SetCallback(reports.Callback());
    std::string strError;
    const size_t nTempBefore = TempArchives().size();
    ASSERT_TRUE(op.ExtractFromBuffer(m_strArchive.data(), static_cast<int>(m_strArchive.size()), Out().c_str(),
                                     nullptr, strError, true));
    EXPECT_EQ(m_files, Tree(m_work / L"out"));
    EXPECT_TRUE(strError.empty());

    const std::vector<unsigned int> progress = reports.Values(EngineProgress);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(100u, progress.back());
    EXPECT_TRUE(reports.Values(EngineEvent).empty());
    EXPECT_EQ(nTempBefore, TempArchives().size());
    // The engine's switch of the narrow file functions is undone.
    EXPECT_TRUE(AreFileApisANSI());
}

TEST_F(ArchiveEngine, KeepsTheTemporaryArchiveWhenAsked)
{
    C7ZOperator op;
    std::string strError;
    const std::vector<std::wstring> before = TempArchives();
    ASSERT_TRUE(op.ExtractFromBuffer(m_strArchive.data(), static_cast<int>(m_strArchive.size()), Out().c_str(),
                                     nullptr, strError, false));
    std::vector<std::wstring> after = TempArchives();
    ASSERT_EQ(before.size() + 1, after.size());
    for (const std::wstring& strOld : before)
        after.erase(std::remove(after.begin(), after.end(), strOld), after.end());
    ASSERT_EQ(1u, after.size());
    EXPECT_EQ(m_strArchive, ReadAll(after[0]));
    ScratchFolder::RemoveTree(after[0].substr(0, after[0].size() - std::wstring(L"\\_7z\\7ZFile.7z").size()));
}

TEST_F(ArchiveEngine, ExtractsFromAFileAndRefusesAMissingOne)
{
    Reports reports;
    C7ZOperator op;
    op.SetCallback(reports.Callback());
    std::string strError;
    ASSERT_TRUE(op.ExtractFromFile(Narrow(m_work / L"sample.7z").c_str(), Out().c_str(), nullptr, strError));
    EXPECT_EQ(m_files, Tree(m_work / L"out"));

    const std::string strMissing = Narrow(m_work / L"missing.7z");
    EXPECT_FALSE(op.ExtractFromFile(strMissing.c_str(), Out().c_str(), nullptr, strError));
    EXPECT_EQ("File path not exists : " + strMissing, strError);
    EXPECT_EQ(1u, reports.Count(EngineEvent, kEventUnavailable));
}

TEST_F(ArchiveEngine, ReplacesExistingFilesWithoutAsking)
{
    C7ZOperator op;
    std::string strError;
    ASSERT_TRUE(op.ExtractFromFile(Narrow(m_work / L"sample.7z").c_str(), Out().c_str(), nullptr, strError));
    WriteBytes(m_work / L"out\\readme.txt", "changed");
    WriteBytes(m_work / L"out\\res\\lang\\en.ini", "changed too");
    SetFileAttributesW((m_work / L"out\\bin\\addon.dll").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(op.ExtractFromFile(Narrow(m_work / L"sample.7z").c_str(), Out().c_str(), nullptr, strError));
    EXPECT_EQ(m_files, Tree(m_work / L"out"));
}

TEST_F(ArchiveEngine, MovesAnImageInUseAsideAndWritesTheNewFile)
{
    C7ZOperator op;
    std::string strError;
    const std::string strArchive = Narrow(m_work / L"sample.7z");
    ASSERT_TRUE(op.ExtractFromFile(strArchive.c_str(), Out().c_str(), nullptr, strError));

    // A loaded module: it cannot be deleted, but it can be renamed.
    wchar_t szSelf[MAX_PATH];
    GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
    const std::wstring strBusy = m_work / L"out\\bin\\addon.dll";
    ASSERT_TRUE(CopyFileW(szSelf, strBusy.c_str(), FALSE));
    const std::string strOldImage = ReadAll(strBusy);
    HMODULE hModule = LoadLibraryExW(strBusy.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(nullptr, hModule);
    const bool bOk = op.ExtractFromFile(strArchive.c_str(), Out().c_str(), nullptr, strError);
    FreeLibrary(hModule);
    ASSERT_TRUE(bOk) << strError;
    EXPECT_EQ(m_files, Tree(m_work / L"out"));

    // The old image went to %TEMP%\{GUID}\addon.dll, the GUID being this
    // process's own.
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    WIN32_FIND_DATAW data;
    bool bFound = false;
    HANDLE hFind = FindFirstFileW((std::wstring(szTemp) + L"{*}").c_str(), &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring strMoved = std::wstring(szTemp) + data.cFileName + L"\\addon.dll";
            if (std::wcslen(data.cFileName) == 38 && ReadAll(strMoved) == strOldImage) {
                bFound = true;
                DeleteFileW(strMoved.c_str());
            }
        } while (FindNextFileW(hFind, &data));
        FindClose(hFind);
    }
    EXPECT_TRUE(bFound);
}

TEST_F(ArchiveEngine, AFileThatCanBeNeitherDeletedNorMovedFailsTheRun)
{
    Reports reports;
    C7ZOperator op;
    op.SetCallback(reports.Callback());
    std::string strError;
    const std::string strArchive = Narrow(m_work / L"sample.7z");
    ASSERT_TRUE(op.ExtractFromFile(strArchive.c_str(), Out().c_str(), nullptr, strError));
    const std::wstring strLocked = m_work / L"out\\readme.txt";
    WriteBytes(strLocked, "held open");
    // Open without delete sharing: neither a deletion nor a move gets through.
    HANDLE hLocked = CreateFileW(strLocked.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hLocked);
    const bool bOk = op.ExtractFromFile(strArchive.c_str(), Out().c_str(), nullptr, strError);
    CloseHandle(hLocked);
    EXPECT_FALSE(bOk);
    EXPECT_EQ("Read 7z file error", strError);
    EXPECT_EQ("held open", ReadAll(strLocked));
    // The other items were written all the same.
    EXPECT_EQ(m_files[L"res\\lang\\en.ini"], ReadAll(m_work / L"out\\res\\lang\\en.ini"));
}

TEST_F(ArchiveEngine, DamagedItemsFailTheExtraction)
{
    Reports reports;
    C7ZOperator op;
    op.SetCallback(reports.Callback());
    const std::string strDamaged = DamagePackedData(m_strArchive);
    std::string strError;
    const size_t nTempBefore = TempArchives().size();
    EXPECT_FALSE(op.ExtractFromBuffer(strDamaged.data(), static_cast<int>(strDamaged.size()), Out().c_str(), nullptr,
                                      strError, false));
    EXPECT_EQ("Read 7z file error", strError);
    EXPECT_GE(reports.Count(EngineEvent, kEventDataError), 1u);
    EXPECT_EQ(1u, reports.Count(EngineEvent, kEventArchivesWithErrors));
    EXPECT_EQ(1u, reports.Count(EngineEvent, kEventUnavailable));
    // Even with the keep flag, a failed run leaves no temporary archive.
    EXPECT_EQ(nTempBefore, TempArchives().size());
    EXPECT_TRUE(AreFileApisANSI());
}

TEST_F(ArchiveEngine, EngineExitCodesAndEvents)
{
    const std::string strArchive = Narrow(m_work / L"sample.7z");
    WriteBytes(m_work / L"damaged.7z", DamagePackedData(m_strArchive));
    WriteBytes(m_work / L"garbage.7z", NoiseBytes(5000, 9));
    const struct {
        std::vector<std::string> args;
        int nExitCode;
        std::vector<int> events;
    } kCases[] = {
        {{}, 0, {}},                                              // help text
        {{"x", strArchive, "-o" + Out()}, 0, {}},
        {{"x", strArchive, "-o" + Out(), "-qqq"}, 7, {kEventBreak}},  // unknown switch
        {{"x", Narrow(m_work / L"garbage.7z"), "-o" + Out()}, 2, {}},
        {{"x", Narrow(m_work / L"damaged.7z"), "-o" + Out()}, 2, {kEventDataError, kEventArchivesWithErrors}},
    };
    for (const auto& c : kCases) {
        EngineReports reports;
        EXPECT_EQ(c.nExitCode, RunEngine(c.args, reports)) << c.args.size();
        std::vector<int> events = reports.events;
        events.erase(std::unique(events.begin(), events.end()), events.end());
        EXPECT_EQ(c.events, events) << c.args.size();
        EXPECT_TRUE(AreFileApisANSI());
    }
}

TEST_F(ArchiveEngine, EncryptedArchiveGetsAnEmptyPasswordInsteadOfAPrompt)
{
    const std::string strEncrypted = MakeArchive(m_source.Path(), m_work / L"secret.7z", "s3cret");
    ASSERT_FALSE(strEncrypted.empty());
    EngineReports reports;
    EXPECT_EQ(2, RunEngine({"x", Narrow(m_work / L"secret.7z"), "-o" + Out()}, reports));
    EXPECT_NE(reports.events.end(), std::find(reports.events.begin(), reports.events.end(), kEventEmptyPassword));

    // With the password the same archive extracts.
    C7ZOperator op;
    std::string strError;
    ASSERT_TRUE(op.ExtractFromBuffer(strEncrypted.data(), static_cast<int>(strEncrypted.size()),
                                     Narrow(m_work / L"plain").c_str(), "s3cret", strError, true));
    EXPECT_EQ(m_files, Tree(m_work / L"plain"));
}

TEST_F(ArchiveEngine, AHostThatChoseOemFileApisKeepsThem)
{
    SetFileApisToOEM();
    EngineReports reports;
    RunEngine({"x", Narrow(m_work / L"sample.7z"), "-o" + Out()}, reports);
    EXPECT_FALSE(AreFileApisANSI());
    SetFileApisToANSI();
}

// A temporary folder the archive cannot be written in fails the write: one
// on no drive, one too long, and one whose narrow name, which the engine is
// given, would be a look-alike that leads to another folder.
TEST_F(ArchiveEngine, ATemporaryFolderTheArchiveCannotBeWrittenInFailsTheWrite)
{
    const std::wstring strName = L"t\u0101mp";
    const std::wstring strLookAlike = AnsiToWide(WideToAnsi(strName));
    ASSERT_NE(strName, strLookAlike) << "the ANSI code page holds the character";
    const std::wstring strTemp = m_work / strName + L"\\";
    ASSERT_TRUE(CreateDirectoryW(strTemp.c_str(), nullptr));
    const struct {
        const char* szName;
        std::wstring strTemp;
    } kCases[] = {
        {"a drive that does not exist", L"Q:\\no\\such\\drive\\"},
        {"a path too long", L"C:\\" + std::wstring(MAX_PATH, L'a') + L"\\"},
        {"a name outside the ANSI code page", strTemp},
    };
    wchar_t szOld[MAX_PATH] = {};
    const DWORD dwOld = GetEnvironmentVariableW(L"TMP", szOld, MAX_PATH);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        SetEnvironmentVariableW(L"TMP", c.strTemp.c_str());
        Reports reports;
        C7ZOperator op;
        op.SetCallback(reports.Callback());
        std::string strError;
        const bool bOk = op.ExtractFromBuffer(m_strArchive.data(), static_cast<int>(m_strArchive.size()),
                                              Out().c_str(), nullptr, strError, false);
        SetEnvironmentVariableW(L"TMP", dwOld ? szOld : nullptr);
        EXPECT_FALSE(bOk);
        EXPECT_EQ("Write 7z file error", strError);
        EXPECT_EQ(1u, reports.Count(EngineEvent, kEventUnavailable));
        EXPECT_TRUE(reports.Values(EngineProgress).empty()) << "the engine ran";
        EXPECT_FALSE(Exists(m_work / L"out"));
    }
    EXPECT_TRUE(Entries(strTemp).empty());
    EXPECT_FALSE(Exists(m_work / strLookAlike)) << Narrow(strLookAlike);
}

TEST(ArchiveDriver, AWriteThatFailsAfterTheTickFolderWasMadeLeavesItEmpty)
{
    // A temporary folder whose <tick>/ still fits MAX_PATH but whose
    // archive, <tick>/_7z/7ZFile.7z (13 characters more), does not: the
    // write fails once <tick>/ has been made.  The tick is written in hex.
    ScratchFolder work{L"failedwrite"};
    wchar_t szTick[16];
    const size_t nTickDigits = static_cast<size_t>(swprintf(szTick, 16, L"%lx", GetTickCount()));
    const size_t nTempLength = MAX_PATH - 13 - 1 - nTickDigits;  // with its closing '\'
    const std::wstring strTemp =
        work.Path() + L"\\" + std::wstring(nTempLength - work.Path().size() - 2, L't') + L"\\";
    ASSERT_EQ(nTempLength, strTemp.size());
    ASSERT_TRUE(CreateDirectoryW(strTemp.c_str(), nullptr));
    // A user's file in the temporary folder, which the clean-up must leave.
    ASSERT_TRUE(WriteBytes(strTemp + L"user.txt", "the user's"));

    wchar_t szOld[MAX_PATH] = {};
    const DWORD dwOld = GetEnvironmentVariableW(L"TMP", szOld, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", strTemp.c_str());
    Reports reports;
    C7ZOperator op;
    op.SetCallback(reports.Callback());
    std::string strError;
    const std::string strData = "7z whatever";
    const bool bOk = op.ExtractFromBuffer(strData.data(), static_cast<int>(strData.size()),
                                          Narrow(work / L"out").c_str(), nullptr, strError, true);
    SetEnvironmentVariableW(L"TMP", dwOld ? szOld : nullptr);
    EXPECT_FALSE(bOk);
    EXPECT_EQ("Write 7z file error", strError);
    EXPECT_EQ(1u, reports.Count(EngineEvent, kEventUnavailable));

    // What is left in the temporary folder: the user's file and the one
    // <tick>/ folder, empty.
    EXPECT_EQ("the user's", ReadAll(strTemp + L"user.txt"));
    std::vector<std::pair<std::wstring, DWORD>> left = Entries(strTemp);
    left.erase(std::remove_if(left.begin(), left.end(), [](const auto& e) { return e.first == L"user.txt"; }),
               left.end());
    ASSERT_EQ(1u, left.size());
    const std::wstring strTick = strTemp + left[0].first;
    EXPECT_TRUE(left[0].second & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(nTickDigits, left[0].first.size()) << strTick;
    const std::vector<std::pair<std::wstring, DWORD>> inside = Entries(strTick + L"\\");
    EXPECT_TRUE(inside.empty()) << inside.front().first;
    EXPECT_FALSE(Exists(work / L"out"));
}

TEST(ArchiveDriver, AWriteThatFailsOnceTheArchiveFolderWasMadeRemovesThatFolder)
{
    // A payload whose second page cannot be read: the archive file is
    // created in <tick>/_7z/, and the write from that payload then fails
    // (the system refuses a buffer it cannot read; nothing faults).
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t nPage = system.dwPageSize;
    char* pPayload = static_cast<char*>(VirtualAlloc(nullptr, 2 * nPage, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(nullptr, pPayload);
    ASSERT_NE(nullptr, VirtualAlloc(pPayload, nPage, MEM_COMMIT, PAGE_READWRITE));
    std::memcpy(pPayload, "7z", 2);

    ScratchFolder work{L"failedwrite"};
    const std::wstring strTemp = work.Path() + L"\\temp\\";
    ASSERT_TRUE(CreateDirectoryW(strTemp.c_str(), nullptr));
    // A user's file in the temporary folder, which the clean-up must leave.
    ASSERT_TRUE(WriteBytes(strTemp + L"user.txt", "the user's"));

    // Before the first write step the front end looks for the archive, so
    // that the test knows the write began inside _7z/.
    std::wstring strArchiveFolder;
    bool bArchiveMade = false;
    Reports reports;
    C7ZOperator op;
    op.SetCallback([&](int nKind, unsigned int nValue, long) {
        reports.events.emplace_back(nKind, nValue);
        if (nKind == PayloadCopy && strArchiveFolder.empty()) {
            for (const auto& entry : Entries(strTemp)) {
                if (entry.second & FILE_ATTRIBUTE_DIRECTORY)
                    strArchiveFolder = strTemp + entry.first + L"\\_7z";
            }
            bArchiveMade = Exists(strArchiveFolder + L"\\7ZFile.7z");
        }
        return 1;
    });

    wchar_t szOld[MAX_PATH] = {};
    const DWORD dwOld = GetEnvironmentVariableW(L"TMP", szOld, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", strTemp.c_str());
    std::string strError;
    const bool bOk = op.ExtractFromBuffer(pPayload, static_cast<int>(2 * nPage), Narrow(work / L"out").c_str(),
                                          nullptr, strError, true);
    SetEnvironmentVariableW(L"TMP", dwOld ? szOld : nullptr);
    VirtualFree(pPayload, 0, MEM_RELEASE);

    ASSERT_TRUE(bArchiveMade) << "the write never began in <tick>\\_7z\\";
    EXPECT_FALSE(bOk);
    EXPECT_EQ("Write 7z file error", strError);
    EXPECT_FALSE(op.WasStopped());
    EXPECT_EQ(1u, reports.Count(EngineEvent, kEventUnavailable));
    EXPECT_TRUE(reports.Values(EngineProgress).empty()) << "the engine ran";

    EXPECT_FALSE(Exists(strArchiveFolder)) << Narrow(strArchiveFolder);
    EXPECT_EQ("the user's", ReadAll(strTemp + L"user.txt"));
    // Of the setup's own, at most an empty <tick>/ is left.
    for (const auto& entry : Entries(strTemp)) {
        if (entry.first != L"user.txt") {
            EXPECT_TRUE(Entries(strTemp + entry.first + L"\\").empty()) << Narrow(entry.first);
        }
    }
    EXPECT_FALSE(Exists(work / L"out"));
}

TEST(ArchiveDriver, ProgressHandedOnNeverFallsNorPassesAHundred)
{
    Reports reports;
    C7ZOperator op;
    op.SetCallback(reports.Callback());
    for (int nValue : {5, 40, 30, 250, 99, -3})
        op.OnProgress(nValue, 0);
    EXPECT_EQ((std::vector<unsigned int>{5, 40, 100}), reports.Values(EngineProgress));
}

TEST(ArchiveDriver, TemporaryFoldersAreUniqueWithinOneTick)
{
    char szFirst[MAX_PATH], szSecond[MAX_PATH];
    ASSERT_TRUE(C7ZDriver::MakeTempFolder(szFirst));
    ASSERT_TRUE(C7ZDriver::MakeTempFolder(szSecond));
    EXPECT_STRNE(szFirst, szSecond);
    EXPECT_TRUE(C7ZDriver::IsFolder(szFirst));
    EXPECT_EQ(nullptr, std::strchr(szFirst, '\\'));
    EXPECT_EQ('/', szFirst[std::strlen(szFirst) - 1]);
    EXPECT_TRUE(C7ZDriver::DeleteTree(szFirst, 0));
    EXPECT_TRUE(C7ZDriver::DeleteTree(szSecond, 0));
    EXPECT_FALSE(C7ZDriver::IsFolder(szFirst));
}

TEST(ArchiveDriver, FolderHelpers)
{
    ScratchFolder folder;
    std::string strBase = Narrow(folder.Path());
    C7ZDriver::ToForwardSlashes(&strBase[0]);
    EXPECT_EQ(std::string::npos, strBase.find('\\'));

    // The part after the last separator is a file name and is not created.
    EXPECT_TRUE(C7ZDriver::MakeFolderChain((strBase + "/a/b/c.txt").c_str()));
    EXPECT_TRUE(C7ZDriver::IsFolder((strBase + "/a/b").c_str()));
    EXPECT_TRUE(C7ZDriver::IsFolder((strBase + "/a/b/").c_str()));
    EXPECT_FALSE(C7ZDriver::IsFolder((strBase + "/a/b/c.txt").c_str()));
    EXPECT_TRUE(C7ZDriver::IsFolder("C:"));
    EXPECT_FALSE(C7ZDriver::IsFolder("C"));
    EXPECT_FALSE(C7ZDriver::IsFolder("ab"));
    EXPECT_FALSE(C7ZDriver::IsFolder(nullptr));
    EXPECT_FALSE(C7ZDriver::MakeFolderChain(std::string(300, 'a').c_str()));

    // Mode 1 deletes files only, mode 0 everything; read-only files too.
    ASSERT_TRUE(C7ZDriver::WriteBufferToFile((strBase + "/a/b/f.bin").c_str(), "xyz", 3));
    ASSERT_TRUE(C7ZDriver::WriteBufferToFile((strBase + "/a/top.bin").c_str(), "", 0));
    SetFileAttributesA((strBase + "/a/top.bin").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(C7ZDriver::DeleteTree((strBase + "/a/").c_str(), 1));
    EXPECT_TRUE(C7ZDriver::IsFolder((strBase + "/a/b").c_str()));
    EXPECT_FALSE(Exists(folder / L"a\\b\\f.bin"));
    EXPECT_FALSE(Exists(folder / L"a\\top.bin"));
    EXPECT_TRUE(C7ZDriver::DeleteTree((strBase + "/a/").c_str(), 0));
    EXPECT_FALSE(C7ZDriver::IsFolder((strBase + "/a").c_str()));
    EXPECT_FALSE(C7ZDriver::DeleteTree((strBase + "/a/").c_str(), 0));
}

namespace {

// Enough data behind a slow codec that the engine reports progress (every
// 200 ms at most) while files are still to come: <work>\many.7z.
std::string MakeSlowArchive(const ScratchFolder& source, const ScratchFolder& work,
                            std::map<std::wstring, std::string>& files)
{
    for (int i = 0; i < 24; ++i) {
        const std::wstring name = L"data\\part" + std::to_wstring(i) + L".bin";
        files[name] = NoiseBytes(256 * 1024, 100 + i);
        WriteBytes(source.Path() + L"\\" + name, files[name]);
    }
    EngineReports made;
    if (RunEngine({"a", Narrow(work / L"many.7z"), Narrow(source.Path()) + "\\*", "-m0=PPMd"}, made) != 0)
        return std::string();
    return ReadAll(work / L"many.7z");
}

using ReportList = std::vector<std::pair<int, unsigned int>>;

// Records the operator's reports and answers its first progress report
// with a stop.
void StopAtFirstProgress(C7ZOperator& op, ReportList& reports)
{
    op.SetCallback([&reports](int nKind, unsigned int nValue, long) {
        reports.emplace_back(nKind, nValue);
        return nKind == EngineProgress ? UnpackAbort : 1;
    });
}

long CountEvents(const ReportList& reports, int nEvent)
{
    const auto event = std::make_pair(static_cast<int>(EngineEvent), static_cast<unsigned int>(nEvent));
    return static_cast<long>(std::count(reports.begin(), reports.end(), event));
}

} // namespace

TEST(ArchiveEngineStop, AnAbortAnswerStopsTheRunWithoutAHalfWrittenFile)
{
    ScratchFolder source{L"stopsrc"};
    ScratchFolder work{L"stopwork"};
    std::map<std::wstring, std::string> files;
    const std::string archive = MakeSlowArchive(source, work, files);
    ASSERT_GT(archive.size(), 1000u);

    ReportList reports;
    C7ZOperator op;
    StopAtFirstProgress(op, reports);
    std::string strError;
    const std::string out = Narrow(work / L"out");
    EXPECT_FALSE(op.ExtractFromBuffer(archive.data(), static_cast<int>(archive.size()), out.c_str(), nullptr,
                                      strError, true));

    // The first progress report stopped the run: a break, and no second
    // progress report.
    const auto progress = std::count_if(reports.begin(), reports.end(),
                                        [](const std::pair<int, unsigned int>& r) { return r.first == EngineProgress; });
    EXPECT_EQ(1, progress);
    EXPECT_EQ(1, CountEvents(reports, kEventBreak));
    // What was written is whole; the file being written when the stop came
    // is gone.
    const std::map<std::wstring, std::string> written = Tree(work / L"out");
    EXPECT_LT(written.size(), files.size());
    for (const auto& file : written) {
        ASSERT_TRUE(files.count(file.first)) << Narrow(file.first);
        EXPECT_TRUE(files[file.first] == file.second) << Narrow(file.first) << " is cut short";
    }
}

TEST(ArchiveEngineStop, AStopIsReportedAsAStopNotAsAnUnavailableArchive)
{
    ScratchFolder source{L"stopsrc"};
    ScratchFolder work{L"stopwork"};
    std::map<std::wstring, std::string> files;
    const std::string archive = MakeSlowArchive(source, work, files);
    ASSERT_GT(archive.size(), 1000u);
    const std::vector<std::wstring> tempBefore = TempArchives();

    for (const bool bFromFile : {false, true}) {
        SCOPED_TRACE(bFromFile ? "from a file" : "from memory");
        LogRecorder log;
        ReportList reports;
        C7ZOperator op;
        StopAtFirstProgress(op, reports);
        std::string strError;
        const std::string out = Narrow(work / (bFromFile ? L"out_file" : L"out_memory"));
        const bool bOk = bFromFile ? op.ExtractFromFile(Narrow(work / L"many.7z").c_str(), out.c_str(), nullptr, strError)
                                   : op.ExtractFromBuffer(archive.data(), static_cast<int>(archive.size()), out.c_str(),
                                                          nullptr, strError, true);
        EXPECT_FALSE(bOk);
        EXPECT_TRUE(op.WasStopped());
        // The engine's own break, and no "archive unavailable" after it.
        EXPECT_EQ(1, CountEvents(reports, kEventBreak));
        EXPECT_EQ(0, CountEvents(reports, kEventUnavailable));
        EXPECT_EQ(std::string(C7ZDriver::kStoppedError), strError);
        EXPECT_TRUE(LogRecorder::Contains("Archive engine stopped by the host (exit code 255)."));
        EXPECT_FALSE(LogRecorder::Contains("Archive engine exit code"));
        EXPECT_EQ(tempBefore, TempArchives());
    }
}

TEST(ArchiveEngineStop, AStopWhileTheTemporaryArchiveIsWrittenComesBeforeTheEngine)
{
    // Three write steps and a bit: the stop comes at the third.
    const std::string data = "7z" + NoiseBytes(3 * C7ZDriver::kArchiveWriteStep + 1000, 3);
    ScratchFolder work{L"copystop"};
    const std::vector<std::wstring> tempBefore = TempArchives();
    LogRecorder log;
    std::vector<std::pair<int, unsigned int>> reports;
    C7ZOperator op;
    op.SetCallback([&reports](int nKind, unsigned int nValue, long) {
        reports.emplace_back(nKind, nValue);
        return nKind == PayloadCopy && reports.size() == 3 ? UnpackAbort : 1;
    });
    std::string strError;
    EXPECT_FALSE(op.ExtractFromBuffer(data.data(), static_cast<int>(data.size()), Narrow(work / L"out").c_str(),
                                      nullptr, strError, true));
    EXPECT_TRUE(op.WasStopped());
    // Three copy steps, rising, and nothing of the engine: no progress, no
    // break, no "archive unavailable".
    ASSERT_EQ(3u, reports.size());
    for (size_t i = 0; i < reports.size(); ++i)
        EXPECT_EQ(static_cast<int>(PayloadCopy), reports[i].first) << i;
    EXPECT_EQ(0u, reports[0].second);
    EXPECT_LT(reports[1].second, reports[2].second);
    EXPECT_LT(reports[2].second, 100u);
    EXPECT_EQ(std::string(C7ZDriver::kStoppedError), strError);
    EXPECT_TRUE(LogRecorder::Contains("Write of the temporary archive stopped by the host."));
    EXPECT_FALSE(LogRecorder::Contains("begin run Unzip!"));
    EXPECT_EQ(tempBefore, TempArchives());
    EXPECT_TRUE(Tree(work / L"out").empty());
}
