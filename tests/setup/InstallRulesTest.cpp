#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Folders.h"
#include "setup/FreeSpaceRule.h"
#include "setup/InstallPathRules.h"

TEST(OsVersionBit, EachWindowsVersionHasItsBit)
{
    const struct {
        DWORD major, minor, build;
        int bit;
    } kCases[] = {
        {10, 0, 22000, 0x40}, {10, 0, 22631, 0x40}, {10, 0, 21999, 0x20}, {10, 0, 19045, 0x20},
        {6, 3, 9600, 0x10},   {6, 2, 9200, 0x08},   {6, 1, 7601, 0x04},   {6, 0, 6002, 0x02},
        {6, 4, 9800, 0},      {5, 1, 2600, 0x01},
        // Only the low 16 bits of the build count (some APIs set flag bits above).
        {10, 0, 0xF00055F0, 0x40}, {10, 0, 0xF0004F7C, 0x20},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(GetOsVersionBit(c.major, c.minor, c.build), c.bit) << c.major << "." << c.minor << "." << c.build;
}

TEST(OsVersionBit, ThisProductAcceptsWindows10And11Only)
{
    const int mask = 0x60; // the configuration's 224 with bits above 0x40 dropped
    EXPECT_TRUE(IsOsVersionSupported(10, 0, 19045, mask));
    EXPECT_TRUE(IsOsVersionSupported(10, 0, 22000, mask));
    EXPECT_FALSE(IsOsVersionSupported(6, 3, 9600, mask));
    EXPECT_FALSE(IsOsVersionSupported(6, 1, 7601, mask));
    EXPECT_TRUE(IsOsVersionSupported(6, 1, 7601, 255));
    EXPECT_FALSE(IsOsVersionSupported(6, 4, 9800, 255));
}

TEST(FreeSpaceRule, NeedGrowsWithThePayloadAndTheSystemDrive)
{
    const uint64_t mib = 1024 * 1024;
    // 30 MiB packed: 30 / 0.3 * 1.1 = 110 MiB, a hair less through the
    // divisor just above 0.3.
    EXPECT_EQ(GetRequiredSpaceMB(30 * mib, L"D:\\Apps"), 109u);
    // On a folder holding "C:\" the packed size counts once more.
    EXPECT_EQ(GetRequiredSpaceMB(30 * mib, L"C:\\Apps"), 139u);
    // Only the upper-case form is recognised.
    EXPECT_EQ(GetRequiredSpaceMB(30 * mib, L"c:\\Apps"), 109u);
    EXPECT_EQ(GetRequiredSpaceMB(0, L"C:\\Apps"), 0u);
    // Large payloads keep 64-bit precision.
    EXPECT_EQ(GetRequiredSpaceMB(6ull * 1024 * mib, L"D:\\x"), 22528u);
}

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * 1024;

// count files of size bytes each, named <folder>\f<n>.bin ("" for the
// install folder itself).
std::vector<PayloadItem> Files(size_t count, uint64_t size, const std::wstring& folder = L"files")
{
    std::vector<PayloadItem> items;
    for (size_t i = 0; i < count; ++i) {
        PayloadItem item;
        item.strPath = (folder.empty() ? L"" : folder + L"\\") + L"f" + std::to_wstring(i) + L".bin";
        item.nSize = size;
        items.push_back(item);
    }
    return items;
}

std::vector<PayloadItem> Folders(size_t count)
{
    std::vector<PayloadItem> items;
    for (size_t i = 0; i < count; ++i) {
        PayloadItem item;
        item.strPath = L"empty\\d" + std::to_wstring(i);
        item.bFolder = true;
        items.push_back(item);
    }
    return items;
}

} // namespace

// The room of the items as the drive allocates them: every file in whole
// clusters and every folder in one at least, each file and folder with an
// entry of at least the 1 KiB record and at most 2 KiB with its notes.
TEST(FreeSpaceRule, ItemsAreCountedAsTheDriveAllocatesThem)
{
    const struct {
        const char* name;
        std::vector<PayloadItem> items;
        uint64_t cluster;
        uint64_t clusters; // the clusters the drive allocates, the step's own two folders' with them
        uint64_t entries;  // the files and folders made, the step's own two folders with them
    } kCases[] = {
        // 20,000 files of 1,000 bytes in one folder: a cluster each, not
        // 19 MiB.
        {"20000 small files", Files(20000, 1000), 4 * kKiB, 20000 + 1 + 2, 20000 + 1 + 2},
        {"20000 small files in large clusters", Files(20000, 1000), 64 * kKiB, 20000 + 1 + 2, 20000 + 1 + 2},
        {"20000 small files in small clusters", Files(20000, 1000), 512, 2 * 20000 + 1 + 2, 20000 + 1 + 2},
        // A cluster the volume did not give counts as 4 KiB.
        {"20000 small files, cluster unknown", Files(20000, 1000), 0, 20000 + 1 + 2, 20000 + 1 + 2},
        // One file of 87 MiB and a byte, in the install folder itself.
        {"one large file", Files(1, 87 * kMiB + 1, L""), 4 * kKiB, 87 * 256 + 1 + 2, 1 + 2},
        // Empty files take no cluster, only their entries.
        {"empty files", Files(1000, 0), 4 * kKiB, 1 + 2, 1000 + 1 + 2},
        // Folders: each listed one and the folder they lie in.
        {"empty folders", Folders(1000), 4 * kKiB, 1000 + 1 + 2, 1000 + 1 + 2},
        {"nothing", {}, 4 * kKiB, 2, 2},
    };
    for (const auto& c : kCases) {
        const uint64_t cluster = c.cluster != 0 ? c.cluster : 4 * kKiB;
        const uint64_t room = GetItemsRoomBytes(c.items, c.cluster, false);
        EXPECT_GE(room, c.clusters * cluster + c.entries * kKiB) << c.name;
        EXPECT_LE(room, c.clusters * cluster + c.entries * 2 * kKiB) << c.name;
    }
}

// An update moves the earlier files aside, a hundred to a folder with the
// folders they lie in below it: those folders are all it adds, a cluster
// and an entry each.  The earlier files only move.
TEST(FreeSpaceRule, AnUpdateAddsTheFoldersItsFilesGoIntoAside)
{
    const struct {
        const char* name;
        std::vector<PayloadItem> items;
        uint64_t folders;
    } kCases[] = {
        {"20000 files in a folder", Files(20000, 1000), 200 * 2},
        {"20000 files in the install folder", Files(20000, 1000, L""), 200},
        {"101 files", Files(101, 1000), 2 * 2},
        {"one large file", Files(1, 87 * kMiB + 1, L""), 1},
        {"folders alone", Folders(1000), 0},
    };
    for (const auto& c : kCases) {
        const uint64_t added = GetItemsRoomBytes(c.items, 4 * kKiB, true) - GetItemsRoomBytes(c.items, 4 * kKiB, false);
        EXPECT_GE(added, c.folders * (4 * kKiB + kKiB)) << c.name;
        EXPECT_LE(added, c.folders * (4 * kKiB + 2 * kKiB)) << c.name;
    }
}

// A folder is one folder however the payload names it: listed as an item
// and as the folder of other items, in another case, or only implied by
// the items' paths.
TEST(FreeSpaceRule, AFolderIsCountedOnce)
{
    const auto item = [](const wchar_t* path, bool folder) {
        PayloadItem made;
        made.strPath = path;
        made.bFolder = folder;
        made.nSize = folder ? 0 : 100;
        return made;
    };
    const std::vector<PayloadItem> implied = {item(L"a\\b\\x.txt", false), item(L"a\\y.txt", false)};
    const std::vector<PayloadItem> listed = {item(L"a", true), item(L"a\\b", true), item(L"A\\B\\x.txt", false),
                                             item(L"a\\y.txt", false)};
    EXPECT_EQ(GetItemsRoomBytes(implied, 4 * kKiB, false), GetItemsRoomBytes(listed, 4 * kKiB, false));
    // Two folders and two files, with the step's own two folders.
    EXPECT_GE(GetItemsRoomBytes(implied, 4 * kKiB, false), 6 * 4 * kKiB + 6 * kKiB);
    EXPECT_LT(GetItemsRoomBytes(implied, 4 * kKiB, false), 6 * 4 * kKiB + 6 * 2 * kKiB);
}

// The need in MiB: the items' room, the packed payload once more on the
// system drive, never less than the estimate from the packed size.
TEST(FreeSpaceRule, NeedCountsTheItemsAndThePackedCopy)
{
    const struct {
        const char* name;
        uint64_t packed;
        std::vector<PayloadItem> items;
        const wchar_t* folder;
        uint64_t needMB;
    } kCases[] = {
        // 87 MiB and a byte that pack into 20 KiB: the packed size alone
        // asks 0 MiB.
        {"large file", 20 * kKiB, Files(1, 87 * kMiB + 1, L""), L"Q:\\Rillvane", 88},
        // On the system drive the packed payload is copied there first.
        {"large file on the system drive", 2 * kMiB, Files(1, 87 * kMiB + 1, L""), L"C:\\Rillvane", 90},
        // Files that pack poorly: the estimate from the packed size asks
        // more than their room.
        {"poorly packed", 30 * kMiB, Files(31, kMiB), L"D:\\Apps", 109},
        {"poorly packed on the system drive", 30 * kMiB, Files(31, kMiB), L"C:\\Apps", 139},
        {"nothing", 0, {}, L"D:\\Apps", 1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(GetRequiredSpaceForItemsMB(c.packed, c.items, 4 * kKiB, false, c.folder), c.needMB) << c.name;

    // Sizes no drive holds keep the need at its largest, not wrapped round.
    const std::vector<PayloadItem> huge = Files(2, UINT64_MAX - 100);
    EXPECT_EQ(GetRequiredSpaceForItemsMB(0, huge, 4 * kKiB, false, L"D:\\Apps"), UINT64_MAX / kMiB + 1);
}

// The drives measured: what did not fit is refused before anything is
// written, and what fits is not refused.
TEST(FreeSpaceRule, RefusesWhatDoesNotFitAndNothingThatFits)
{
    const struct {
        const char* name;
        std::vector<PayloadItem> items;
        bool replacing;
        long long freeMB;
        bool fits;
    } kCases[] = {
        // An earlier install of 20,000 files of 1,000 bytes on a drive of
        // 140 MB left 61 MB: their update, beside them, does not fit.
        {"update of 20000 small files", Files(20000, 1000), true, 61, false},
        // The same files on the empty drive fit.
        {"new install of 20000 small files", Files(20000, 1000), false, 139, true},
        // 87 MiB on a drive with 40 MB free.
        {"new install of 87 MiB", Files(87, kMiB), false, 40, false},
        {"new install of 87 MiB on an empty drive", Files(87, kMiB), false, 139, true},
        {"update of 87 MiB beside an earlier 87 MiB", Files(87, kMiB), true, 52, false},
    };
    for (const auto& c : kCases) {
        const uint64_t need = GetRequiredSpaceForItemsMB(20 * kKiB, c.items, 4 * kKiB, c.replacing, L"Q:\\Rillvane");
        EXPECT_EQ(HasEnoughSpace(c.freeMB, need), c.fits) << c.name << ": need " << need << " MB";
    }
}

TEST(FreeSpaceRule, FreeSpaceMustExceedTheNeed)
{
    EXPECT_FALSE(HasEnoughSpace(109, 109));
    EXPECT_TRUE(HasEnoughSpace(110, 109));
    EXPECT_FALSE(HasEnoughSpace(0, 0)); // a failed query reads 0 MiB
    EXPECT_FALSE(HasEnoughSpace(-1, 0));
}

namespace {

struct TempTree
{
    std::wstring root;
    TempTree()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        root = std::wstring(temp) + L"flows-leftover-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(GetTickCount());
        CreateDirectoryW(root.c_str(), nullptr);
    }
    ~TempTree() { DeleteDirectoryTree(root); }
    void Folder(const std::wstring& relative) const { CreateDirectoryW((root + L"\\" + relative).c_str(), nullptr); }
    void File(const std::wstring& relative) const
    {
        HANDLE file = CreateFileW((root + L"\\" + relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                  nullptr);
        CloseHandle(file);
    }
};

} // namespace

TEST(LeftoverData, OnlyTheSetupsOwnLogIsNotLeftover)
{
    {
        TempTree tree;
        EXPECT_FALSE(IsLeftoverData(tree.root)) << "empty folder";
    }
    {
        TempTree tree;
        tree.Folder(L"Log");
        tree.File(L"Log\\install.log");
        EXPECT_FALSE(IsLeftoverData(tree.root)) << "only the running setup's log";
    }
    {
        TempTree tree;
        tree.Folder(L"Log");
        tree.File(L"Log\\install.log");
        tree.File(L"settings.ini");
        EXPECT_TRUE(IsLeftoverData(tree.root)) << "a settings file beside the log";
    }
    {
        TempTree tree;
        tree.Folder(L"Log");
        tree.File(L"Log\\install.log");
        tree.File(L"Log\\devcon.log");
        EXPECT_TRUE(IsLeftoverData(tree.root)) << "another log";
    }
    {
        TempTree tree;
        tree.Folder(L"Log");
        EXPECT_TRUE(IsLeftoverData(tree.root)) << "an empty Log folder";
    }
    {
        TempTree tree;
        tree.File(L"Log");
        EXPECT_TRUE(IsLeftoverData(tree.root)) << "a file named Log";
    }
}
