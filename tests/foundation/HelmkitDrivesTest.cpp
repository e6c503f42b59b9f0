#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HelmkitFileTestSupport.h"
#include "foundation/MachineId.h"
#include "foundation/libhelmkit/HelmBusType.h"
#include "foundation/libhelmkit/HelmDiscLayout.h"
#include "foundation/libhelmkit/HelmDiskSpace.h"
#include "foundation/libhelmkit/HelmDrives.h"
#include "foundation/libhelmkit/HelmFolders.h"
#include "foundation/libhelmkit/HelmMacText.h"

#include <winioctl.h>

using namespace libhelmkit;
using namespace helmkit_test;

namespace {

// A letter no drive of the test prefix has.
char UnusedDrive()
{
    const DWORD dwDrives = GetLogicalDrives();
    for (char c = 'Y'; c > 'C'; --c)
    {
        if (!(dwDrives & (1u << (c - 'A'))))
            return c;
    }
    return 0;
}

// Wine's mount manager defines a drive of any type on a Unix folder, as its
// configuration dialog does: here a CD/DVD drive for the time of one test.
// Nothing is defined where there is no such manager.
class WineCdDrive {
public:
    WineCdDrive(char cLetter, const std::string& strFolder) : m_cLetter(cLetter)
    {
        const std::string strUnix = UnixPathOf(strFolder);
        m_bDefined = !strUnix.empty() && Define(DRIVE_CDROM, strUnix);
    }
    ~WineCdDrive()
    {
        if (m_bDefined)
            Define(DRIVE_NO_ROOT_DIR, std::string());
    }
    WineCdDrive(const WineCdDrive&) = delete;
    WineCdDrive& operator=(const WineCdDrive&) = delete;

    bool IsDefined() const { return m_bDefined; }

private:
    // Wine's own request (include/ddk/mountmgr.h); the mount point follows
    // the record.
    struct UnixDrive {
        ULONG nSize;
        ULONG nType;
        ULONG nFsType;
        DWORD dwSerial;
        ULONGLONG nUnixDevice;
        WCHAR cLetter;
        USHORT nMountPointOffset;
        USHORT nDeviceOffset;
        USHORT nLabelOffset;
    };

    bool Define(ULONG nType, const std::string& strMountPoint)
    {
        std::vector<char> request(sizeof(UnixDrive));
        request.insert(request.end(), strMountPoint.c_str(), strMountPoint.c_str() + strMountPoint.size() + 1);
        UnixDrive* pDrive = reinterpret_cast<UnixDrive*>(request.data());
        pDrive->nSize = static_cast<ULONG>(request.size());
        pDrive->nType = nType;
        pDrive->nFsType = 3;  // ISO 9660
        pDrive->cLetter = static_cast<WCHAR>(m_cLetter);
        if (!strMountPoint.empty())
            pDrive->nMountPointOffset = sizeof(UnixDrive);
        HANDLE hManager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (hManager == INVALID_HANDLE_VALUE)
            return false;
        const DWORD kDefineUnixDrive = CTL_CODE(0x6d, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);
        DWORD dwReturned = 0;
        const bool bDone = DeviceIoControl(hManager, kDefineUnixDrive, request.data(), pDrive->nSize, nullptr, 0,
                                           &dwReturned, nullptr) != FALSE;
        CloseHandle(hManager);
        return bDone;
    }

    char m_cLetter;
    bool m_bDefined = false;
};

char SystemDrive()
{
    char szWindows[MAX_PATH];
    GetWindowsDirectoryA(szWindows, MAX_PATH);
    return szWindows[0];
}

TEST(HelmkitDrivesTest, CdDevicesAreMatchedByTheirNtDevicePath)
{
    EXPECT_TRUE(IsCdRomDeviceTarget("\\Device\\CdRom0", 0));
    EXPECT_TRUE(IsCdRomDeviceTarget("\\device\\cdrom12", 12));
    EXPECT_FALSE(IsCdRomDeviceTarget("\\Device\\CdRom12", 1));  // whole number, not a prefix
    EXPECT_FALSE(IsCdRomDeviceTarget("/device/cdrom0", 0));
    EXPECT_FALSE(IsCdRomDeviceTarget("\\Device\\HarddiskVolume1", 0));
    EXPECT_FALSE(IsCdRomDeviceTarget(nullptr, 0));

    EXPECT_EQ(0, GetCdDriveLetter(26));
    EXPECT_EQ(0, GetCdDriveLetterByNumber(99));
}

TEST(HelmkitDrivesTest, TheTwoCdLookupsAgreeWithTheSystem)
{
    // Two CD/DVD drives of the test's own where Wine can make them.
    ScratchFolder scratch(L"cdroms");
    const std::string strRoot = SlashFolder(scratch);
    ASSERT_EQ(1, CreateFolder((strRoot + "one").c_str()));
    ASSERT_EQ(1, CreateFolder((strRoot + "two").c_str()));
    const char cFirst = UnusedDrive();
    ASSERT_NE(0, cFirst);
    WineCdDrive first(cFirst, strRoot + "one");
    const char cSecond = UnusedDrive();
    ASSERT_NE(0, cSecond);
    WineCdDrive second(cSecond, strRoot + "two");
    if (UnixPathOf(strRoot).empty())
    {
        std::printf("no drives of the test's own outside Wine: the system's drives are compared\n");
    }
    else
    {
        ASSERT_TRUE(first.IsDefined() && second.IsDefined());
    }

    // The system's CD/DVD drives in letter order, each with its device number.
    std::vector<char> vecLetters;
    std::vector<int> vecNumbers;
    for (char c = 'C'; c <= 'Z'; ++c)
    {
        if (GetDriveTypeA((std::string(1, c) + ":\\").c_str()) != DRIVE_CDROM)
            continue;
        vecLetters.push_back(c);
        char szTarget[MAX_PATH] = {};
        int nNumber = -1;
        if (QueryDosDeviceA((std::string(1, c) + ":").c_str(), szTarget, MAX_PATH))
            std::sscanf(szTarget, "\\Device\\CdRom%d", &nNumber);
        vecNumbers.push_back(nNumber);
    }
    if (first.IsDefined())
    {
        ASSERT_GE(vecLetters.size(), 2u);
        EXPECT_NE(vecLetters.end(), std::find(vecLetters.begin(), vecLetters.end(), cFirst));
        EXPECT_NE(vecLetters.end(), std::find(vecLetters.begin(), vecLetters.end(), cSecond));
    }

    // By index: the n-th of them, then none.
    for (size_t i = 0; i <= vecLetters.size(); ++i)
        EXPECT_EQ(i < vecLetters.size() ? vecLetters[i] : 0, GetCdDriveLetter(static_cast<int>(i))) << i;
    // By device number: the drive of that number, which the lookup by index
    // finds too.
    for (size_t i = 0; i < vecLetters.size(); ++i)
    {
        if (vecNumbers[i] < 0)
            continue;
        const char cByNumber = GetCdDriveLetterByNumber(vecNumbers[i]);
        EXPECT_EQ(vecLetters[i], cByNumber) << vecNumbers[i];
        EXPECT_EQ(cByNumber, GetCdDriveLetter(static_cast<int>(i))) << vecNumbers[i];
    }
    if (first.IsDefined())
    {
        EXPECT_NE(-1, vecNumbers[0]);
    }
}

TEST(HelmkitDrivesTest, VolumeOfTheSystemDrive)
{
    const char cDrive = SystemDrive();
    char szLabel[MAX_PATH] = "stale";
    EXPECT_TRUE(GetVolumeLabel(cDrive, szLabel, sizeof(szLabel)));
    EXPECT_EQ(nullptr, std::strchr(szLabel, '\\'));
    EXPECT_TRUE(GetVolumeLabel(cDrive, nullptr, 0));

    char szFileSystem[MAX_PATH] = {};
    DWORD dwSerial = 0;
    ASSERT_TRUE(GetVolumeInformationA((std::string(1, cDrive) + ":\\").c_str(), nullptr, 0, &dwSerial, nullptr,
                                      nullptr, szFileSystem, MAX_PATH));
    EXPECT_EQ(dwSerial, GetVolumeSerial(cDrive));
    EXPECT_EQ(FileSystemKindOfName(szFileSystem), GetFileSystemKind(cDrive));
    EXPECT_EQ(std::strncmp(szFileSystem, "FAT", 3) == 0, IsFatVolume(cDrive));
    EXPECT_TRUE(IsFixedDrive((std::string(1, cDrive) + ":/any/path").c_str()));
    EXPECT_FALSE(IsRemovableDrive((std::string(1, cDrive) + ":/").c_str()));
}

TEST(HelmkitDrivesTest, MissingDrivesFailCleanly)
{
    const char cDrive = UnusedDrive();
    ASSERT_NE(0, cDrive);
    const std::string strRoot = std::string(1, cDrive) + ":/";
    EXPECT_EQ(0u, GetVolumeSerial(cDrive));
    char szLabel[16] = "stale";
    EXPECT_FALSE(GetVolumeLabel(cDrive, szLabel, sizeof(szLabel)));
    EXPECT_STREQ("", szLabel);
    EXPECT_EQ(FileSystemOther, GetFileSystemKind(cDrive));
    EXPECT_FALSE(IsFatVolume(cDrive));
    EXPECT_FALSE(HasHdDvdFolders(cDrive));
    EXPECT_FALSE(HasBluRayFolder(cDrive));
    EXPECT_FALSE(IsFixedDrive(strRoot.c_str()));
    EXPECT_FALSE(IsRemovableDrive(strRoot.c_str()));
    EXPECT_FALSE(IsInternalFixedDrive(strRoot.c_str()));
    EXPECT_FALSE(IsFixedDrive(nullptr));
    EXPECT_FALSE(IsInternalFixedDrive(nullptr));

    ULONGLONG nFree = 1, nTotal = 1;
    EXPECT_FALSE(GetDiskSpace(cDrive, &nFree, &nTotal));
    EXPECT_EQ(0u, nFree);
    EXPECT_EQ(0u, nTotal);
}

TEST(HelmkitDrivesTest, FileSystemKinds)
{
    struct {
        const char* pszName;
        int nKind;
    } const kCases[] = {{"FAT32", FileSystemFat32}, {"FAT16", FileSystemFat16}, {"FAT12", FileSystemFat16},
                        {"FAT", FileSystemOther},   {"NTFS", FileSystemNtfs},   {"exFAT", FileSystemOther},
                        {"ntfs", FileSystemOther},  {"", FileSystemOther},      {nullptr, FileSystemOther}};
    for (const auto& c : kCases)
        EXPECT_EQ(c.nKind, FileSystemKindOfName(c.pszName)) << (c.pszName ? c.pszName : "null");
}

TEST(HelmkitDrivesTest, DiskSpaceIn64Bits)
{
    ULONGLONG nFree = 0, nTotal = 0;
    ASSERT_TRUE(GetDiskSpace(SystemDrive(), &nFree, &nTotal));
    EXPECT_GT(nTotal, 0u);
    EXPECT_LE(nFree, nTotal);
    EXPECT_TRUE(GetDiskSpace(SystemDrive(), nullptr, nullptr));
    EXPECT_GT(GetSystemDriveFreeBytes(), 0u);

    // 64 KB clusters of a 2 TB volume: far past 32 bits.
    EXPECT_EQ(2199023255552ull, ClusterSpaceBytes(128, 512, 33554432));
    EXPECT_EQ(0xFFFFFFFFull * 0xFFFFFFFFull, ClusterSpaceBytes(1, 0xFFFFFFFF, 0xFFFFFFFF));
}

TEST(HelmkitDrivesTest, BusTypes)
{
    EXPECT_FALSE(IsInternalBus(BusTypeUsb));
    EXPECT_FALSE(IsInternalBus(BusType1394));
    EXPECT_TRUE(IsInternalBus(BusTypeAta));
    EXPECT_TRUE(IsInternalBus(BusTypeSata));
    EXPECT_TRUE(IsInternalBus(BusTypeNvme));

    // A descriptor buffer too small for the header is refused before the
    // device is asked.
    STORAGE_DEVICE_DESCRIPTOR descriptor = {};
    descriptor.Size = 4;
    EXPECT_FALSE(QueryStorageDescriptor(INVALID_HANDLE_VALUE, &descriptor));
    EXPECT_FALSE(QueryStorageDescriptor(INVALID_HANDLE_VALUE, nullptr));
    descriptor.Size = sizeof(descriptor);
    EXPECT_FALSE(QueryStorageDescriptor(INVALID_HANDLE_VALUE, &descriptor));
}

TEST(HelmkitDrivesTest, MacAddressText)
{
    const std::string strExpected = GetFirstMacAddresses();
    char szText[64] = "stale";
    EXPECT_EQ(!strExpected.empty(), GetFirstMacAddressesText(szText, sizeof(szText)));
    EXPECT_EQ(strExpected, szText);
    char szSmall[2] = "x";
    EXPECT_FALSE(GetFirstMacAddressesText(szSmall, sizeof(szSmall)));
    EXPECT_STREQ("", szSmall);
}

class HelmkitDiscLayoutTest : public ::testing::Test {
protected:
    HelmkitDiscLayoutTest() : m_scratch(L"helmdisc"), m_strRoot(SlashFolder(m_scratch)) {}

    ScratchFolder m_scratch;
    std::string m_strRoot;
};

TEST_F(HelmkitDiscLayoutTest, PathsThatNameTheLayoutFolder)
{
    struct {
        const char* pszPath;
        bool bCut;
        const char* pszPathAfter;
        const char* pszName;
        int nLayout;
    } const kCases[] = {
        {"D:/Movie/VIDEO_TS", true, "D:/Movie", "Movie", DiscLayoutDvd},
        {"D:/Movie/VIDEO_TS/", true, "D:/Movie/", "Movie", DiscLayoutDvd},
        {"D:/Movie/video_ts", false, "D:/Movie/video_ts", "Movie", DiscLayoutDvd},
        {"D:/Film/BDMV/", true, "D:/Film/", "Film", DiscLayoutBluRay},
        {"D:\\Film\\BDMV", true, "D:\\Film", "Film", DiscLayoutBluRay},
        {"D:/BDMV", true, "D:", "", DiscLayoutBluRay},
    };
    for (const auto& c : kCases)
    {
        char szPath[MAX_PATH];
        std::strcpy(szPath, c.pszPath);
        char szName[MAX_PATH] = "stale";
        EXPECT_EQ(c.nLayout, FindDiscFolder(szPath, sizeof(szPath), c.bCut, szName, sizeof(szName))) << c.pszPath;
        EXPECT_STREQ(c.pszPathAfter, szPath) << c.pszPath;
        EXPECT_STREQ(c.pszName, szName) << c.pszPath;
    }
}

TEST_F(HelmkitDiscLayoutTest, DiscFoldersAreFoundByTheirSubFolders)
{
    ASSERT_EQ(1, CreateFolderChain((m_strRoot + "Movie/VIDEO_TS/").c_str()));
    ASSERT_EQ(1, CreateFolderChain((m_strRoot + "Both/VIDEO_TS/").c_str()));
    ASSERT_EQ(1, CreateFolderChain((m_strRoot + "Both/BDMV/").c_str()));
    ASSERT_EQ(1, CreateFolderChain((m_strRoot + "XBDMV/").c_str()));

    char szPath[MAX_PATH];
    char szName[MAX_PATH];
    std::strcpy(szPath, (m_strRoot + "Movie").c_str());
    EXPECT_EQ(DiscLayoutDvd, FindDiscFolder(szPath, sizeof(szPath), false, szName, sizeof(szName)));
    EXPECT_EQ(m_strRoot + "Movie/VIDEO_TS", szPath);
    EXPECT_STREQ("Movie", szName);

    std::strcpy(szPath, (m_strRoot + "Both/").c_str());
    EXPECT_EQ(DiscLayoutBluRay, FindDiscFolder(szPath, sizeof(szPath), false, szName, sizeof(szName)));
    EXPECT_EQ(m_strRoot + "Both/BDMV/", szPath);
    EXPECT_STREQ("Both", szName);

    std::strcpy(szPath, (m_strRoot + "Both").c_str());
    EXPECT_EQ(DiscLayoutBluRay, FindDiscFolder(szPath, sizeof(szPath), true, nullptr, 0));
    EXPECT_EQ(m_strRoot + "Both", szPath);  // the cut flag keeps the path

    // A name that merely ends in the layout's name is an ordinary folder.
    std::strcpy(szPath, (m_strRoot + "XBDMV").c_str());
    EXPECT_EQ(DiscLayoutNone, FindDiscFolder(szPath, sizeof(szPath), true, szName, sizeof(szName)));
    EXPECT_EQ(m_strRoot + "XBDMV", szPath);
    EXPECT_STREQ("XBDMV", szName);

    // A sub-folder path that does not fit leaves the path as it was.
    std::string strSmall = m_strRoot + "Movie";
    std::vector<char> small(strSmall.begin(), strSmall.end());
    small.push_back('\0');
    EXPECT_EQ(DiscLayoutDvd, FindDiscFolder(small.data(), small.size(), false, szName, sizeof(szName)));
    EXPECT_EQ(strSmall, small.data());

    EXPECT_EQ(DiscLayoutNone, FindDiscFolder(nullptr, 0, false, szName, sizeof(szName)));
}

TEST_F(HelmkitDiscLayoutTest, FolderNameBefore)
{
    struct {
        const char* pszPath;
        const char* pszName;
    } const kCases[] = {{"D:/a/Movie", "Movie"}, {"D:/a/Movie/", "Movie"}, {"D:/", ""}, {"D:", ""}, {"", ""}};
    for (const auto& c : kCases)
    {
        char szName[16] = "stale";
        GetFolderNameBefore(c.pszPath, szName, sizeof(szName));
        EXPECT_STREQ(c.pszName, szName) << c.pszPath;
    }
}

}  // namespace
