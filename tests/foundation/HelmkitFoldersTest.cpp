#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "HelmkitFileTestSupport.h"
#include "foundation/libhelmkit/HelmFolderTree.h"
#include "foundation/libhelmkit/HelmFolders.h"

using namespace libhelmkit;
using namespace helmkit_test;

namespace {

class HelmkitFoldersTest : public ::testing::Test {
protected:
    HelmkitFoldersTest() : m_scratch(L"helmfold"), m_strRoot(SlashFolder(m_scratch)) {}

    // root/tree/{a.txt, sub/b.txt, sub/deep/c.txt, empty/}
    std::string MakeTree()
    {
        const std::string strTree = m_strRoot + "tree/";
        EXPECT_EQ(1, CreateFolderChain((strTree + "sub/deep/").c_str()));
        EXPECT_EQ(1, CreateFolder((strTree + "empty").c_str()));
        WriteText(strTree + "a.txt", "A");
        WriteText(strTree + "sub/b.txt", "B");
        WriteText(strTree + "sub/deep/c.txt", "C");
        return strTree;
    }

    // A folder below the scratch folder whose path, written with '/', is
    // nLength characters long; made through the wide calls, which take any
    // length, and holding a file "f.txt".
    std::string MakeLongFolder(size_t nLength)
    {
        const std::string strFolder = m_strRoot + std::string(nLength - m_strRoot.size(), 'L');
        EXPECT_TRUE(CreateDirectoryW(LongWide(strFolder).c_str(), nullptr));
        WriteWholeFile(LongWide(strFolder + "/f.txt"), "F");
        return strFolder;
    }

    // The wide path with the prefix that lifts the length limit.
    static std::wstring LongWide(const std::string& strPath)
    {
        std::wstring strWide = Wide(strPath);
        std::replace(strWide.begin(), strWide.end(), L'/', L'\\');
        return L"\\\\?\\" + strWide;
    }

    ScratchFolder m_scratch;
    std::string m_strRoot;
};

TEST_F(HelmkitFoldersTest, ChainCreatesEveryFolderBeforeASeparator)
{
    EXPECT_EQ(1, CreateFolderChain((m_strRoot + "x/y/z").c_str()));
    EXPECT_TRUE(FolderExists((m_strRoot + "x/y").c_str()));
    EXPECT_FALSE(Exists(m_strRoot + "x/y/z"));
    EXPECT_EQ(1, CreateFolderChain((m_strRoot + "x/y/z/").c_str()));
    EXPECT_TRUE(FolderExists((m_strRoot + "x/y/z/").c_str()));
    EXPECT_EQ(1, CreateFolderChain((m_strRoot + "x/y/z/").c_str()));  // already there

    // Backslashes are followed once no '/' is left.
    std::string strBack = m_strRoot + "p\\q\\";
    EXPECT_EQ(1, CreateFolderChain(strBack.c_str()));
    EXPECT_TRUE(FolderExists((m_strRoot + "p/q").c_str()));

    std::string strLong = m_strRoot + std::string(261 - m_strRoot.size(), 'n') + "/";
    EXPECT_EQ(0, CreateFolderChain(strLong.c_str()));
    EXPECT_EQ(0, CreateFolderChain(nullptr));
}

TEST_F(HelmkitFoldersTest, AFileIsNoFolder)
{
    WriteText(m_strRoot + "file", "x");
    EXPECT_EQ(0, CreateFolder((m_strRoot + "file").c_str()));
    EXPECT_EQ(0, CreateFolderChain((m_strRoot + "file/").c_str()));
    EXPECT_FALSE(FolderExists((m_strRoot + "file").c_str()));
    EXPECT_EQ(0, CreateFolder(""));
}

TEST_F(HelmkitFoldersTest, Utf8FormsReachNamesOutsideTheCodePage)
{
    // Greek and CJK letters: no Western code page can spell them.
    const std::string strUtf8 = AcpToUtf8(m_strRoot) + "\xCE\xB1\xCE\xB2/\xE6\x97\xA5/";
    EXPECT_EQ(1, CreateFolderChainUtf8(strUtf8));
    EXPECT_TRUE(FolderExistsUtf8(strUtf8));
    EXPECT_EQ(1, CreateFolderUtf8(strUtf8.substr(0, strUtf8.size() - 1)));
    EXPECT_FALSE(FolderExistsUtf8(AcpToUtf8(m_strRoot) + "\xCE\xB3"));
    EXPECT_FALSE(FolderExistsUtf8("\xC3\x28"));
    EXPECT_EQ(0, CreateFolderUtf8("\xC3\x28"));
}

TEST_F(HelmkitFoldersTest, FolderExistsRefusesAPathItWouldHaveToCut)
{
    const std::string strFolder = MakeLongFolder(259);
    ASSERT_TRUE(FolderExists(strFolder.c_str()));
    EXPECT_TRUE(FolderExists((strFolder + "/").c_str()));  // 260 with the '/' it ignores
    EXPECT_TRUE(FolderExistsUtf8(AcpToUtf8(strFolder + "/")));

    // 261 characters, whose first 260 name the folder above: no folder.
    const std::string strBelow = strFolder + "/x";
    EXPECT_FALSE(FolderExists(strBelow.c_str()));
    EXPECT_FALSE(FolderExistsUtf8(AcpToUtf8(strBelow)));
    // So creating it cannot pass for done when it was not.
    EXPECT_EQ(0, CreateFolder(strBelow.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(LongWide(strBelow).c_str()));
    EXPECT_EQ(0, CreateFolderChain((strBelow + "/").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(LongWide(strBelow).c_str()));
}

TEST_F(HelmkitFoldersTest, FolderExistsTestsDrivesAsTheirRoots)
{
    char szWindows[MAX_PATH];
    GetWindowsDirectoryA(szWindows, MAX_PATH);
    const std::string strDrive(szWindows, 2);
    EXPECT_TRUE(FolderExists(strDrive.c_str()));
    EXPECT_TRUE(FolderExists((std::string(szWindows) + "/").c_str()));
    EXPECT_FALSE(FolderExists("C"));
    EXPECT_FALSE(FolderExists("ab"));
    EXPECT_FALSE(FolderExists(""));
    EXPECT_FALSE(FolderExists(nullptr));
}

TEST_F(HelmkitFoldersTest, CopyFolderCopiesTheTree)
{
    const std::string strTree = MakeTree();
    const std::string strCopy = m_strRoot + "copy/";
    ASSERT_EQ(1, CreateFolder(strCopy.c_str()));
    EXPECT_EQ(1, CopyFolder(strTree.c_str(), strCopy.c_str(), false));
    EXPECT_EQ("A", ReadText(strCopy + "a.txt"));
    EXPECT_EQ("B", ReadText(strCopy + "sub/b.txt"));
    EXPECT_EQ("C", ReadText(strCopy + "sub/deep/c.txt"));
    EXPECT_TRUE(FolderExists((strCopy + "empty").c_str()));
}

TEST_F(HelmkitFoldersTest, CopyFolderFilesOnlySkipsSubFolders)
{
    const std::string strTree = MakeTree();
    const std::string strCopy = m_strRoot + "copy/";
    ASSERT_EQ(1, CreateFolder(strCopy.c_str()));
    EXPECT_EQ(1, CopyFolder(strTree.c_str(), strCopy.c_str(), true));
    EXPECT_EQ("A", ReadText(strCopy + "a.txt"));
    EXPECT_FALSE(Exists(strCopy + "sub"));
}

TEST_F(HelmkitFoldersTest, CopyFolderReportsAnyFailedStep)
{
    const std::string strTree = MakeTree();
    const std::string strCopy = m_strRoot + "copy/";
    ASSERT_EQ(1, CreateFolder(strCopy.c_str()));
    // A folder in the file's place cannot be overwritten; the sub-folders
    // that copy well afterwards must not hide that.
    ASSERT_EQ(1, CreateFolder((strCopy + "a.txt").c_str()));
    EXPECT_EQ(0, CopyFolder(strTree.c_str(), strCopy.c_str(), false));
    EXPECT_TRUE(FolderExists((strCopy + "a.txt").c_str()));
    EXPECT_EQ("C", ReadText(strCopy + "sub/deep/c.txt"));

    EXPECT_EQ(0, CopyFolder((m_strRoot + "missing/").c_str(), strCopy.c_str(), false));
    EXPECT_EQ(0, CopyFolder(nullptr, strCopy.c_str(), false));
}

TEST_F(HelmkitFoldersTest, CopyFolderRefusesPathsItWouldHaveToCut)
{
    const std::string strSource = m_strRoot + "s/";
    ASSERT_EQ(1, CreateFolder(strSource.c_str()));
    // A target deep enough that the file's path runs past 259 characters.
    std::string strTarget = m_strRoot;
    while (strTarget.size() < 230)
        strTarget += "dddddddddd/";
    ASSERT_EQ(1, CreateFolderChain(strTarget.c_str()));
    const std::string strName = "a-name-of-forty-characters-0123456789.txt";
    WriteText(strSource + strName, "x");
    ASSERT_GT((strTarget + strName).size(), 259u);

    EXPECT_EQ(0, CopyFolder(strSource.c_str(), strTarget.c_str(), false));
    std::vector<std::string> vecLeft;
    ListMatchingFiles((strTarget + "*").c_str(), vecLeft, false);
    EXPECT_EQ((std::vector<std::string>{".", ".."}), vecLeft);  // no cut name either
}

TEST_F(HelmkitFoldersTest, DeleteFolderTreeModes)
{
    struct {
        int nMode;
        bool bFilesLeft;
        bool bTreeLeft;
        bool bFileFoldersLeft;
    } const kCases[] = {
        {DeleteTreeAll, false, false, false},
        {DeleteTreeFilesOnly, false, true, true},
        {DeleteTreeFoldersOnly, true, true, true},  // folders holding a file stay
    };
    for (const auto& c : kCases)
    {
        const std::string strTree = MakeTree();
        SetFileAttributesA((strTree + "a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        EXPECT_EQ(1, DeleteFolderTree(strTree.c_str(), c.nMode)) << c.nMode;
        EXPECT_EQ(c.bFilesLeft, Exists(strTree + "a.txt")) << c.nMode;
        EXPECT_EQ(c.bFilesLeft, Exists(strTree + "sub/deep/c.txt")) << c.nMode;
        EXPECT_EQ(c.bTreeLeft, Exists(strTree)) << c.nMode;
        EXPECT_EQ(c.bFileFoldersLeft, FolderExists((strTree + "sub/deep").c_str())) << c.nMode;
        // The empty folder goes in every mode that removes folders.
        EXPECT_EQ(c.nMode == DeleteTreeFilesOnly, Exists(strTree + "empty")) << c.nMode;
        SetFileAttributesA((strTree + "a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFolderTree(strTree.c_str(), DeleteTreeAll);
    }
}

TEST_F(HelmkitFoldersTest, DeleteFolderTreeRefusesAnUnknownMode)
{
    const std::string strTree = MakeTree();
    for (int nMode : {3, -1, 0x100})
    {
        EXPECT_EQ(0, DeleteFolderTree(strTree.c_str(), nMode)) << nMode;
        EXPECT_EQ(0, DeleteFolderTreeUtf8(AcpToUtf8(strTree), nMode)) << nMode;
        EXPECT_EQ("A", ReadText(strTree + "a.txt")) << nMode;
        EXPECT_EQ("C", ReadText(strTree + "sub/deep/c.txt")) << nMode;
        EXPECT_TRUE(FolderExists((strTree + "empty").c_str())) << nMode;
    }
}

TEST_F(HelmkitFoldersTest, DeleteFolderTreeRefusesPathsItWouldHaveToCut)
{
    // The folder's own listing pattern ("<folder>/*.*") would run past 259
    // characters: nothing of it is touched.
    const std::string strDeep = MakeLongFolder(256) + "/";
    EXPECT_EQ(0, DeleteFolderTree(strDeep.c_str(), DeleteTreeAll));
    EXPECT_EQ("F", ReadWholeFile(LongWide(strDeep + "f.txt")));

    // The folder fits but one entry's path does not: that entry stays, the
    // rest goes, and the result tells.
    const std::string strTree = m_strRoot + std::string(230 - m_strRoot.size(), 't') + "/";
    ASSERT_EQ(1, CreateFolder(strTree.c_str()));
    WriteText(strTree + "short.txt", "S");
    const std::string strLongName = std::string(40, 'n') + ".txt";
    WriteWholeFile(LongWide(strTree + strLongName), "N");
    ASSERT_GT((strTree + strLongName).size(), 259u);
    EXPECT_EQ(0, DeleteFolderTree(strTree.c_str(), DeleteTreeAll));
    EXPECT_FALSE(Exists(strTree + "short.txt"));
    EXPECT_EQ("N", ReadWholeFile(LongWide(strTree + strLongName)));
    EXPECT_TRUE(FolderExists(strTree.c_str()));
}

TEST_F(HelmkitFoldersTest, DeleteFolderTreeReportsAFileItCouldNotDelete)
{
    const std::string strTree = MakeTree();
    HANDLE hBusy = CreateFileA((strTree + "sub/b.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hBusy);
    EXPECT_EQ(0, DeleteFolderTree(strTree.c_str(), DeleteTreeAll));
    EXPECT_TRUE(Exists(strTree + "sub/b.txt"));
    EXPECT_FALSE(Exists(strTree + "a.txt"));  // the rest still went
    CloseHandle(hBusy);

    EXPECT_EQ(0, DeleteFolderTree((m_strRoot + "missing/").c_str(), DeleteTreeAll));
    EXPECT_EQ(0, DeleteFolderTree("", DeleteTreeAll));
}

TEST_F(HelmkitFoldersTest, TreeWalksNeverFollowLinks)
{
    const std::string strOutside = m_strRoot + "outside/";
    ASSERT_EQ(1, CreateFolder(strOutside.c_str()));
    WriteText(strOutside + "precious.txt", "keep");
    const std::string strTree = MakeTree();
    // Under Wine "ln -s" always makes one: a link that cannot be made is a
    // broken set-up, never a reason to skip.
    LinkRemoval removal(strTree + "link");
    ASSERT_TRUE(MakeFolderLink(strTree + "link", strOutside)) << "no folder link could be made";

    // The link is skipped, which leaves the copy short of it: reported.
    const std::string strCopy = m_strRoot + "copy/";
    ASSERT_EQ(1, CreateFolder(strCopy.c_str()));
    EXPECT_EQ(0, CopyFolder(strTree.c_str(), strCopy.c_str(), false));
    EXPECT_FALSE(Exists(strCopy + "link"));
    EXPECT_EQ("C", ReadText(strCopy + "sub/deep/c.txt"));  // everything else is there

    EXPECT_EQ(1, FolderHasNoFiles((m_strRoot + "copy/empty/").c_str()));
    ASSERT_EQ(1, DeleteFolderTree(strTree.c_str(), DeleteTreeFilesOnly));
    EXPECT_EQ(1, FolderHasNoFiles(strTree.c_str()));  // the link's file is not in the tree
    EXPECT_EQ("keep", ReadText(strOutside + "precious.txt"));

    // Windows removes the link itself; under Wine RemoveDirectoryW on the
    // link fails while its target holds a file (on an empty target it would
    // remove the target and leave the link).  Whether or not the link went,
    // the result must say so, and its target stays.
    const int nResult = DeleteFolderTree(strTree.c_str(), DeleteTreeAll);
    EXPECT_EQ(Exists(strTree + "link") ? 0 : 1, nResult);
    EXPECT_FALSE(Exists(strTree + "a.txt"));
    EXPECT_EQ("keep", ReadText(strOutside + "precious.txt"));
}

TEST_F(HelmkitFoldersTest, DeleteFolderTreeUtf8)
{
    const std::string strTree = AcpToUtf8(m_strRoot) + "\xCE\xB1/";
    ASSERT_EQ(1, CreateFolderChainUtf8(strTree + "\xE6\x97\xA5/"));
    WriteWholeFile(Utf8ToUtf16(strTree + "\xE6\x97\xA5/\xCE\xB2.txt"), "x");
    EXPECT_EQ(1, DeleteFolderTreeUtf8(strTree, DeleteTreeAll));
    EXPECT_FALSE(FolderExistsUtf8(strTree));
    EXPECT_EQ(0, DeleteFolderTreeUtf8("\xC3\x28/", DeleteTreeAll));
}

TEST_F(HelmkitFoldersTest, FolderHasNoFilesLooksThroughTheTree)
{
    ASSERT_EQ(1, CreateFolderChain((m_strRoot + "t/a/b/").c_str()));
    EXPECT_EQ(1, FolderHasNoFiles((m_strRoot + "t/").c_str()));
    WriteText(m_strRoot + "t/a/b/f", "x");
    EXPECT_EQ(0, FolderHasNoFiles((m_strRoot + "t/").c_str()));
    EXPECT_EQ(0, FolderHasNoFiles((m_strRoot + "missing/").c_str()));
}

TEST_F(HelmkitFoldersTest, ListMatchingFiles)
{
    MakeTree();
    std::vector<std::string> vecFiles = {"stale"};
    EXPECT_NE(0, ListMatchingFiles((m_strRoot + "tree/*.txt").c_str(), vecFiles, false));
    EXPECT_EQ((std::vector<std::string>{"a.txt"}), vecFiles);

    EXPECT_NE(0, ListMatchingFiles((m_strRoot + "tree/sub/*").c_str(), vecFiles, true));
    std::sort(vecFiles.begin(), vecFiles.end());
    std::string strBack = m_strRoot + "tree/sub/";
    std::replace(strBack.begin(), strBack.end(), '/', '\\');
    EXPECT_EQ((std::vector<std::string>{strBack + ".", strBack + "..", strBack + "b.txt", strBack + "deep"}),
              vecFiles);

    EXPECT_NE(0, ListMatchingFiles((m_strRoot + "missing/*").c_str(), vecFiles, false));
    EXPECT_TRUE(vecFiles.empty());
}

TEST_F(HelmkitFoldersTest, UniqueTempFolder)
{
    char szFolder[270];
    ASSERT_EQ(1, CreateUniqueTempFolder(szFolder, sizeof(szFolder)));
    const std::string strFolder = szFolder;
    EXPECT_EQ('/', strFolder.back());
    EXPECT_EQ(std::string::npos, strFolder.find('\\'));
    EXPECT_TRUE(FolderExists(szFolder));
    char szSecond[270];
    ASSERT_EQ(1, CreateUniqueTempFolder(szSecond, sizeof(szSecond)));
    EXPECT_STRNE(szFolder, szSecond);
    RemoveDirectoryA(szFolder);
    RemoveDirectoryA(szSecond);

    char szSmall[8];
    EXPECT_EQ(0, CreateUniqueTempFolder(szSmall, sizeof(szSmall)));
    EXPECT_STREQ("", szSmall);
}

TEST_F(HelmkitFoldersTest, DocumentsAndLocalAppDataFolders)
{
    char szDocuments[MAX_PATH];
    GetDocumentsSubfolder("Sub", szDocuments, sizeof(szDocuments));
    const std::string strDocuments = szDocuments;
    ASSERT_GT(strDocuments.size(), 5u);
    EXPECT_EQ("/Sub/", strDocuments.substr(strDocuments.size() - 5));
    EXPECT_TRUE(FolderExists(strDocuments.substr(0, strDocuments.size() - 5).c_str()));

    // Too small for the Documents path: the drive's root, never a cut path.
    char szSmall[6];
    GetDocumentsSubfolder("Sub", szSmall, sizeof(szSmall));
    EXPECT_STREQ("C:/", szSmall);

    const std::string strShort = GetLocalAppDataShortPath();
    ASSERT_FALSE(strShort.empty());
    EXPECT_TRUE(FolderExists(strShort.c_str()));
}

}  // namespace
