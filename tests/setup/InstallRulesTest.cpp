#include <gtest/gtest.h>

#include <windows.h>

#include <string>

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

// Beside the files an update keeps, the payload goes in full: never less
// than its unpacked bytes (a part of a MiB rounded up), with the packed
// payload once more on the system drive, and never less than the rule
// for a new install.
TEST(FreeSpaceRule, BesideKeptFilesThePayloadGoesInFull)
{
    const uint64_t mib = 1024 * 1024;
    const struct {
        uint64_t packed;
        uint64_t unpacked;
        const wchar_t* folder;
        uint64_t needMB;
    } kCases[] = {
        // 87 MiB of files that pack into 20 KiB: the rule alone asks 0 MiB.
        {20 * 1024, 87 * mib, L"Q:\\Rillvane", 87},
        {20 * 1024, 87 * mib + 1, L"Q:\\Rillvane", 88},
        {20 * 1024, 87 * mib, L"C:\\Rillvane", 88},
        // Files that pack poorly: the rule asks more than their size.
        {30 * mib, 31 * mib, L"D:\\Apps", 109},
        {30 * mib, 31 * mib, L"C:\\Apps", 139},
        {0, 0, L"D:\\Apps", 0},
        {6ull * 1024 * mib, 30ull * 1024 * mib, L"D:\\x", 30720},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(GetRequiredSpaceKeepingFilesMB(c.packed, c.unpacked, c.folder), c.needMB)
            << c.packed << " packed, " << c.unpacked << " unpacked, in " << static_cast<const void*>(c.folder);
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
