#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ScratchFolder.h"
#include "foundation/libhelmkit/HelmFolders.h"
#include "support/UnixLinks.h"

namespace {

std::vector<std::wstring> Sorted(std::vector<std::wstring> vecNames)
{
    std::sort(vecNames.begin(), vecNames.end());
    return vecNames;
}

// root\file1.txt, root\sub\inner.txt, root\sub\deeper\deep.txt,
// root\<Cyrillic>\<u-umlaut>.txt and root\flagged\x.txt, whose folder also
// carries the hidden attribute.
class FolderTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strRoot = m_scratch / L"root";
        for (const wchar_t* szFolder : {L"sub\\deeper", kUnicodeFolder, L"flagged"})
            CreateDirectoryTree(m_strRoot + L"\\" + szFolder);
        for (const std::wstring& strFile : {std::wstring(L"file1.txt"), std::wstring(L"sub\\inner.txt"),
                                            std::wstring(L"sub\\deeper\\deep.txt"),
                                            std::wstring(kUnicodeFolder) + L"\\\u00fc.txt",
                                            std::wstring(L"flagged\\x.txt")})
            WriteWholeFile(m_strRoot + L"\\" + strFile, "x");
        ASSERT_TRUE(SetFileAttributesW((m_strRoot + L"\\flagged").c_str(), FILE_ATTRIBUTE_HIDDEN));
        ASSERT_EQ(GetFileAttributesW((m_strRoot + L"\\flagged").c_str()),
                  static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
    }

    static constexpr const wchar_t* kUnicodeFolder = L"\u0416-\u043f\u0430\u043f\u043a\u0430";
    ScratchFolder m_scratch{L"folders"};
    std::wstring m_strRoot;
};

} // namespace

TEST(CreateDirectoryTree, CreatesEveryFolderOfTheChain)
{
    ScratchFolder folder(L"mkdir");
    EXPECT_EQ(CreateDirectoryTree(folder / L"a\\b\\"), 1);
    EXPECT_TRUE(IsFolder(folder / L"a\\b"));
    EXPECT_EQ(CreateDirectoryTree(folder / L"c\\d"), 1);
    EXPECT_TRUE(IsFolder(folder / L"c\\d"));
    EXPECT_EQ(CreateDirectoryTree(folder / L"c\\d"), 1);  // existing folders are fine

    EXPECT_EQ(CreateParentDirectory(folder / L"e\\f\\file.txt"), 1);
    EXPECT_TRUE(IsFolder(folder / L"e\\f"));
    EXPECT_FALSE(PathExists(folder / L"e\\f\\file.txt"));
    EXPECT_EQ(CreateParentDirectory(L"no-separator.txt"), 1);
}

TEST(CreateDirectoryTree, RefusesPathsLongerThanMaxPath)
{
    ScratchFolder folder(L"mkdir");
    std::wstring strPath = folder / L"long\\";
    while (strPath.size() < MAX_PATH)
        strPath += strPath.size() % 40 == 0 && strPath.back() != L'\\' ? L'\\' : L'x';
    ASSERT_EQ(strPath.size(), static_cast<size_t>(MAX_PATH));

    EXPECT_EQ(CreateDirectoryTree(strPath + L"y"), 0);
    EXPECT_FALSE(PathExists(folder / L"long"));
    EXPECT_EQ(CreateParentDirectory(strPath + L"\\file.txt"), 0);
    EXPECT_FALSE(PathExists(folder / L"long"));

    EXPECT_EQ(CreateDirectoryTree(strPath), 1);
    EXPECT_TRUE(IsFolder(folder / L"long"));
}

TEST_F(FolderTreeTest, ListsFilesAndTreatsOnlyPlainFoldersAsFolders)
{
    // "flagged" is a folder with a further attribute: listed as a name and
    // not entered.
    EXPECT_EQ(Sorted(ListFilesRecursive(m_strRoot, false)),
              Sorted({L"file1.txt", L"flagged"}));
    EXPECT_EQ(Sorted(ListFilesRecursive(m_strRoot + L"\\", true)),
              Sorted({L"file1.txt", L"flagged", L"sub\\inner.txt", L"sub\\deeper\\deep.txt",
                      std::wstring(kUnicodeFolder) + L"\\\u00fc.txt"}));

    const std::vector<std::wstring> vecFolders = ListFoldersRecursive(m_strRoot, true);
    EXPECT_EQ(Sorted(vecFolders), Sorted({L"sub", L"sub\\deeper", kUnicodeFolder}));
    const auto itSub = std::find(vecFolders.begin(), vecFolders.end(), L"sub");
    const auto itDeeper = std::find(vecFolders.begin(), vecFolders.end(), L"sub\\deeper");
    EXPECT_LT(itDeeper, itSub);  // a folder's own sub-folders come first
    EXPECT_EQ(Sorted(ListFoldersRecursive(m_strRoot, false)), Sorted({L"sub", kUnicodeFolder}));
}

TEST_F(FolderTreeTest, FolderHoldingOnlyAPlainFolderListsEmpty)
{
    EXPECT_TRUE(ListFilesRecursive(m_strRoot + L"\\sub\\deeper\\..\\..\\sub", false) ==
                std::vector<std::wstring>{L"inner.txt"});
    CreateDirectoryTree(m_scratch / L"only\\child");
    EXPECT_TRUE(ListFilesRecursive(m_scratch / L"only", false).empty());
    EXPECT_TRUE(ListFilesRecursive(m_scratch / L"missing", true).empty());
    EXPECT_TRUE(ListFilesRecursive(L"", true).empty());
    EXPECT_TRUE(ListFoldersRecursive(L"", true).empty());
}

TEST_F(FolderTreeTest, CollectsFullPathsJoinedWithDoubleSlashes)
{
    CreateDirectoryTree(m_strRoot + L"\\.git");
    WriteWholeFile(m_strRoot + L"\\.git\\config", "x");
    std::vector<std::wstring> vecFiles{L"kept"};
    const std::wstring strBase = m_strRoot + L"\\";
    CollectFilesRecursive(strBase, vecFiles);
    EXPECT_EQ(Sorted(vecFiles),
              Sorted({L"kept", strBase + L"file1.txt", strBase + L"sub//inner.txt",
                      strBase + L"sub//deeper//deep.txt", strBase + L"flagged//x.txt",
                      strBase + kUnicodeFolder + L"//\u00fc.txt"}));
}

TEST_F(FolderTreeTest, DeletesTheWholeTreeWithNamesOutsideTheAnsiCodePage)
{
    EXPECT_TRUE(DeleteDirectoryTree(m_strRoot));
    EXPECT_FALSE(PathExists(m_strRoot));
    EXPECT_FALSE(DeleteDirectoryTree(m_strRoot));
    EXPECT_FALSE(DeleteDirectoryTree(L""));
}

TEST_F(FolderTreeTest, ReadOnlyFileIsLeftWithItsFolderAndReported)
{
    const std::wstring strLocked = m_strRoot + L"\\sub\\inner.txt";
    ASSERT_TRUE(SetFileAttributesW(strLocked.c_str(), FILE_ATTRIBUTE_READONLY));
    // What could not be removed is reported; the rest goes all the same.
    EXPECT_FALSE(DeleteDirectoryTree(m_strRoot));
    EXPECT_TRUE(PathExists(strLocked));
    EXPECT_FALSE(PathExists(m_strRoot + L"\\file1.txt"));
    EXPECT_FALSE(PathExists(m_strRoot + L"\\sub\\deeper"));
    SetFileAttributesW(strLocked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FolderTreeTest, FolderLinksAreNeverFollowed)
{
    const std::wstring strOutside = m_scratch / L"outside";
    CreateDirectoryTree(strOutside + L"\\nested");
    WriteWholeFile(strOutside + L"\\keep.txt", "precious");
    WriteWholeFile(strOutside + L"\\nested\\keep.txt", "precious");
    const std::wstring strLink = m_strRoot + L"\\dirlink";
    const std::wstring strTopLink = m_scratch / L"toplink";
    // Made from the Unix side (Wine makes none through CreateSymbolicLinkW)
    // and removed from there when the test ends: under Wine the Win32 calls
    // do not remove a Unix link to a folder. Under Wine "ln -s" always makes
    // one: a link that cannot be made is a broken set-up, never a reason to
    // skip.
    unixlinks::ScopedUnixLink link(strLink, strOutside);
    unixlinks::ScopedUnixLink topLink(strTopLink, strOutside);
    ASSERT_TRUE(link.Made() && topLink.Made()) << "no folder link made from the Unix side of Wine";

    // Wine shows a Unix symbolic link as a directory reparse point without a
    // tag; it counts as a link all the same.
    WIN32_FIND_DATAW data = {};
    const HANDLE hFind = FindFirstFileW(strLink.c_str(), &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFind);
    FindClose(hFind);
    EXPECT_TRUE(libhelmkit::IsLinkEntry(data.dwFileAttributes, data.dwReserved0))
        << std::hex << data.dwFileAttributes << " " << data.dwReserved0;

    // Listed by name, never entered.
    const std::vector<std::wstring> vecListed = ListFilesRecursive(m_strRoot, true);
    EXPECT_EQ(std::count(vecListed.begin(), vecListed.end(), L"dirlink"), 1);
    EXPECT_EQ(vecListed.size(), 6u);
    std::vector<std::wstring> vecFiles;
    CollectFilesRecursive(m_strRoot + L"\\", vecFiles);
    EXPECT_EQ(vecFiles.size(), 5u);

    // Everything of the tree goes; what the link points at stays. Windows
    // removes the link itself as well; under Wine RemoveDirectoryW on the
    // link fails, its target holding files, so the link and the tree's
    // folder stay.  Either way the result says whether the tree is gone.
    const bool bDeleted = DeleteDirectoryTree(m_strRoot);
    EXPECT_EQ(ReadWholeFile(strOutside + L"\\keep.txt"), "precious");
    EXPECT_EQ(ReadWholeFile(strOutside + L"\\nested\\keep.txt"), "precious");
    const std::vector<std::wstring> vecLeft = ListFilesRecursive(m_strRoot, true);
    EXPECT_TRUE(vecLeft.empty() || vecLeft == std::vector<std::wstring>{L"dirlink"});
    EXPECT_EQ(!PathExists(m_strRoot), bDeleted);

    // A link handed over as the folder itself is not entered either.
    EXPECT_EQ(DeleteDirectoryTree(strTopLink), !PathExists(strTopLink));
    EXPECT_EQ(ReadWholeFile(strOutside + L"\\keep.txt"), "precious");
    EXPECT_EQ(ReadWholeFile(strOutside + L"\\nested\\keep.txt"), "precious");
}

// Wine cannot make a reparse point of any other kind (FSCTL_SET_REPARSE_POINT
// is not supported), so the deletes' treatment of, say, a folder a cloud
// client keeps in sync is shown through the one test they share.
TEST(LinkEntryTest, OnlyJunctionsSymbolicLinksAndUntaggedReparsePointsAreLinks)
{
    const DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    const DWORD kFile = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;
    struct Case {
        DWORD dwAttributes;
        DWORD dwTag;
        bool bLink;
    } const cases[] = {
        {kFolder, IO_REPARSE_TAG_MOUNT_POINT, true},  // a junction
        {kFolder, IO_REPARSE_TAG_SYMLINK, true},
        {kFile, IO_REPARSE_TAG_SYMLINK, true},
        {kFolder, 0, true},             // no tag to tell: how Wine shows a Unix link
        {kFolder, 0x9000601Au, false},  // a cloud-files placeholder folder
        {kFolder | 0x00080000u, 0x9000001Au, false},  // pinned (always kept on this device)
        {kFolder, 0x80000021u, false},  // an older OneDrive folder
        {kFile, 0x80000013u, false},    // a deduplicated file
        {kFile, 0x80000017u, false},    // a compressed system file (WOF)
        // Without the reparse attribute the tag field means nothing.
        {FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_SYMLINK, false},
        {FILE_ATTRIBUTE_DIRECTORY, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bLink, libhelmkit::IsLinkEntry(c.dwAttributes, c.dwTag))
            << std::hex << c.dwAttributes << " " << c.dwTag;
    }
}

TEST_F(FolderTreeTest, DeletesOnlyMatchingEntriesAndThenTheEmptiedFolder)
{
    DeleteMatchingEntries(m_strRoot, L"sub", L"inner");
    EXPECT_FALSE(PathExists(m_strRoot + L"\\sub\\inner.txt"));
    EXPECT_TRUE(PathExists(m_strRoot + L"\\sub\\deeper\\deep.txt"));
    EXPECT_TRUE(IsFolder(m_strRoot + L"\\sub"));

    DeleteMatchingEntries(m_strRoot, L"sub", L"eep");
    EXPECT_FALSE(PathExists(m_strRoot + L"\\sub"));
    EXPECT_TRUE(PathExists(m_strRoot + L"\\file1.txt"));
}
