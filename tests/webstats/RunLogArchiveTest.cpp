#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "support/UnixLinks.h"
#include "webstats/StatsReportParts.h"

namespace {

std::vector<std::string> g_vecLines;
int CollectLine(const char* szText)
{
    g_vecLines.emplace_back(szText);
    return 0;
}

bool Logged(const std::string& strPart)
{
    for (const std::string& strLine : g_vecLines)
        if (strLine.find(strPart) != std::string::npos)
            return true;
    return false;
}

bool Exists(const std::wstring& strPath)
{
    return GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteText(const std::wstring& strPath, const std::string& strText)
{
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwWritten = 0;
    WriteFile(hFile, strText.data(), static_cast<DWORD>(strText.size()), &dwWritten, nullptr);
    CloseHandle(hFile);
}

std::string ReadText(const std::wstring& strPath)
{
    std::string strBytes;
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return "<none>";
    char buffer[4096];
    DWORD dwRead = 0;
    while (ReadFile(hFile, buffer, sizeof(buffer), &dwRead, nullptr) && dwRead > 0)
        strBytes.append(buffer, dwRead);
    CloseHandle(hFile);
    return strBytes;
}

// Names stored in a zip, in the order of its local headers.
std::vector<std::string> EntryNames(const std::string& strZip)
{
    std::vector<std::string> vecNames;
    size_t nPos = 0;
    while (nPos + 30 <= strZip.size() && strZip.compare(nPos, 4, "PK\x03\x04") == 0) {
        auto u16 = [&](size_t n) { return static_cast<unsigned char>(strZip[n]) | static_cast<unsigned char>(strZip[n + 1]) << 8; };
        auto u32 = [&](size_t n) { return static_cast<uint32_t>(u16(n)) | static_cast<uint32_t>(u16(n + 2)) << 16; };
        const size_t nName = u16(nPos + 26), nExtra = u16(nPos + 28);
        vecNames.push_back(strZip.substr(nPos + 30, nName));
        nPos += 30 + nName + nExtra + u32(nPos + 18);
    }
    return vecNames;
}

// <temp>\runlogs-<pid>\Log\install.log and a folder outside that links
// planted below it point at.
class RunLogArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t szTemp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, szTemp);
        m_strRoot = std::wstring(szTemp) + L"runlogs-" + std::to_wstring(GetCurrentProcessId());
        m_strLogFolder = m_strRoot + L"\\Log";
        m_strTarget = m_strRoot + L"\\target";
        for (const std::wstring& strFolder : {m_strRoot, m_strLogFolder, m_strTarget})
            CreateDirectoryW(strFolder.c_str(), nullptr);
        WriteText(m_strLogFolder + L"\\install.log", "2024-01-01 00:00:00 : Install File FAILED\r\n");
        WriteText(m_strTarget + L"\\install.zip", "a file the user cannot delete");
        WriteText(m_strTarget + L"\\secret.txt", "a file the user cannot read");
        g_vecLines.clear();
        GetLogInstance()->SetCallback(CollectLine);
    }

    void TearDown() override
    {
        GetLogInstance()->SetCallback(nullptr);
        for (const std::wstring& strFile : {m_strLogFolder + L"\\install.log", m_strLogFolder + L"\\install.zip",
                                            m_strTarget + L"\\install.zip", m_strTarget + L"\\secret.txt"})
            DeleteFileW(strFile.c_str());
        for (const std::wstring& strFolder : {m_strLogFolder, m_strTarget, m_strRoot})
            RemoveDirectoryW(strFolder.c_str());
    }

    std::string LogPath() const { return WideToAnsi(m_strLogFolder + L"\\install.log"); }
    std::wstring ZipPath() const { return m_strLogFolder + L"\\install.zip"; }

    void ExpectTargetUntouched()
    {
        EXPECT_EQ(ReadText(m_strTarget + L"\\install.zip"), "a file the user cannot delete");
        EXPECT_EQ(ReadText(m_strTarget + L"\\secret.txt"), "a file the user cannot read");
    }

    std::wstring m_strRoot;
    std::wstring m_strLogFolder;
    std::wstring m_strTarget;
};

} // namespace

TEST_F(RunLogArchiveTest, HeldUnchangeableForTheUploadThenDeleted)
{
    WriteText(ZipPath(), "an archive an earlier run kept");
    RunLogArchive archive;
    ASSERT_TRUE(archive.Make(LogPath()));
    EXPECT_EQ(archive.Path(), WideToAnsi(ZipPath()));
    const std::string strZip = ReadText(ZipPath());
    EXPECT_EQ(EntryNames(strZip), std::vector<std::string>{"install.log"});

    // The upload opens it by its path as the C runtime does; nobody can
    // change, replace or delete it meanwhile, nor move its folder.
    FILE* pUpload = _wfopen(ZipPath().c_str(), L"rb");
    EXPECT_NE(pUpload, nullptr);
    if (pUpload)
        fclose(pUpload);
    EXPECT_EQ(CreateFileW(ZipPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileW(ZipPath().c_str()));
    EXPECT_FALSE(MoveFileW(ZipPath().c_str(), (m_strRoot + L"\\moved.zip").c_str()));
    EXPECT_FALSE(MoveFileW(m_strLogFolder.c_str(), (m_strRoot + L"\\Moved").c_str()));
    EXPECT_EQ(ReadText(ZipPath()), strZip);

    EXPECT_TRUE(archive.Delete());
    EXPECT_FALSE(Exists(ZipPath()));
    EXPECT_EQ(archive.Path(), "");
    EXPECT_EQ(ReadText(m_strLogFolder + L"\\install.log"), "2024-01-01 00:00:00 : Install File FAILED\r\n");
    EXPECT_FALSE(Logged("Log archive"));
}

TEST_F(RunLogArchiveTest, ALogFolderThatIsALinkGetsNoArchiveAndLosesNothing)
{
    DeleteFileW((m_strLogFolder + L"\\install.log").c_str());
    RemoveDirectoryW(m_strLogFolder.c_str());
    WriteText(m_strTarget + L"\\install.log", "the target's own log");
    unixlinks::ScopedUnixLink link(m_strLogFolder, m_strTarget);
    ASSERT_TRUE(link.Made());

    RunLogArchive archive;
    EXPECT_FALSE(archive.Make(LogPath()));
    EXPECT_EQ(archive.Path(), "");
    EXPECT_FALSE(archive.Delete());
    EXPECT_TRUE(Logged("Log archive skipped: the folder of ")) << (g_vecLines.empty() ? "" : g_vecLines.back());
    EXPECT_TRUE(Logged("is reached through a link"));
    ExpectTargetUntouched();
    EXPECT_EQ(ReadText(m_strTarget + L"\\install.log"), "the target's own log");
    DeleteFileW((m_strTarget + L"\\install.log").c_str());
}

TEST_F(RunLogArchiveTest, LinksInTheFolderAreNeitherReadNorDeleted)
{
    // The log is a link to a file its user cannot read, and an archive
    // name is taken by a link to a file the user cannot delete.
    DeleteFileW((m_strLogFolder + L"\\install.log").c_str());
    unixlinks::ScopedUnixLink log(m_strLogFolder + L"\\install.log", m_strTarget + L"\\secret.txt");
    unixlinks::ScopedUnixLink zip(ZipPath(), m_strTarget + L"\\install.zip");
    ASSERT_TRUE(log.Made() && zip.Made());

    RunLogArchive archive;
    EXPECT_FALSE(archive.Make(LogPath()));
    EXPECT_TRUE(Logged("Log archive skipped: cannot create "));
    archive.Delete();
    ExpectTargetUntouched();
}

TEST_F(RunLogArchiveTest, ALogLinkIsLeftOutAndSaidSo)
{
    DeleteFileW((m_strLogFolder + L"\\install.log").c_str());
    unixlinks::ScopedUnixLink log(m_strLogFolder + L"\\install.log", m_strTarget + L"\\secret.txt");
    ASSERT_TRUE(log.Made());

    RunLogArchive archive;
    ASSERT_TRUE(archive.Make(LogPath()));
    const std::string strZip = ReadText(ZipPath());
    EXPECT_TRUE(EntryNames(strZip).empty());
    EXPECT_EQ(strZip.find("a file the user cannot read"), std::string::npos);
    EXPECT_TRUE(Logged("Log archive: install.log left out (error "));
    EXPECT_TRUE(archive.Delete());
    ExpectTargetUntouched();
}

TEST_F(RunLogArchiveTest, ALogThatCannotBeReadIsLeftOutAndSaidSo)
{
    // Another program holds the log and lets nobody read it.
    HANDLE hHeld = CreateFileW((m_strLogFolder + L"\\install.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    RunLogArchive archive;
    EXPECT_TRUE(archive.Make(LogPath()));
    CloseHandle(hHeld);
    EXPECT_TRUE(Logged("Log archive: install.log left out (error 32)."));
    EXPECT_TRUE(EntryNames(ReadText(ZipPath())).empty());
    // Released without deleting (the debug keep), it stays for a look.
    archive.Release();
    EXPECT_TRUE(Exists(ZipPath()));
}
