#include <gtest/gtest.h>

#include <cstring>

#include "package/PackageError.h"
#include "package/PackageHeader.h"
#include "PackageTestSupport.h"
#include "foundation/Md5.h"

using namespace packagetest;

namespace {

std::string FileWithHeaderOffset(uint64_t nOffset, size_t nLength)
{
    std::string strFile = std::string("MZ") + NoiseBytes(nLength - 2, 3);
    std::memcpy(&strFile[32], &nOffset, 8);
    return strFile;
}

} // namespace

TEST(PackageHeader, StartsAsZerosWithTheTag)
{
    PackageHeader header;
    EXPECT_EQ(0, std::memcmp(header.bytes, "Quorvant", 8));
    for (size_t i = 8; i < PackageHeader::kSize; ++i)
        ASSERT_EQ(0, header.bytes[i]) << i;
    EXPECT_EQ(0u, header.GetPayloadSize());
    EXPECT_EQ("", header.GetProductName());
    EXPECT_FALSE(header.Is64Bit());
}

TEST(PackageHeader, FieldsAreReadAtTheirOffsets)
{
    PackageHeader header;
    const uint64_t nUninstallerOffset = 0x0102030405060708ull, nPayloadOffset = 0x1112131415161718ull,
                   nPayloadSize = 0x2122232425262728ull;
    const uint32_t nUninstallerSize = 0x31323334;
    std::memcpy(header.bytes + 8, &nUninstallerOffset, 8);
    std::memcpy(header.bytes + 16, &nUninstallerSize, 4);
    std::memcpy(header.bytes + 24, &nPayloadOffset, 8);
    std::memcpy(header.bytes + 32, &nPayloadSize, 8);
    std::strcpy(reinterpret_cast<char*>(header.bytes + 121), "Tarnix\\Rillvane");
    std::strcpy(reinterpret_cast<char*>(header.bytes + 185), "Rillvane Dazad");
    std::strcpy(reinterpret_cast<char*>(header.bytes + 249), "1.0.7.2");
    std::strcpy(reinterpret_cast<char*>(header.bytes + 265), "beta");
    std::strcpy(reinterpret_cast<char*>(header.bytes + 297), "2024-03-05");
    std::strcpy(reinterpret_cast<char*>(header.bytes + 313), "https://www.tarnix.example/");
    header.bytes[508] = 1;

    EXPECT_EQ(nUninstallerOffset, header.GetUninstallerOffset());
    EXPECT_EQ(nUninstallerSize, header.GetUninstallerSize());
    EXPECT_EQ(nPayloadOffset, header.GetPayloadOffset());
    EXPECT_EQ(nPayloadSize, header.GetPayloadSize());
    EXPECT_EQ("Tarnix\\Rillvane", header.GetFolderName());
    EXPECT_EQ("Rillvane Dazad", header.GetProductName());
    EXPECT_EQ("1.0.7.2", header.GetVersion());
    EXPECT_EQ("beta", header.GetLabel());
    EXPECT_EQ("2024-03-05", header.GetDate());
    EXPECT_EQ("https://www.tarnix.example/", header.GetWebAddress());
    EXPECT_TRUE(header.Is64Bit());
    EXPECT_EQ(header.bytes + 57, header.GetUninstallerDigest());
}

TEST(PackageHeader, TextWithoutTerminatorStopsAtItsWidth)
{
    PackageHeader header;
    std::memset(header.bytes + 249, 'v', 16);  // version, 16 wide, no NUL
    std::memset(header.bytes + 265, 'l', 32);  // the label that follows
    EXPECT_EQ(std::string(16, 'v'), header.GetVersion());
}

TEST(PackageHeaderRange, AcceptsOnlyRangesInsideTheFileWithoutWrapping)
{
    const uint64_t kMax = ~0ull;
    const struct {
        uint64_t nOffset, nSize, nLength;
        bool bInside;
    } kCases[] = {
        {0, 0, 0, true},
        {100, 50, 150, true},           // ends exactly at the end
        {100, 51, 150, false},          // one byte beyond
        {151, 0, 150, false},
        {150, 0, 150, true},
        {0, 151, 150, false},
        {kMax - 10, 20, 150, false},    // offset + size wraps to 9
        {20, kMax - 10, 150, false},    // size + offset wraps to 9
        {kMax, kMax, kMax, false},
        {0, kMax, kMax, true},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.bInside, IsRangeInsideFile(c.nOffset, c.nSize, c.nLength)) << c.nOffset << " " << c.nSize;
}

TEST(ReadPackageHeader, ReadsTheHeaderTheOffsetPointsTo)
{
    ScratchFolder folder;
    SetupImage image;
    image.strPayload = "payload";
    std::strcpy(reinterpret_cast<char*>(image.header.bytes + 185), "Rillvane Dazad");
    WriteBytes(folder / L"setup.exe", image.Build());

    PackageHeader header;
    ASSERT_EQ(S_OK, ReadPackageHeader((folder / L"setup.exe").c_str(), header));
    EXPECT_EQ(0, std::memcmp(header.bytes, image.header.bytes, PackageHeader::kSize));
    EXPECT_EQ("Rillvane Dazad", header.GetProductName());
    EXPECT_EQ(image.strStub.size() + PackageHeader::kSize, header.GetPayloadOffset());
}

TEST(ReadPackageHeader, HeaderOffsetBoundaries)
{
    ScratchFolder folder;
    const size_t kLength = 10000;
    const struct {
        uint64_t nOffset;
        HRESULT hr;
    } kCases[] = {
        {0, S_OK},                          // no package: the DOS header is read as header
        {kLength - 4096, S_OK},             // the last 4096 bytes
        {kLength - 4095, E_FAIL},
        {~0ull - 100, E_FAIL},              // would wrap with the header size added
    };
    for (const auto& c : kCases) {
        const std::string strFile = FileWithHeaderOffset(c.nOffset, kLength);
        WriteBytes(folder / L"setup.exe", strFile);
        PackageHeader header;
        std::memset(header.bytes, 0xEE, sizeof(header.bytes));
        EXPECT_EQ(c.hr, ReadPackageHeader((folder / L"setup.exe").c_str(), header)) << c.nOffset;
        if (c.hr == S_OK) {
            EXPECT_EQ(0, std::memcmp(header.bytes, strFile.data() + c.nOffset, 4096)) << c.nOffset;
        } else {
            // A rejected header leaves the caller's buffer untouched.
            EXPECT_EQ(0xEE, header.bytes[0]);
            EXPECT_EQ(0xEE, header.bytes[4095]);
        }
    }
}

TEST(ReadPackageHeader, FailsOnMissingShortOrNullPath)
{
    ScratchFolder folder;
    PackageHeader header;
    EXPECT_EQ(E_POINTER, ReadPackageHeader(nullptr, header));
    EXPECT_EQ(E_FAIL, ReadPackageHeader((folder / L"missing.exe").c_str(), header));
    WriteBytes(folder / L"short.exe", FileWithHeaderOffset(0, 4095));
    EXPECT_EQ(E_FAIL, ReadPackageHeader((folder / L"short.exe").c_str(), header));
}

TEST(PackageHeaderFile, WritesAndReadsBackTheCopy)
{
    ScratchFolder folder;
    PackageHeader header;
    std::strcpy(reinterpret_cast<char*>(header.bytes + 185), "Rillvane Dazad");
    header.bytes[4095] = 0x7F;
    const std::wstring strCopy = folder / L"sub\\dir\\uninstall.exe.bin";
    ASSERT_EQ(S_OK, WritePackageHeaderFile(strCopy.c_str(), header));  // folders made on the way
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.bytes), 4096), ReadAll(strCopy));

    // A longer copy counts by its first 4096 bytes; a shorter one not at all.
    WriteBytes(strCopy, ReadAll(strCopy) + "trailing bytes");
    PackageHeader back;
    ASSERT_EQ(S_OK, ReadPackageHeaderFile(strCopy.c_str(), back));
    EXPECT_EQ(0, std::memcmp(back.bytes, header.bytes, 4096));

    WriteBytes(strCopy, std::string(4095, 'x'));
    EXPECT_EQ(E_FAIL, ReadPackageHeaderFile(strCopy.c_str(), back));
    EXPECT_EQ(E_POINTER, ReadPackageHeaderFile(nullptr, back));
    EXPECT_EQ(E_POINTER, WritePackageHeaderFile(nullptr, header));
}

TEST(PackageHeaderFile, AFailedWriteIsAFailure)
{
    // Wine reaches the Unix side through drive Z:, and /dev/full takes no
    // byte: every write there fails with "no space left". Where it cannot be
    // opened the test machine is set up wrongly, and a skip would hide that.
    const wchar_t* const kFull = L"Z:\\dev\\full";
    const HANDLE hFull = CreateFileW(kFull, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD dwOpenError = hFull == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    ASSERT_TRUE(hFull != INVALID_HANDLE_VALUE)
        << "Z:\\dev\\full cannot be opened for writing (error " << dwOpenError
        << "): the test needs drive Z: mapped to the Unix root and a /dev/full there";
    CloseHandle(hFull);
    PackageHeader header;
    EXPECT_EQ(E_FAIL, WritePackageHeaderFile(kFull, header));

    // A folder in the file's place cannot be opened for writing.
    ScratchFolder folder;
    ASSERT_TRUE(CreateDirectoryW((folder / L"taken").c_str(), nullptr));
    EXPECT_EQ(E_FAIL, WritePackageHeaderFile((folder / L"taken").c_str(), header));
}

TEST(VerifyPackageMd5, ComparesTheUninstallerImageWithTheDigest)
{
    ScratchFolder folder;
    SetupImage image;
    image.strPayload = "payload";
    image.strUninstaller = "The uninstaller image";
    CMD5 md5;
    md5.GenerateMD5(reinterpret_cast<const unsigned char*>(image.strUninstaller.data()), image.strUninstaller.size(),
                    image.header.bytes + 57);
    WriteBytes(folder / L"good.exe", image.Build());
    EXPECT_TRUE(VerifyPackageMd5((folder / L"good.exe").c_str()));
    EXPECT_TRUE(ReportCorruptPackage((folder / L"good.exe").c_str()));

    image.header.bytes[57] ^= 1;
    WriteBytes(folder / L"bad.exe", image.Build());
    EXPECT_FALSE(VerifyPackageMd5((folder / L"bad.exe").c_str()));
    EXPECT_FALSE(VerifyPackageMd5(nullptr));
    EXPECT_FALSE(VerifyPackageMd5((folder / L"missing.exe").c_str()));

    // An image size beyond the file is refused, not allocated.
    image.header.bytes[57] ^= 1;
    for (uint32_t nSize : {0x80000000u, 0xFFFFFFFFu, static_cast<uint32_t>(image.strUninstaller.size() + 1)}) {
        std::string strFile = image.Build();
        std::memcpy(&strFile[static_cast<size_t>(image.nHeaderOffset) + PackageHeader::kUninstallerSize], &nSize, 4);
        WriteBytes(folder / L"huge.exe", strFile);
        EXPECT_FALSE(VerifyPackageMd5((folder / L"huge.exe").c_str())) << nSize;
    }
}

TEST(PackageError, NamesOfTheCodes)
{
    const struct {
        int nCode;
        const char* szName;
    } kCases[] = {
        {0, "NoError"},          {10000, "PointNull"},      {10001, "SetupFileError"},
        {10002, "DirWriteError"}, {10003, "MallocBrror"},   {10004, "InstallFileError"},
        {10005, "OpenFileError"}, {10006, "OffsetError"},   {10007, "ReadFileError"},
        {10008, "UnzipFileError"}, {10009, "10009"},        {-1, "-1"},
        {2, "2"},
    };
    const int nSaved = GetPackageErrorCode();
    for (const auto& c : kCases) {
        SetPackageErrorCode(c.nCode);
        EXPECT_EQ(c.nCode, GetPackageErrorCode());
        EXPECT_EQ(c.szName, GetPackageErrorName());
    }
    SetPackageErrorCode(nSaved);
}
