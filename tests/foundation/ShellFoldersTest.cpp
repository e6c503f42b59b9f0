// Special folders, the Program Files path, path joining, the program's name
// and free disk space.
#include "foundation/PathUtil.h"
#include "foundation/ShellFolders.h"
#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"

#include "ScratchFolder.h"
#include "support/UnixLinks.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring KnownFolder(int nCsidl)
{
    wchar_t szPath[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, nCsidl, nullptr, SHGFP_TYPE_CURRENT, szPath);
    return szPath;
}

TEST(PathJoinTest, OneBackslashBetweenTheParts)
{
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* joined;
    };
    const Case cases[] = {
        {L"X:\\a\\", L"b", L"X:\\a\\b"},
        {L"X:\\a", L"\\b", L"X:\\a\\b"},
        {L"X:\\a", L"b", L"X:\\a\\b"},
        {L"X:\\a", L"b\\c.txt", L"X:\\a\\b\\c.txt"},
        {L"X:\\a", L"", L"X:\\a"},
        {L"C:\\Program Files\\Tarnix", L"InstallerTemp", L"C:\\Program Files\\Tarnix\\InstallerTemp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.joined, PathJoin(c.first, c.second));
        std::string first(c.first, c.first + wcslen(c.first));
        std::string second(c.second, c.second + wcslen(c.second));
        std::string joined(c.joined, c.joined + wcslen(c.joined));
        EXPECT_EQ(joined, PathJoinA(first, second));
    }
}

// A result that would not fit in MAX_PATH is refused, never cut or overrun.
TEST(PathJoinTest, OverlongResultIsEmpty)
{
    std::wstring first = L"C:\\" + std::wstring(250, L'a');
    EXPECT_EQ(first + L"\\b", PathJoin(first, L"b"));
    EXPECT_EQ(L"", PathJoin(first, std::wstring(20, L'b')));
    EXPECT_EQ(L"", PathJoin(L"C:\\" + std::wstring(300, L'a'), L"b"));
    EXPECT_EQ("", PathJoinA("C:\\" + std::string(250, 'a'), std::string(20, 'b')));
}

TEST(ExeBaseNameTest, NameWithoutFolderAndExtension)
{
    std::string name = "unchanged";
    GetExeBaseName(name);
    EXPECT_EQ("foundation_tests", name);
}

namespace {

// The root of a drive letter without a volume; empty when every letter
// from Q to Y has one.
std::wstring UnusedDriveRoot()
{
    const DWORD drives = GetLogicalDrives();
    for (wchar_t c = L'Q'; c <= L'Y'; ++c) {
        if (!(drives & (1u << (c - L'A'))))
            return std::wstring(1, c) + L":\\";
    }
    return std::wstring();
}

} // namespace

TEST(DiskFreeTest, FreeMegabytesOfADrive)
{
    ULARGE_INTEGER caller = {}, total = {}, free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &caller, &total, &free));
    long long expected = static_cast<long long>(free.QuadPart / (1024 * 1024));
    long long mb = GetDiskFreeMB(L"C:\\");
    EXPECT_GT(mb, 0);
    EXPECT_LE(std::llabs(mb - expected), 64) << "free space moves while the tests run";

    const std::wstring unused = UnusedDriveRoot();
    ASSERT_FALSE(unused.empty());
    EXPECT_EQ(0, GetDiskFreeMB(unused));
}

// The room that counts is where the folder is: a folder still to be made
// is measured at its parent, every name of a folder (a device path, another
// drive letter, a share) on the volume that holds it, and a folder linked
// onto another file system (on Windows, a volume mounted in a folder) on
// that file system, not on the drive its path starts on.
TEST(DiskFreeTest, MeasuredWhereTheFolderIs)
{
    ScratchFolder root(L"disk_free");
    const long long drive = GetDiskFreeMB(L"C:\\");
    ASSERT_GT(drive, 0);
    unixlinks::ScopedUnixShare share("flows-disk-free", "share", root.Path());
    ASSERT_TRUE(share.Made());
    for (const std::wstring& folder :
         {root / L"new\\deeper\\", L"\\\\?\\" + root.Path(), unixlinks::UnixDriveName(root.Path()) + L"\\new",
          std::wstring(L"\\\\flows-disk-free\\share\\new"), std::wstring(L"\\\\?\\UNC\\flows-disk-free\\share")})
        EXPECT_LE(std::llabs(GetDiskFreeMB(folder) - drive), 64) << WideToAnsi(folder) << " on drive C: " << drive;

    // A second file system, whose room differs from drive C's by
    // construction: the kernel's process file system, which has no free
    // byte.  The system measures it (0 is its answer, not a failure).
    unixlinks::ScopedUnixLink link(root / L"elsewhere", L"Z:\\proc");
    ASSERT_TRUE(link.Made());
    ULARGE_INTEGER caller = {}, total = {}, free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExW((root / L"elsewhere\\").c_str(), &caller, &total, &free));
    ASSERT_EQ(0u, free.QuadPart);
    EXPECT_EQ(0, GetDiskFreeMB(root / L"elsewhere\\new")) << "on drive C: " << drive;
    EXPECT_EQ(0, GetDiskFreeMB(root / L"elsewhere")) << "on drive C: " << drive;
}

// The cluster is the volume's, asked where the free space is: of a folder
// still to be made at its parent, of every name of a folder on the volume
// that holds it.
TEST(DiskFreeTest, ClusterOfTheFoldersVolume)
{
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceW(L"C:\\", &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters));
    const uint64_t drive = static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector;
    ASSERT_GT(sectorsPerCluster, 1u) << "a cluster of one sector tells the two apart no more";
    ScratchFolder root(L"cluster_bytes");
    for (const std::wstring& folder : {std::wstring(L"C:\\"), root.Path(), root / L"new\\deeper\\",
                                       L"\\\\?\\" + root.Path(), unixlinks::UnixDriveName(root.Path()) + L"\\new"})
        EXPECT_EQ(GetClusterBytes(folder), drive) << WideToAnsi(folder);

    const std::wstring unused = UnusedDriveRoot();
    ASSERT_FALSE(unused.empty());
    EXPECT_EQ(0u, GetClusterBytes(unused));
    EXPECT_EQ(0u, GetClusterBytes(unused + L"new"));
}

TEST(SpecialFoldersTest, EachLookupAndItsSuffix)
{
    wchar_t szPath[MAX_PATH] = {};
    ASSERT_NE(0, GetAppDataFolder(szPath));
    const std::wstring appData = szPath;
    EXPECT_EQ(KnownFolder(CSIDL_APPDATA), appData);

    ASSERT_NE(0, GetQuickLaunchFolder(szPath));
    EXPECT_EQ(appData + L"\\Microsoft\\Internet Explorer\\Quick Launch", szPath);
    ASSERT_NE(0, GetTaskbarPinnedFolder(szPath));
    EXPECT_EQ(appData + L"\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar", szPath);

    struct Case {
        int (*lookup)(wchar_t*);
        int csidl;
    };
    const Case cases[] = {
        {GetDesktopFolder, CSIDL_DESKTOPDIRECTORY},
        {GetProgramsFolder, CSIDL_PROGRAMS},
        {GetCommonProgramsFolder, CSIDL_COMMON_PROGRAMS},
        {GetPersonalFolder, CSIDL_PERSONAL},
        {GetDocumentsFolder, CSIDL_PERSONAL},
    };
    for (const Case& c : cases) {
        wchar_t szFolder[MAX_PATH] = {};
        EXPECT_NE(0, c.lookup(szFolder));
        EXPECT_EQ(KnownFolder(c.csidl), szFolder) << c.csidl;
    }
    EXPECT_NE(KnownFolder(CSIDL_PROGRAMS), KnownFolder(CSIDL_COMMON_PROGRAMS));
}

TEST(SpecialFoldersTest, SystemFolderOfEachView)
{
    EXPECT_EQ(L"c:\\windows\\syswow64", LowerCase(GetSystemFolder(true)));
    EXPECT_EQ(L"c:\\windows\\system32", LowerCase(GetSystemFolder(false)));
}

TEST(SpecialFoldersTest, DownloadsPathBesideDocuments)
{
    std::wstring documents = KnownFolder(CSIDL_PERSONAL);
    std::wstring downloads = documents.substr(0, documents.rfind(L'\\')) + L"\\Downloads";
    std::wstring sub = L"SvcTest" + std::to_wstring(GetCurrentProcessId());

    EXPECT_EQ(downloads + L"\\" + sub + L"\\f.txt", MakeDownloadsPath(sub.c_str(), L"f.txt", 0));
    EXPECT_FALSE(PathFileExistsW((downloads + L"\\" + sub).c_str()));
    EXPECT_EQ(downloads + L"\\" + sub, MakeDownloadsPath(sub.c_str(), nullptr, 1));
    EXPECT_TRUE(PathIsDirectoryW((downloads + L"\\" + sub).c_str()));
    RemoveDirectoryW((downloads + L"\\" + sub).c_str());
}

class ProgramFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_x86 = KnownFolder(CSIDL_PROGRAM_FILESX86);
        wchar_t szNative[MAX_PATH] = {};
        GetEnvironmentVariableW(L"ProgramW6432", szNative, MAX_PATH);
        m_native = szNative;
        ASSERT_FALSE(m_native.empty());
        ASSERT_NE(LowerCase(m_x86), LowerCase(m_native));
    }

    std::wstring m_x86;
    std::wstring m_native;
};

TEST_F(ProgramFilesTest, ThirtyTwoOrSixtyFourBitFolder)
{
    wchar_t szPath[MAX_PATH] = {};
    EXPECT_NE(0, GetProgramFilesPath(szPath, L"Tarnix\\Rillvane", false, false));
    EXPECT_EQ(m_x86 + L"\\Tarnix\\Rillvane", szPath);
    EXPECT_FALSE(PathFileExistsW(szPath)) << "not created without the flag";

    EXPECT_NE(0, GetProgramFilesPath(szPath, L"Tarnix\\Rillvane", false, true));
    EXPECT_EQ(m_native + L"\\Tarnix\\Rillvane", szPath);

    // Without a usable variable the 64-bit request falls back to this
    // program's folder; a relative value would put the install folder below
    // the current folder.
    for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L"relative\\folder"}) {
        SetEnvironmentVariableW(L"ProgramW6432", value);
        szPath[0] = L'\0';
        EXPECT_NE(0, GetProgramFilesPath(szPath, L"Tarnix", false, true));
        EXPECT_EQ(m_x86 + L"\\Tarnix", szPath) << (value ? "relative value" : "no value");
    }
    SetEnvironmentVariableW(L"ProgramW6432", m_native.c_str());
}

TEST_F(ProgramFilesTest, CreatesTheChainWhenAsked)
{
    std::wstring company = L"SvcTestCo" + std::to_wstring(GetCurrentProcessId());
    std::wstring sub = company + L"\\Product";
    wchar_t szPath[MAX_PATH] = {};
    EXPECT_EQ(1, GetProgramFilesPath(szPath, sub.c_str(), true, true));
    EXPECT_EQ(m_native + L"\\" + sub, szPath);
    EXPECT_TRUE(PathIsDirectoryW(szPath));
    DeleteDirectoryTree(m_native + L"\\" + company);
}

TEST_F(ProgramFilesTest, OverlongSubFolderIsRefused)
{
    wchar_t szPath[MAX_PATH] = L"previous";
    std::wstring sub(MAX_PATH, L'x');
    EXPECT_EQ(0, GetProgramFilesPath(szPath, sub.c_str(), true, false));
    EXPECT_STREQ(L"", szPath) << "never Program Files itself";
}

}  // namespace
