#include <gtest/gtest.h>

#include <cstring>

#include "package/JZip.h"
#include "package/ZipWriter.h"
#include "PackageTestSupport.h"

using namespace packagetest;

namespace {

uint16_t U16(const std::string& s, size_t n) { return static_cast<uint16_t>(static_cast<unsigned char>(s[n]) | static_cast<unsigned char>(s[n + 1]) << 8); }
uint32_t U32(const std::string& s, size_t n) { return U16(s, n) | static_cast<uint32_t>(U16(s, n + 2)) << 16; }

// One central-directory record, as a reader sees it.
struct CentralEntry {
    std::string strName;
    uint16_t nFlags, nMethod, nTime, nDate;
    uint32_t nCrc, nCompressed, nSize, nAttributes, nLocalOffset;
};

std::vector<CentralEntry> ReadCentralDirectory(const std::string& strZip)
{
    std::vector<CentralEntry> entries;
    const size_t nEnd = strZip.size() - 22;
    if (strZip.size() < 22 || U32(strZip, nEnd) != 0x06054B50)
        return entries;
    size_t nPos = U32(strZip, nEnd + 16);
    for (uint16_t i = 0; i < U16(strZip, nEnd + 10); ++i) {
        CentralEntry e;
        EXPECT_EQ(0x02014B50u, U32(strZip, nPos));
        e.nFlags = U16(strZip, nPos + 8);
        e.nMethod = U16(strZip, nPos + 10);
        e.nTime = U16(strZip, nPos + 12);
        e.nDate = U16(strZip, nPos + 14);
        e.nCrc = U32(strZip, nPos + 16);
        e.nCompressed = U32(strZip, nPos + 20);
        e.nSize = U32(strZip, nPos + 24);
        const uint16_t nName = U16(strZip, nPos + 28), nExtra = U16(strZip, nPos + 30);
        e.nAttributes = U32(strZip, nPos + 38);
        e.nLocalOffset = U32(strZip, nPos + 42);
        e.strName = strZip.substr(nPos + 46, nName);
        entries.push_back(e);
        nPos += 46 + nName + nExtra;
    }
    return entries;
}

} // namespace

TEST(ZipWriter, NamesMethodsAndHeadersOfAFileArchive)
{
    ScratchFolder folder;
    WriteBytes(folder / L"install.log", std::string(20000, 'L'));
    WriteBytes(folder / L"report.ZIP", "PK already packed");
    WriteBytes(folder / L"data.tgz", "tar gz");
    const std::wstring strZip = folder / L"logs.zip";

    ZipHandle hZip = ZipCreateOnFile(strZip.c_str(), "");  // an empty password is no password
    ASSERT_NE(nullptr, hZip);
    EXPECT_TRUE(IsZipWriterHandle(hZip));
    EXPECT_EQ(ZipOk, ZipAddFileEntry(hZip, L"logs\\install.log", (folder / L"install.log").c_str()));
    EXPECT_EQ(ZipOk, ZipAddFileEntry(hZip, L"report.ZIP", (folder / L"report.ZIP").c_str()));
    EXPECT_EQ(ZipOk, ZipAddFileEntry(hZip, L"data.tgz", (folder / L"data.tgz").c_str()));
    EXPECT_EQ(ZipOk, ZipAddFolderEntry(hZip, L"empty"));
    EXPECT_EQ(ZipErrNoFile, ZipAddFileEntry(hZip, L"missing.log", (folder / L"missing.log").c_str()));
    EXPECT_EQ(ZipErrArgs, ZipAddMemoryEntry(hZip, L"", "x", 1));
    EXPECT_EQ(ZipOk, ZipClose(hZip));

    const std::string strData = ReadAll(strZip);
    const std::vector<CentralEntry> entries = ReadCentralDirectory(strData);
    ASSERT_EQ(4u, entries.size());
    const struct {
        const char* szName;
        uint16_t nMethod;
        uint32_t nSize;
    } kExpected[] = {{"logs/install.log", 8, 20000}, {"report.ZIP", 0, 17}, {"data.tgz", 0, 6}, {"empty/", 0, 0}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kExpected[i].szName);
        EXPECT_EQ(kExpected[i].szName, entries[i].strName);
        EXPECT_EQ(kExpected[i].nMethod, entries[i].nMethod);
        EXPECT_EQ(kExpected[i].nSize, entries[i].nSize);
        // A seekable sink without encryption: final sizes in the local
        // header, no data descriptor.
        EXPECT_EQ(0, entries[i].nFlags);
        EXPECT_EQ(0x04034B50u, U32(strData, entries[i].nLocalOffset));
        EXPECT_EQ(entries[i].nCrc, U32(strData, entries[i].nLocalOffset + 14));
        EXPECT_EQ(entries[i].nCompressed, U32(strData, entries[i].nLocalOffset + 18));
    }
    EXPECT_LT(entries[0].nCompressed, 1000u);
    EXPECT_EQ(0x41C00010u, entries[3].nAttributes);
    EXPECT_EQ(0x81800020u, entries[1].nAttributes & 0xFFFFFFF0u);
}

TEST(ZipWriter, DosTimeOfTheFilesLastWrite)
{
    ScratchFolder folder;
    const std::wstring strFile = folder / L"install.log";
    WriteBytes(strFile, "line\n");
    SYSTEMTIME st = {};
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 5;
    st.wHour = 10;
    st.wMinute = 20;
    st.wSecond = 31;
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    HANDLE hFile = CreateFileW(strFile.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(hFile, nullptr, nullptr, &ft);
    CloseHandle(hFile);

    ZipHandle hZip = ZipCreateOnFile((folder / L"t.zip").c_str(), nullptr);
    ASSERT_EQ(ZipOk, ZipAddFileEntry(hZip, L"install.log", strFile.c_str()));
    ZipClose(hZip);
    const std::vector<CentralEntry> entries = ReadCentralDirectory(ReadAll(folder / L"t.zip"));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ((10 << 11) | (20 << 5) | 15, entries[0].nTime);
    EXPECT_EQ(((2024 - 1980) << 9) | (3 << 5) | 5, entries[0].nDate);
}

TEST(ZipWriter, EmptyArchiveIsOnlyTheEndRecord)
{
    ScratchFolder folder;
    ZipHandle hZip = ZipCreateOnFile((folder / L"empty.zip").c_str(), nullptr);
    ASSERT_NE(nullptr, hZip);
    EXPECT_EQ(ZipOk, ZipClose(hZip));
    const std::string strData = ReadAll(folder / L"empty.zip");
    ASSERT_EQ(22u, strData.size());
    EXPECT_EQ(0x06054B50u, U32(strData, 0));
}

TEST(ZipWriter, EncryptedEntriesCarryADescriptor)
{
    ScratchFolder folder;
    ZipHandle hZip = ZipCreateOnFile((folder / L"secret.zip").c_str(), "pw");
    ASSERT_EQ(ZipOk, ZipAddMemoryEntry(hZip, L"a.txt", "secret text", 11));
    ASSERT_EQ(ZipOk, ZipAddFolderEntry(hZip, L"dir/"));
    ZipClose(hZip);
    const std::string strData = ReadAll(folder / L"secret.zip");
    const std::vector<CentralEntry> entries = ReadCentralDirectory(strData);
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(9, entries[0].nFlags);
    EXPECT_EQ(11u, entries[0].nSize);
    EXPECT_EQ(std::string::npos, strData.find("secret text"));
    // Folders are never encrypted.
    EXPECT_EQ("dir/", entries[1].strName);
    EXPECT_EQ(0, entries[1].nFlags);
}

TEST(ZipWriter, HandleAndCallerErrors)
{
    EXPECT_EQ(ZipErrArgs, ZipAddFolderEntry(nullptr, L"x"));
    EXPECT_EQ(ZipErrArgs, ZipClose(nullptr));
    ZipHandleRecord reader = {ZipHandleReader, nullptr};
    EXPECT_EQ(ZipErrMixedMode, ZipAddFolderEntry(&reader, L"x"));
    EXPECT_EQ(ZipErrMixedMode, GetZipLastResult());
    EXPECT_FALSE(IsZipWriterHandle(&reader));
    EXPECT_EQ(nullptr, ZipCreateInMemory(nullptr, 0, nullptr));
    EXPECT_EQ(ZipErrMemorySize, GetZipLastResult());
    EXPECT_EQ(nullptr, ZipCreateOnFile(L"Q:\\no\\such\\drive\\x.zip", nullptr));
    EXPECT_EQ(ZipErrNoFile, GetZipLastResult());

    // A memory block too small: the first failed write sets the error
    // state, and every later entry is refused.
    char block[100];
    ZipHandle hZip = ZipCreateInMemory(block, sizeof(block), nullptr);
    ASSERT_NE(nullptr, hZip);
    EXPECT_EQ(ZipErrMemorySize, ZipAddMemoryEntry(hZip, L"big.bin", NoiseBytes(500, 1).data(), 500));
    EXPECT_EQ(ZipErrPreviousError, ZipAddFolderEntry(hZip, L"dir"));
    ZipClose(hZip);

    // Getting the memory ends the archive: no entry after it.
    std::vector<char> big(4096);
    hZip = ZipCreateInMemory(big.data(), static_cast<uint32_t>(big.size()), nullptr);
    EXPECT_EQ(ZipOk, ZipAddMemoryEntry(hZip, L"a.txt", "abc", 3));
    void* pBlock = nullptr;
    uint32_t nLength = 0;
    EXPECT_EQ(ZipOk, ZipGetMemory(hZip, &pBlock, &nLength));
    EXPECT_EQ(big.data(), pBlock);
    const std::string strZip(big.data(), nLength);
    ASSERT_EQ(1u, ReadCentralDirectory(strZip).size());
    EXPECT_EQ(ZipErrEnded, ZipAddFolderEntry(hZip, L"late"));
    ZipClose(hZip);
    EXPECT_EQ(ZipErrMixedMode, ZipGetMemory(&reader, &pBlock, &nLength));

    ScratchFolder folder;
    hZip = ZipCreateOnFile((folder / L"f.zip").c_str(), nullptr);
    EXPECT_EQ(ZipErrNotMemory, ZipGetMemory(hZip, &pBlock, &nLength));
    ZipClose(hZip);
}

TEST(ZipWriter, ResultTexts)
{
    char szText[16];
    EXPECT_EQ(7u, ZipResultText(ZipOk, szText, sizeof(szText)));
    EXPECT_STREQ("Success", szText);
    const uint32_t nLength = ZipResultText(ZipErrPreviousError, szText, sizeof(szText));
    EXPECT_EQ(std::strlen("Caller: there was a previous error"), nLength);
    EXPECT_STREQ("Caller: there w", szText);
    EXPECT_EQ(std::strlen("unknown zip result code"), ZipResultText(0x12345, nullptr, 0));
    ZipAddFolderEntry(nullptr, L"x");
    char szLast[64];
    ZipResultText(ZipLastResultCode, szLast, sizeof(szLast));
    EXPECT_STREQ("Caller: faulty arguments", szLast);
}

TEST(JZip, SkipsMissingSourcesAndKeepsTheArchiveValid)
{
    ScratchFolder folder;
    WriteBytes(folder / L"install.log", "log text");
    JZip zip;
    EXPECT_FALSE(zip.AddFile((folder / L"install.log").c_str(), L"install.log"));  // nothing open yet
    ASSERT_TRUE(zip.Create((folder / L"install.zip").c_str(), nullptr));
    EXPECT_FALSE(zip.AddFile((folder / L"devcon.log").c_str(), L"devcon.log"));
    EXPECT_TRUE(zip.AddFile((folder / L"install.log").c_str(), L"install.log"));
    EXPECT_TRUE(zip.Close());
    EXPECT_TRUE(zip.Close());
    const std::vector<CentralEntry> entries = ReadCentralDirectory(ReadAll(folder / L"install.zip"));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("install.log", entries[0].strName);
}

TEST(ZipWriter, ALogBeingWrittenIsReadWhileItsWriterGoesOn)
{
    ScratchFolder folder;
    const std::wstring strLog = folder / L"install.log";
    WriteBytes(strLog, "line one\r\n");
    // The log's writer keeps it open for appending, letting others read.
    HANDLE hWriter = CreateFileW(strLog.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hWriter, INVALID_HANDLE_VALUE);
    ZipHandle hZip = ZipCreateOnFile((folder / L"install.zip").c_str(), nullptr);
    ASSERT_NE(nullptr, hZip);
    EXPECT_EQ(ZipOk, ZipAddFileEntry(hZip, L"install.log", strLog.c_str()));
    EXPECT_EQ(ZipOk, ZipClose(hZip));
    // ... and the writer can still write while the log is being read.
    ZipEntryInput input;
    ASSERT_EQ(ZipOk, input.OpenFile(strLog.c_str()));
    DWORD dwWritten = 0;
    EXPECT_TRUE(WriteFile(hWriter, "line two\r\n", 10, &dwWritten, nullptr));
    HANDLE hSecondWriter = CreateFileW(strLog.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(hSecondWriter, INVALID_HANDLE_VALUE) << "a new line's writer opens the log meanwhile";
    if (hSecondWriter != INVALID_HANDLE_VALUE)
        CloseHandle(hSecondWriter);
    input.Close();
    CloseHandle(hWriter);

    const std::vector<CentralEntry> entries = ReadCentralDirectory(ReadAll(folder / L"install.zip"));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(10u, entries[0].nSize);
    EXPECT_EQ(ReadAll(strLog), "line one\r\nline two\r\n");
}

TEST(JZip, ASourceThatCannotBeAddedIsReported)
{
    ScratchFolder folder;
    WriteBytes(folder / L"install.log", "log text");
    WriteBytes(folder / L"devcon.log", "devcon text");
    // Held by a program that lets nobody read it.
    HANDLE hHeld = CreateFileW((folder / L"install.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    JZip zip;
    ASSERT_TRUE(zip.Create((folder / L"install.zip").c_str(), nullptr));
    EXPECT_FALSE(zip.AddFile((folder / L"install.log").c_str(), L"install.log"));
    EXPECT_EQ(ZipErrNoFile, zip.GetLastResult());
    EXPECT_TRUE(zip.AddFile((folder / L"devcon.log").c_str(), L"devcon.log"));
    EXPECT_EQ(ZipOk, zip.GetLastResult());
    zip.Close();
    EXPECT_EQ(ZipOk, zip.GetLastResult());
    CloseHandle(hHeld);
    const std::vector<CentralEntry> entries = ReadCentralDirectory(ReadAll(folder / L"install.zip"));
    ASSERT_EQ(1u, entries.size()) << "the archive stays valid without the entry";
    EXPECT_EQ("devcon.log", entries[0].strName);
}

TEST(JZip, WritesIntoAnOpenFileFromOpenSources)
{
    ScratchFolder folder;
    WriteBytes(folder / L"install.log", std::string(5000, 'L'));
    HANDLE hArchive = CreateFileW((folder / L"install.zip").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, 0, nullptr);
    HANDLE hSource = CreateFileW((folder / L"install.log").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hArchive, INVALID_HANDLE_VALUE);
    ASSERT_NE(hSource, INVALID_HANDLE_VALUE);
    JZip zip;
    EXPECT_FALSE(zip.AddOpenFile(hSource, L"install.log")) << "nothing open yet";
    ASSERT_TRUE(zip.CreateOnHandle(hArchive, nullptr));
    EXPECT_TRUE(zip.AddOpenFile(hSource, L"install.log"));
    EXPECT_FALSE(zip.AddOpenFile(INVALID_HANDLE_VALUE, L"devcon.log"));
    zip.Close();
    EXPECT_EQ(ZipOk, zip.GetLastResult());
    // Both handles stay the caller's.
    DWORD dwSize = GetFileSize(hArchive, nullptr);
    EXPECT_GT(dwSize, 22u);
    EXPECT_NE(0u, GetFileSize(hSource, nullptr));
    CloseHandle(hSource);
    CloseHandle(hArchive);
    const std::vector<CentralEntry> entries = ReadCentralDirectory(ReadAll(folder / L"install.zip"));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("install.log", entries[0].strName);
    EXPECT_EQ(5000u, entries[0].nSize);
}
