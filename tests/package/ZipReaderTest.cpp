#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "package/JUnzip.h"
#include "package/ZipCipher.h"
#include "package/ZipLocalTime.h"
#include "package/ZipReader.h"
#include "package/ZipWriter.h"
#include "PackageTestSupport.h"

using namespace packagetest;

namespace {

struct Entry {
    std::wstring strName;
    std::string strData;
};

// An archive made by the project's writer in memory.
std::string WriteZip(const std::vector<Entry>& entries, const char* szPassword = nullptr,
                     const std::vector<std::wstring>& folders = {})
{
    ZipHandle hZip = ZipCreateInMemory(nullptr, 4 * 1024 * 1024, szPassword);
    EXPECT_NE(nullptr, hZip);
    for (const Entry& e : entries)
        EXPECT_EQ(ZipOk, ZipAddMemoryEntry(hZip, e.strName.c_str(), e.strData.data(), static_cast<uint32_t>(e.strData.size())));
    for (const std::wstring& strFolder : folders)
        EXPECT_EQ(ZipOk, ZipAddFolderEntry(hZip, strFolder.c_str()));
    void* pBlock = nullptr;
    uint32_t nLength = 0;
    EXPECT_EQ(ZipOk, ZipGetMemory(hZip, &pBlock, &nLength));
    std::string strZip(static_cast<const char*>(pBlock), nLength);
    ZipClose(hZip);
    return strZip;
}

// A missing path has every attribute bit set, the folder bit too.
bool IsFolder(const std::wstring& strPath)
{
    const DWORD dwAttributes = GetFileAttributesW(strPath.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

uint64_t Ticks(const FILETIME& ft)
{
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

uint32_t Le(const std::string& strBytes, size_t nPos, int nCount)
{
    uint32_t nValue = 0;
    for (int i = nCount - 1; i >= 0; --i)
        nValue = nValue << 8 | static_cast<unsigned char>(strBytes[nPos + static_cast<size_t>(i)]);
    return nValue;
}

// The local header offsets of an archive's items, from its central
// directory (the archive has no comment).
std::vector<size_t> LocalHeaders(const std::string& strZip)
{
    std::vector<size_t> offsets;
    const size_t nEnd = strZip.size() - 22;
    size_t nPos = Le(strZip, nEnd + 16, 4);
    for (uint32_t i = 0, nCount = Le(strZip, nEnd + 10, 2); i < nCount; ++i) {
        offsets.push_back(Le(strZip, nPos + 42, 4));
        nPos += 46 + Le(strZip, nPos + 28, 2) + Le(strZip, nPos + 30, 2) + Le(strZip, nPos + 32, 2);
    }
    return offsets;
}

// Whether the password passes the one-byte check of an encrypted item: the
// last byte of its decrypted 12-byte header must repeat the CRC's high byte,
// or the time's when the CRC follows the data. One wrong password in 256
// passes it; the writer's header is random, so the test picks its wrong
// passwords for the archive at hand.
bool PassesHeaderCheck(const std::string& strZip, size_t nHeader, const std::string& strPassword)
{
    const uint32_t nFlags = Le(strZip, nHeader + 6, 2);
    const uint32_t nCheck = (nFlags & 0x08) ? Le(strZip, nHeader + 10, 2) >> 8 : Le(strZip, nHeader + 14, 4) >> 24;
    const size_t nData = nHeader + 30 + Le(strZip, nHeader + 26, 2) + Le(strZip, nHeader + 28, 2);
    ZipCipher cipher;
    cipher.Init(strPassword);
    unsigned char nLast = 0;
    for (size_t i = 0; i < 12; ++i)
        nLast = cipher.Decrypt(static_cast<unsigned char>(strZip[nData + i]));
    return nLast == nCheck;
}

// The first of "wrong0", "wrong1", ... that passes (bPass) or fails the
// check of every given item.
std::string WrongPassword(const std::string& strZip, const std::vector<size_t>& headers, bool bPass)
{
    for (int i = 0; i < 1000000; ++i) {
        const std::string strCandidate = "wrong" + std::to_string(i);
        bool bAll = true;
        for (size_t nHeader : headers)
            bAll = bAll && PassesHeaderCheck(strZip, nHeader, strCandidate) == bPass;
        if (bAll)
            return strCandidate;
    }
    return std::string();
}

} // namespace

TEST(ZipReader, RoundTripOfTheWritersArchive)
{
    ScratchFolder folder;
    const std::map<std::wstring, std::string> files = {
        {L"readme.txt", "The add-on.\r\n"},
        {L"bin\\addon.dll", "MZ" + NoiseBytes(100000, 3)},  // deflated
        {L"pack\\inner.zip", NoiseBytes(30000, 4)},         // stored
        {L"res\\empty.dat", ""},
        {L"res\\lang\\en.ini", std::string(50000, 'e')},
    };
    // One entry from a file, for the times of its extended timestamp.
    WriteBytes(folder / L"source.log", "log lines\r\n");
    const std::wstring strZip = folder / L"round.zip";
    ZipHandle hWriter = ZipCreateOnFile(strZip.c_str(), nullptr);
    ASSERT_NE(nullptr, hWriter);
    for (const auto& f : files)
        ASSERT_EQ(ZipOk, ZipAddMemoryEntry(hWriter, f.first.c_str(), f.second.data(), static_cast<uint32_t>(f.second.size())));
    ASSERT_EQ(ZipOk, ZipAddFileEntry(hWriter, L"logs\\source.log", (folder / L"source.log").c_str()));
    ASSERT_EQ(ZipOk, ZipAddFolderEntry(hWriter, L"plugins"));
    ASSERT_EQ(ZipOk, ZipClose(hWriter));
    std::map<std::wstring, std::string> expected = files;
    expected[L"logs\\source.log"] = "log lines\r\n";

    JUnzip unzip;
    ASSERT_TRUE(unzip.OpenFromFile(strZip.c_str(), nullptr));
    EXPECT_EQ(7, unzip.CountItems());
    std::vector<JUnzipItem> items;
    ASSERT_TRUE(unzip.ListItems(items));
    ASSERT_EQ(7u, items.size());
    EXPECT_EQ(L"bin/addon.dll", items[0].strName);
    EXPECT_EQ(100002, items[0].nSize);
    EXPECT_EQ(L"plugins/", items[6].strName);

    ASSERT_TRUE(unzip.SetBaseDir((folder / L"fromfile").c_str()));
    ASSERT_TRUE(unzip.UnzipAll());
    EXPECT_EQ(expected, Tree(folder / L"fromfile"));
    EXPECT_TRUE(IsFolder(folder / L"fromfile\\plugins"));

    // The file entry's times come back from its extended timestamp.
    WIN32_FILE_ATTRIBUTE_DATA source, unzipped;
    ASSERT_TRUE(GetFileAttributesExW((folder / L"source.log").c_str(), GetFileExInfoStandard, &source));
    ASSERT_TRUE(GetFileAttributesExW((folder / L"fromfile\\logs\\source.log").c_str(), GetFileExInfoStandard, &unzipped));
    EXPECT_EQ(Ticks(source.ftLastWriteTime) / 10000000, Ticks(unzipped.ftLastWriteTime) / 10000000);

    // The same archive from memory, and one item in parts and to a handle.
    const std::string strBytes = ReadAll(strZip);
    ASSERT_TRUE(unzip.OpenFromMemory(strBytes.data(), static_cast<uint32_t>(strBytes.size()), nullptr));
    ASSERT_TRUE(unzip.SetBaseDir((folder / L"frommemory").c_str()));
    ASSERT_TRUE(unzip.UnzipAll());
    EXPECT_EQ(expected, Tree(folder / L"frommemory"));

    ZipHandle hZip = unzip.GetHandle();
    std::vector<char> block(7000);
    std::string strParts;
    ZipResult nResult;
    while ((nResult = UnzipItemToMemory(hZip, 0, block.data(), 7000)) == ZipErrMore)
        strParts.append(block.data(), 7000);
    EXPECT_EQ(ZipOk, nResult);
    strParts.append(block.data(), files.at(L"bin\\addon.dll").size() - strParts.size());
    EXPECT_TRUE(files.at(L"bin\\addon.dll") == strParts);

    const std::wstring strOut = folder / L"handle.bin";
    HANDLE hOut = CreateFileW(strOut.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(ZipOk, UnzipItemToHandle(hZip, 1, hOut));  // the items in the order written
    CloseHandle(hOut);
    EXPECT_TRUE(files.at(L"pack\\inner.zip") == ReadAll(strOut));
}

TEST(ZipReader, LookingItemsUpBetweenPartsOfAReadIntoMemory)
{
    const std::string strFirst = NoiseBytes(50000, 11) + std::string(30000, 'f');  // deflated
    const std::string strSecond = NoiseBytes(20000, 12);
    const std::string strZip = WriteZip({{L"first.bin", strFirst}, {L"second.bin", strSecond}});
    ZipHandle hZip = UnzipOpenMemory(strZip.data(), static_cast<uint32_t>(strZip.size()), nullptr);
    ASSERT_NE(nullptr, hZip);

    // The read goes on where it stopped whatever is looked up between its
    // parts: no byte comes twice.
    const uint32_t kBlock = 7000;
    std::vector<char> block(kBlock);
    std::string strRead;
    ZipResult nResult = ZipErrMore;
    for (int nPart = 0; nResult == ZipErrMore && nPart < 40; ++nPart) {
        nResult = UnzipItemToMemory(hZip, 0, block.data(), kBlock);
        ASSERT_TRUE(nResult == ZipErrMore || nResult == ZipOk) << nResult;
        const size_t nLeft = strFirst.size() > strRead.size() ? strFirst.size() - strRead.size() : 0;
        strRead.append(block.data(), nResult == ZipOk ? nLeft : std::min<size_t>(kBlock, nLeft));
        ZipItemInfo info;
        int nIndex = -1;
        switch (nPart % 4) {
        case 0:
            EXPECT_EQ(ZipOk, UnzipGetItem(hZip, 1, &info));
            break;
        case 1:
            EXPECT_EQ(ZipOk, UnzipFindItem(hZip, L"SECOND.BIN", true, &nIndex, &info));
            EXPECT_EQ(1, nIndex);
            break;
        case 2:
            EXPECT_EQ(ZipOk, UnzipGetItem(hZip, 0, &info));  // the item being read
            EXPECT_EQ(static_cast<int32_t>(strFirst.size()), info.nUncompressedSize);
            break;
        default:
            EXPECT_EQ(ZipErrNotFound, UnzipFindItem(hZip, L"missing.bin", false, &nIndex, &info));
            break;
        }
    }
    EXPECT_EQ(ZipOk, nResult);
    EXPECT_EQ(strFirst.size(), strRead.size());
    EXPECT_TRUE(strFirst == strRead);

    // Another item starts at its beginning, and so does the first once it
    // was read to its end.
    std::vector<char> whole(strSecond.size());
    EXPECT_EQ(ZipOk, UnzipItemToMemory(hZip, 1, whole.data(), static_cast<uint32_t>(whole.size())));
    EXPECT_TRUE(strSecond == std::string(whole.data(), whole.size()));
    EXPECT_EQ(ZipErrMore, UnzipItemToMemory(hZip, 0, block.data(), kBlock));
    EXPECT_TRUE(strFirst.compare(0, kBlock, block.data(), kBlock) == 0);
    EXPECT_EQ(ZipOk, UnzipClose(hZip));
}

TEST(ZipReader, PasswordProtectedItems)
{
    ScratchFolder folder;
    const std::string strData = "secret contents " + std::string(20000, 's');
    const std::string strZip = WriteZip({{L"secret.txt", strData}, {L"store.gz", "stored and secret"}}, "s3cret");
    const std::vector<size_t> headers = LocalHeaders(strZip);
    ASSERT_EQ(2u, headers.size());
    ASSERT_TRUE(PassesHeaderCheck(strZip, headers[0], "s3cret"));
    ASSERT_TRUE(PassesHeaderCheck(strZip, headers[1], "s3cret"));
    // A wrong password that the check turns away, and for each item one
    // that slips through it and is caught by the data's CRC (or inflate).
    const std::string strRefused = WrongPassword(strZip, headers, false);
    const std::string strPassesFirst = WrongPassword(strZip, {headers[0]}, true);
    const std::string strPassesSecond = WrongPassword(strZip, {headers[1]}, true);
    ASSERT_FALSE(strRefused.empty() || strPassesFirst.empty() || strPassesSecond.empty());

    const struct {
        const char* szPassword;
        ZipResult nFirst;
        ZipResult nSecond;
    } kCases[] = {
        {"s3cret", ZipOk, ZipOk},
        {strRefused.c_str(), ZipErrPassword, ZipErrPassword},
        {nullptr, ZipErrPassword, ZipErrPassword},
        {strPassesFirst.c_str(), ZipErrFlate, PassesHeaderCheck(strZip, headers[1], strPassesFirst) ? ZipErrFlate : ZipErrPassword},
        {strPassesSecond.c_str(), PassesHeaderCheck(strZip, headers[0], strPassesSecond) ? ZipErrFlate : ZipErrPassword, ZipErrFlate},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szPassword ? c.szPassword : "(none)");
        ZipHandle hZip = UnzipOpenMemory(strZip.data(), static_cast<uint32_t>(strZip.size()), c.szPassword);
        ASSERT_NE(nullptr, hZip);
        const std::wstring strOut = folder / L"secret.txt";
        const std::wstring strStored = folder / L"store.gz";
        EXPECT_EQ(c.nFirst, UnzipItemToFile(hZip, 0, strOut.c_str()));
        if (c.nFirst == ZipErrPassword) {
            wchar_t szText[64];
            UnzipResultText(ZipLastResultCode, szText, 64);
            EXPECT_STREQ(L"Correct password required", szText);
        }
        EXPECT_EQ(c.nSecond, UnzipItemToFile(hZip, 1, strStored.c_str()));
        if (c.nFirst == ZipOk)
            EXPECT_EQ(strData, ReadAll(strOut));
        else
            EXPECT_FALSE(Exists(strOut));  // no half-made file in either failure
        if (c.nSecond == ZipOk)
            EXPECT_EQ("stored and secret", ReadAll(strStored));
        else
            EXPECT_FALSE(Exists(strStored));
        DeleteFileW(strOut.c_str());
        DeleteFileW(strStored.c_str());
        EXPECT_EQ(ZipOk, UnzipClose(hZip));
    }
}

TEST(ZipReader, HostileNamesAreReducedBelowTheBaseFolder)
{
    const struct {
        const wchar_t* szStored;
        const wchar_t* szReduced;
    } kNames[] = {
        {L"D:\\Windows\\evil.dll", L"Windows\\evil.dll"},
        {L"x\\..\\..\\..\\b.txt", L"b.txt"},
        {L"/abs/x.txt", L"abs/x.txt"},
        {L"dir/../x", L"x"},
        {L"../up.txt", L"up.txt"},
        {L"..\\..\\up2.txt", L"up2.txt"},
        {L"C:../drive.txt", L"drive.txt"},
        {L"//server/share/unc.txt", L"server/share/unc.txt"},
        {L"a/b/..", L"a/b"},
        {L"..", L""},
        {L"plain/name.txt", L"plain/name.txt"},
    };
    for (const auto& n : kNames)
        EXPECT_EQ(std::wstring(n.szReduced), ZipReader::ReduceItemName(n.szStored)) << n.szStored;

    // The same names in an archive (the writer stores "/" for "\"): every
    // file lands below the base folder, none beside it.
    ScratchFolder folder;
    std::vector<Entry> entries;
    std::map<std::wstring, std::string> expected;
    int nIndex = 0;
    for (const auto& n : kNames) {
        if (!*n.szReduced)
            continue;
        const std::string strData = "item " + std::to_string(nIndex++);
        entries.push_back({n.szStored, strData});
        std::wstring strPath = n.szReduced;
        for (wchar_t& c : strPath) {
            if (c == L'/')
                c = L'\\';
        }
        expected[L"base\\" + strPath] = strData;
    }
    const std::string strZip = WriteZip(entries);
    JUnzip unzip;
    ASSERT_TRUE(unzip.OpenFromMemory(strZip.data(), static_cast<uint32_t>(strZip.size()), nullptr));
    ASSERT_TRUE(unzip.SetBaseDir((folder / L"base").c_str()));
    EXPECT_TRUE(unzip.UnzipAll());
    EXPECT_EQ(expected, Tree(folder.Path()));

    // A relative destination that climbs out of the base folder is refused.
    EXPECT_FALSE(unzip.UnzipItemByName(L"../up.txt", L"..\\outside.txt", nullptr));
    EXPECT_FALSE(unzip.UnzipItemByName(L"../up.txt", L"sub\\..\\..\\outside.txt", nullptr));
    EXPECT_FALSE(Exists(folder / L"outside.txt"));
    // Within it the stored name finds the item, letter case aside.
    EXPECT_TRUE(unzip.UnzipItemByName(L"../UP.txt", L"again\\up.txt", nullptr));
    EXPECT_EQ("item 4", ReadAll(folder / L"base\\again\\up.txt"));
}

TEST(ZipReader, ASecondOpenClosesTheFirst)
{
    ScratchFolder folder;
    WriteBytes(folder / L"first.zip", WriteZip({{L"a.txt", "a"}, {L"b.txt", "b"}}));
    WriteBytes(folder / L"second.zip", WriteZip({{L"c.txt", "c"}}));
    JUnzip unzip;
    ASSERT_TRUE(unzip.OpenFromFile((folder / L"first.zip").c_str(), nullptr));
    // While open, the archive cannot be deleted.
    EXPECT_FALSE(DeleteFileW((folder / L"first.zip").c_str()));
    ASSERT_TRUE(unzip.OpenFromFile((folder / L"second.zip").c_str(), nullptr));
    EXPECT_EQ(1, unzip.CountItems());
    EXPECT_TRUE(DeleteFileW((folder / L"first.zip").c_str()));
    EXPECT_TRUE(unzip.Close());
    EXPECT_EQ(0, unzip.CountItems());
    EXPECT_FALSE(unzip.UnzipAll());
}

TEST(ZipReader, UnzipAllFailsWhenAnItemInTheMiddleCannotBeLookedUp)
{
    ScratchFolder folder;
    std::string strZip = WriteZip({{L"a.txt", "a"}, {L"b.txt", "b"}, {L"c.txt", "c"}});
    // The second item's local header loses its signature: the directory
    // still lists the item, but it cannot be looked up.
    strZip[LocalHeaders(strZip)[1]] ^= 0x55;
    JUnzip unzip;
    ASSERT_TRUE(unzip.OpenFromMemory(strZip.data(), static_cast<uint32_t>(strZip.size()), nullptr));
    ZipItemInfo info;
    EXPECT_EQ(ZipErrCorrupt, UnzipGetItem(unzip.GetHandle(), 1, &info));
    EXPECT_EQ(ZipErrArgs, UnzipGetItem(unzip.GetHandle(), 3, &info));  // the end of the list

    ASSERT_TRUE(unzip.SetBaseDir((folder / L"out").c_str()));
    EXPECT_FALSE(unzip.UnzipAll());
    // The items on either side of it are unzipped all the same.
    const std::map<std::wstring, std::string> expected = {{L"a.txt", "a"}, {L"c.txt", "c"}};
    EXPECT_EQ(expected, Tree(folder / L"out"));
}

TEST(ZipReader, AFolderItemFailsWhereAFileStandsAtItsName)
{
    ScratchFolder folder;
    const std::string strZip = WriteZip({{L"a.txt", "a"}}, nullptr, {L"plugins", L"extras"});
    WriteBytes(folder / L"plugins", "a file, not the folder");
    ZipHandle hZip = UnzipOpenMemory(strZip.data(), static_cast<uint32_t>(strZip.size()), nullptr);
    ASSERT_NE(nullptr, hZip);
    ASSERT_EQ(ZipOk, UnzipSetBaseDir(hZip, folder.Path().c_str()));
    ZipItemInfo info;
    ASSERT_EQ(ZipOk, UnzipGetItem(hZip, 1, &info));
    ASSERT_STREQ(L"plugins/", info.szName);
    EXPECT_EQ(ZipErrNoFile, UnzipItemToFile(hZip, 1, info.szName));
    EXPECT_EQ("a file, not the folder", ReadAll(folder / L"plugins"));
    // Where nothing stands, the folder is made.
    ASSERT_EQ(ZipOk, UnzipGetItem(hZip, 2, &info));
    EXPECT_EQ(ZipOk, UnzipItemToFile(hZip, 2, info.szName));
    EXPECT_TRUE(IsFolder(folder / L"extras"));
    EXPECT_EQ(ZipOk, UnzipClose(hZip));

    JUnzip unzip;
    ASSERT_TRUE(unzip.OpenFromMemory(strZip.data(), static_cast<uint32_t>(strZip.size()), nullptr));
    ASSERT_TRUE(unzip.SetBaseDir(folder.Path().c_str()));
    EXPECT_FALSE(unzip.UnzipAll());
}

TEST(ZipReader, CallerErrorsAndResultCodes)
{
    ScratchFolder folder;
    const std::string strZip = WriteZip({{L"one.txt", "1"}, {L"Two.txt", "2"}});
    ZipHandle hZip = UnzipOpenMemory(strZip.data(), static_cast<uint32_t>(strZip.size()), nullptr);
    ASSERT_NE(nullptr, hZip);
    EXPECT_TRUE(IsUnzipHandle(hZip));

    ZipItemInfo info;
    EXPECT_EQ(ZipOk, UnzipGetItem(hZip, -1, &info));
    EXPECT_EQ(2, info.nIndex);
    EXPECT_STREQ(L"", info.szName);
    EXPECT_EQ(ZipErrArgs, UnzipGetItem(hZip, 2, &info));
    EXPECT_EQ(ZipErrArgs, UnzipGetItem(hZip, -2, &info));
    EXPECT_EQ(ZipErrArgs, GetUnzipLastResult());

    int nIndex = 7;
    EXPECT_EQ(ZipErrNotFound, UnzipFindItem(hZip, L"three.txt", true, &nIndex, &info));
    EXPECT_EQ(-1, nIndex);
    EXPECT_EQ(-1, info.nIndex);
    EXPECT_EQ(ZipErrNotFound, UnzipFindItem(hZip, L"two.txt", false, &nIndex, &info));
    EXPECT_EQ(ZipOk, UnzipFindItem(hZip, L"two.txt", true, &nIndex, &info));
    EXPECT_EQ(1, nIndex);
    EXPECT_STREQ(L"Two.txt", info.szName);
    EXPECT_EQ(ZipErrArgs, UnzipItemToFile(hZip, 5, (folder / L"x").c_str()));
    EXPECT_EQ(ZipOk, UnzipClose(hZip));

    // A writer's handle, no handle, archives that cannot be opened.
    ZipHandle hWriter = ZipCreateInMemory(nullptr, 4096, nullptr);
    EXPECT_EQ(ZipErrMixedMode, UnzipGetItem(hWriter, 0, &info));
    EXPECT_FALSE(IsUnzipHandle(hWriter));
    ZipClose(hWriter);
    EXPECT_EQ(ZipErrArgs, UnzipGetItem(nullptr, 0, &info));
    EXPECT_EQ(ZipErrArgs, UnzipClose(nullptr));
    WriteBytes(folder / L"noise.zip", NoiseBytes(5000, 1));
    EXPECT_EQ(nullptr, UnzipOpenFile((folder / L"noise.zip").c_str(), nullptr));
    EXPECT_EQ(ZipErrNoFile, GetUnzipLastResult());
    EXPECT_EQ(nullptr, UnzipOpenFile((folder / L"missing.zip").c_str(), nullptr));
    EXPECT_EQ(ZipErrNoFile, GetUnzipLastResult());

    HANDLE hRead = nullptr, hWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&hRead, &hWrite, nullptr, 0));
    EXPECT_EQ(nullptr, UnzipOpenHandle(hRead, nullptr));
    EXPECT_EQ(ZipErrSeek, GetUnzipLastResult());
    CloseHandle(hRead);
    CloseHandle(hWrite);

    // A caller's file handle is read and stays open.
    WriteBytes(folder / L"h.zip", strZip);
    HANDLE hFile = CreateFileW((folder / L"h.zip").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    hZip = UnzipOpenHandle(hFile, nullptr);
    ASSERT_NE(nullptr, hZip);
    char szOne[4] = {};
    EXPECT_EQ(ZipOk, UnzipItemToMemory(hZip, 0, szOne, sizeof(szOne)));
    EXPECT_STREQ("1", szOne);
    EXPECT_EQ(ZipOk, UnzipClose(hZip));
    EXPECT_EQ(static_cast<DWORD>(strZip.size()), GetFileSize(hFile, nullptr));
    CloseHandle(hFile);
}

TEST(ZipReader, DamagedDataOrACancelLeavesNoFile)
{
    ScratchFolder folder;
    const std::string strDeflated = std::string(40000, 'd') + NoiseBytes(20000, 8);
    const std::string strStored = NoiseBytes(20000, 9);
    std::string strZip = WriteZip({{L"deflated.bin", strDeflated}, {L"stored.gz", strStored}});
    // Flip bytes inside each item's data (the local header of the first
    // item is 30 + 12 + 17 bytes long).
    strZip[59 + 200] ^= 0x55;
    const size_t nStored = strZip.find("stored.gz");
    strZip[nStored + 9 + 17 + 100] ^= 0x55;

    ZipHandle hZip = UnzipOpenMemory(strZip.data(), static_cast<uint32_t>(strZip.size()), nullptr);
    ASSERT_NE(nullptr, hZip);
    UnzipSetBaseDir(hZip, folder.Path().c_str());
    EXPECT_EQ(ZipErrFlate, UnzipItemToFile(hZip, 0, L"deflated.bin"));
    EXPECT_EQ(ZipErrFlate, UnzipItemToFile(hZip, 1, L"stored.gz"));
    EXPECT_TRUE(Tree(folder.Path()).empty());
    UnzipClose(hZip);

    const std::string strGood = WriteZip({{L"big.bin", strDeflated}});
    JUnzip unzip;
    ASSERT_TRUE(unzip.OpenFromMemory(strGood.data(), static_cast<uint32_t>(strGood.size()), nullptr));
    ASSERT_TRUE(unzip.SetBaseDir(folder.Path().c_str()));
    int nCancel = 1;
    EXPECT_FALSE(unzip.UnzipItemByName(L"big.bin", L"big.bin", &nCancel));
    EXPECT_FALSE(Exists(folder / L"big.bin"));
    nCancel = 0;
    EXPECT_TRUE(unzip.UnzipItemByName(L"big.bin", L"big.bin", &nCancel));
    EXPECT_EQ(strDeflated, ReadAll(folder / L"big.bin"));
}

TEST(ZipReader, LocalAndUniversalTimesShiftByTheClockOffset)
{
    // The offset agrees with the system's own conversion of the present
    // moment, and the two shifts undo each other.
    SYSTEMTIME st;
    GetSystemTime(&st);
    FILETIME ftUniversal = {};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ftUniversal));
    FILETIME ftSystemLocal = {};
    ASSERT_TRUE(FileTimeToLocalFileTime(&ftUniversal, &ftSystemLocal));

    const FILETIME ftLocal = zipformat::UniversalToLocalFileTime(ftUniversal);
    EXPECT_EQ(ftLocal.dwLowDateTime, ftSystemLocal.dwLowDateTime);
    EXPECT_EQ(ftLocal.dwHighDateTime, ftSystemLocal.dwHighDateTime);
    const FILETIME ftBack = zipformat::LocalToUniversalFileTime(ftLocal);
    EXPECT_EQ(ftBack.dwLowDateTime, ftUniversal.dwLowDateTime);
    EXPECT_EQ(ftBack.dwHighDateTime, ftUniversal.dwHighDateTime);
    EXPECT_EQ(zipformat::LocalClockOffset() % (60LL * 10000000LL), 0);
}

// Run by its own ctest entry under a zone five and a half hours east of UTC
// (TZ, which Wine follows; SETUP_TEST_HALF_HOUR_ZONE marks that run): the
// offset is then not a whole number of hours.
TEST(ZipReaderHalfHourZone, ShiftsByFiveHoursAndAHalf)
{
    if (!std::getenv("SETUP_TEST_HALF_HOUR_ZONE"))
        GTEST_SKIP() << "runs in the package_tests_half_hour_zone entry";
    TIME_ZONE_INFORMATION zone = {};
    GetTimeZoneInformation(&zone);
    ASSERT_EQ(-330, zone.Bias) << "the zone of this run is not UTC+05:30";

    const LONGLONG kMinute = 60LL * 10000000LL;
    EXPECT_EQ(330 * kMinute, zipformat::LocalClockOffset());
    // 2026-01-15 12:00 UTC is 17:30 there.
    SYSTEMTIME st = {2026, 1, 4, 15, 12, 0, 0, 0};
    FILETIME ftUniversal = {};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ftUniversal));
    const FILETIME ftLocal = zipformat::UniversalToLocalFileTime(ftUniversal);
    SYSTEMTIME local = {};
    ASSERT_TRUE(FileTimeToSystemTime(&ftLocal, &local));
    EXPECT_EQ(17, local.wHour);
    EXPECT_EQ(30, local.wMinute);
    EXPECT_EQ(Ticks(ftUniversal), Ticks(zipformat::LocalToUniversalFileTime(ftLocal)));
}
