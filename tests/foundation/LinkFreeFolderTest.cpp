#include <gtest/gtest.h>

#include <shlobj.h>

#include "ScratchFolder.h"
#include "foundation/LinkFreeFolder.h"
#include "support/UnixLinks.h"

using unixlinks::ScopedUnixLink;

namespace {

std::wstring DocumentsFolder()
{
    wchar_t szPath[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szPath);
    return szPath;
}

bool WriteHandle(HANDLE hFile, const std::string& strBytes)
{
    DWORD dwWritten = 0;
    return WriteFile(hFile, strBytes.data(), static_cast<DWORD>(strBytes.size()), &dwWritten, nullptr) &&
           dwWritten == strBytes.size();
}

// base\ and a folder outside it that links below the base point at.
class LinkFreeFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strBase = m_scratch / L"base";
        m_strTarget = m_scratch / L"target";
        CreateDirectoryW(m_strBase.c_str(), nullptr);
        CreateDirectoryW(m_strTarget.c_str(), nullptr);
        WriteWholeFile(m_strTarget + L"\\install.log", "not the setup's");
        WriteWholeFile(m_strTarget + L"\\install.zip", "not the setup's either");
    }

    // The link target's files, unchanged and nothing added.
    void ExpectTargetUntouched()
    {
        EXPECT_EQ(ReadWholeFile(m_strTarget + L"\\install.log"), "not the setup's");
        EXPECT_EQ(ReadWholeFile(m_strTarget + L"\\install.zip"), "not the setup's either");
        WIN32_FIND_DATAW data;
        HANDLE hFind = FindFirstFileW((m_strTarget + L"\\*").c_str(), &data);
        ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
        int nEntries = 0;
        do {
            if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0)
                ++nEntries;
        } while (FindNextFileW(hFind, &data));
        FindClose(hFind);
        EXPECT_EQ(nEntries, 2) << "nothing was created in the link's target";
    }

    ScratchFolder m_scratch{L"linkfree"};
    std::wstring m_strBase;
    std::wstring m_strTarget;
};

} // namespace

TEST(LinkFreeTags, OnlyMountPointsAndSymbolicLinksAreLinks)
{
    EXPECT_TRUE(IsLinkReparseTag(IO_REPARSE_TAG_MOUNT_POINT));
    EXPECT_TRUE(IsLinkReparseTag(IO_REPARSE_TAG_SYMLINK));
    // A cloud client's placeholder, a deduplicated file, an app alias: not
    // links here. Wine reports tag 0 for its Unix links.
    EXPECT_FALSE(IsLinkReparseTag(0x9000001A));  // IO_REPARSE_TAG_CLOUD_1
    EXPECT_FALSE(IsLinkReparseTag(0x80000013));  // IO_REPARSE_TAG_DEDUP
    EXPECT_FALSE(IsLinkReparseTag(0x8000001B));  // IO_REPARSE_TAG_APPEXECLINK
    EXPECT_FALSE(IsLinkReparseTag(0));
}

TEST_F(LinkFreeFolderTest, CreatesTheChainAndItsFilesBelowTheBase)
{
    LinkFreeFolder folder;
    ASSERT_TRUE(folder.Open(m_strBase, L"Tarnix\\Rillvane\\Log\\", true, false)) << folder.GetLastError();
    EXPECT_EQ(folder.Path(), m_strBase + L"\\Tarnix\\Rillvane\\Log");
    EXPECT_TRUE(IsFolder(m_strBase + L"\\Tarnix\\Rillvane\\Log"));

    HANDLE hFile = folder.OpenFile(L"install.log", FILE_APPEND_DATA, FILE_SHARE_READ, LinkFreeCreate::OpenOrCreate);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteHandle(hFile, "one\r\n"));
    CloseHandle(hFile);
    hFile = folder.OpenFile(L"install.log", FILE_APPEND_DATA, FILE_SHARE_READ, LinkFreeCreate::OpenOrCreate);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteHandle(hFile, "two\r\n"));
    CloseHandle(hFile);
    EXPECT_EQ(ReadWholeFile(folder.PathOf(L"install.log")), "one\r\ntwo\r\n");

    // An exclusive create fails on a name that exists; a missing file is
    // not made by an open of an existing one.
    EXPECT_EQ(folder.OpenFile(L"install.log", GENERIC_WRITE, 0, LinkFreeCreate::CreateNew), INVALID_HANDLE_VALUE);
    EXPECT_EQ(folder.GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(folder.OpenFile(L"other.log", GENERIC_READ, 0, LinkFreeCreate::OpenExisting), INVALID_HANDLE_VALUE);
    EXPECT_EQ(folder.GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(PathExists(folder.PathOf(L"other.log")));

    EXPECT_TRUE(folder.DeleteFile(L"install.log"));
    EXPECT_FALSE(PathExists(folder.PathOf(L"install.log")));
    EXPECT_FALSE(folder.DeleteFile(L"install.log"));

    // Names are single names of the folder.
    for (const wchar_t* szName : {L"..", L".", L"a\\b", L"a/b", L"log:stream", L""})
        EXPECT_EQ(folder.OpenFile(szName, GENERIC_READ, 0, LinkFreeCreate::OpenOrCreate), INVALID_HANDLE_VALUE)
            << szName;

    // Without bCreate a missing folder is refused and not made.
    LinkFreeFolder missing;
    EXPECT_FALSE(missing.Open(m_strBase, L"Tarnix\\Other", false, false));
    EXPECT_FALSE(missing.WasLink());
    EXPECT_FALSE(PathExists(m_strBase + L"\\Tarnix\\Other"));
}

// Past MAX_PATH the walk goes on as before: a chain whose path is longer is
// made, its file written, and the whole tree deleted again, each folder still
// checked for being the one its name says (a path the system would only give
// up on, were it asked for the final name by the path's text).
TEST_F(LinkFreeFolderTest, AChainLongerThanMaxPathIsMadeWalkedAndDeleted)
{
    std::wstring strBelow = L"long";
    while (m_strBase.size() + 1 + strBelow.size() < MAX_PATH + 40)
        strBelow += L"\\dddddddddddddddddddddddddddddd";
    LinkFreeFolder deep;
    ASSERT_TRUE(deep.Open(m_strBase, strBelow, true, true)) << deep.GetLastError();
    EXPECT_GT(deep.Path().size(), static_cast<size_t>(MAX_PATH));
    HANDLE hFile = deep.OpenFile(L"item.json", GENERIC_WRITE, 0, LinkFreeCreate::CreateNew);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE) << deep.GetLastError();
    EXPECT_TRUE(WriteHandle(hFile, "{}"));
    CloseHandle(hFile);
    deep.Close();

    LinkFreeFolder again;
    ASSERT_TRUE(again.Open(m_strBase, strBelow, false, false)) << again.GetLastError();
    std::vector<std::wstring> vecNames;
    ASSERT_TRUE(again.ListNames(vecNames));
    EXPECT_EQ(vecNames, std::vector<std::wstring>{L"item.json"});
    again.Close();

    LinkFreeFolder base;
    ASSERT_TRUE(base.Open(m_strBase, std::wstring(), false, false));
    std::vector<std::wstring> vecLeft;
    EXPECT_TRUE(base.DeleteTree(L"long", vecLeft)) << vecLeft.size() << " names left";
    EXPECT_FALSE(PathExists(m_strBase + L"\\long"));
}

TEST_F(LinkFreeFolderTest, AFolderLinkInTheChainIsRefusedAndNothingIsMadeThroughIt)
{
    CreateDirectoryW((m_strBase + L"\\Tarnix").c_str(), nullptr);
    CreateDirectoryW((m_strBase + L"\\Tarnix\\Rillvane").c_str(), nullptr);
    for (const std::wstring& strLinked : {std::wstring(L"Tarnix\\Rillvane\\Log"), std::wstring(L"Tarnix\\Rillvane")}) {
        SCOPED_TRACE(std::string(strLinked.begin(), strLinked.end()));
        // Rillvane itself becomes the link in the second round.
        if (strLinked == L"Tarnix\\Rillvane")
            RemoveDirectoryW((m_strBase + L"\\Tarnix\\Rillvane").c_str());
        ScopedUnixLink link(m_strBase + L"\\" + strLinked, m_strTarget);
        ASSERT_TRUE(link.Made());

        LinkFreeFolder folder;
        EXPECT_FALSE(folder.Open(m_strBase, L"Tarnix\\Rillvane\\Log", true, false));
        EXPECT_TRUE(folder.WasLink());
        EXPECT_FALSE(folder.IsOpen());
        EXPECT_FALSE(folder.Open(m_strBase, L"Tarnix\\Rillvane\\Log\\Deeper", true, true));
        EXPECT_TRUE(folder.WasLink());
        ExpectTargetUntouched();
    }
    // The same folders without the link are fine.
    CreateDirectoryW((m_strBase + L"\\Tarnix\\Rillvane").c_str(), nullptr);
    LinkFreeFolder folder;
    EXPECT_TRUE(folder.Open(m_strBase, L"Tarnix\\Rillvane\\Log", true, false));
}

TEST_F(LinkFreeFolderTest, AFileLinkIsNeitherOpenedNorCreatedThroughNorDeleted)
{
    LinkFreeFolder folder;
    ASSERT_TRUE(folder.Open(m_strBase, L"", false, false));
    // A link to an existing file, and one to a file that is not there yet.
    ScopedUnixLink log(m_strBase + L"\\install.log", m_strTarget + L"\\install.log");
    ScopedUnixLink zip(m_strBase + L"\\install.zip", m_strTarget + L"\\install.zip");
    ScopedUnixLink dangling(m_strBase + L"\\new.log", m_strTarget + L"\\new.log");
    ASSERT_TRUE(log.Made() && zip.Made() && dangling.Made());

    for (LinkFreeCreate eCreate : {LinkFreeCreate::OpenExisting, LinkFreeCreate::OpenOrCreate}) {
        EXPECT_EQ(folder.OpenFile(L"install.log", FILE_APPEND_DATA, FILE_SHARE_READ, eCreate), INVALID_HANDLE_VALUE);
        EXPECT_TRUE(folder.WasLink());
        EXPECT_EQ(folder.OpenFile(L"install.log", GENERIC_READ, FILE_SHARE_READ, eCreate), INVALID_HANDLE_VALUE);
        EXPECT_EQ(folder.OpenFile(L"new.log", FILE_APPEND_DATA, FILE_SHARE_READ, eCreate), INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(folder.OpenFile(L"install.zip", GENERIC_WRITE, 0, LinkFreeCreate::CreateNew), INVALID_HANDLE_VALUE);
    EXPECT_EQ(folder.OpenFile(L"new.log", GENERIC_WRITE, 0, LinkFreeCreate::CreateNew), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(folder.DeleteFile(L"install.zip"));
    EXPECT_TRUE(folder.WasLink());
    // The lighter delete of a file the caller put there reaches no further.
    EXPECT_FALSE(folder.DeleteOwnFile(L"install.zip"));
    EXPECT_FALSE(folder.DeleteOwnFile(L"install.log"));
    ExpectTargetUntouched();
}

TEST_F(LinkFreeFolderTest, ASecondNameOfAnotherFileIsRefused)
{
    LinkFreeFolder folder;
    ASSERT_TRUE(folder.Open(m_strBase, L"", false, false));
    ASSERT_TRUE(CreateHardLinkW((m_strBase + L"\\install.log").c_str(), (m_strTarget + L"\\install.log").c_str(),
                                nullptr));
    EXPECT_EQ(folder.OpenFile(L"install.log", FILE_APPEND_DATA, FILE_SHARE_READ, LinkFreeCreate::OpenOrCreate),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(folder.GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_LINKS));
    EXPECT_EQ(folder.OpenFile(L"install.log", GENERIC_READ, FILE_SHARE_READ, LinkFreeCreate::OpenExisting),
              INVALID_HANDLE_VALUE);
    // Deleting the second name leaves the other file as it is.
    EXPECT_TRUE(folder.DeleteFile(L"install.log"));
    ExpectTargetUntouched();
}

TEST_F(LinkFreeFolderTest, APinnedChainCanBeNeitherRenamedNorDeleted)
{
    LinkFreeFolder folder;
    ASSERT_TRUE(folder.Open(m_strBase, L"Tarnix\\Log", true, true));
    HANDLE hFile = folder.OpenFile(L"install.zip", GENERIC_READ, FILE_SHARE_READ, LinkFreeCreate::OpenOrCreate);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    CloseHandle(hFile);
    // No folder of the chain can be moved away to put a link in its place.
    EXPECT_FALSE(MoveFileW((m_strBase + L"\\Tarnix\\Log").c_str(), (m_strBase + L"\\Tarnix\\Moved").c_str()));
    EXPECT_FALSE(MoveFileW((m_strBase + L"\\Tarnix").c_str(), (m_strBase + L"\\Moved").c_str()));
    EXPECT_FALSE(MoveFileW(m_strBase.c_str(), (m_scratch / L"moved").c_str()));
    // Others may still open, and log into, the folders.
    LinkFreeFolder other;
    EXPECT_TRUE(other.Open(m_strBase, L"Tarnix\\Log", true, false));
    other.Close();

    folder.Close();
    EXPECT_TRUE(MoveFileW((m_strBase + L"\\Tarnix\\Log").c_str(), (m_strBase + L"\\Tarnix\\Moved").c_str()));
}

TEST_F(LinkFreeFolderTest, ANewFolderIsOnlyEverMadeAfresh)
{
    LinkFreeFolder folder;
    ASSERT_TRUE(folder.Open(m_strBase, L"Product", true, true));
    ASSERT_TRUE(folder.CreateNewFolder(L"0123", nullptr));
    EXPECT_EQ(folder.Path(), m_strBase + L"\\Product\\0123");
    HANDLE hFile = folder.OpenFile(L"uninstall.exe", GENERIC_WRITE, 0, LinkFreeCreate::CreateNew);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    CloseHandle(hFile);
    EXPECT_TRUE(PathExists(m_strBase + L"\\Product\\0123\\uninstall.exe"));

    LinkFreeFolder again;
    ASSERT_TRUE(again.Open(m_strBase, L"Product", false, false));
    EXPECT_FALSE(again.CreateNewFolder(L"0123", nullptr)) << "an existing folder is not taken over";
    ASSERT_TRUE(again.Open(m_strBase, L"Product", false, false));
    ScopedUnixLink link(m_strBase + L"\\Product\\4567", m_strTarget);
    ASSERT_TRUE(link.Made());
    EXPECT_FALSE(again.CreateNewFolder(L"4567", nullptr)) << "nor is a link";
    ExpectTargetUntouched();
}

// Given its identity, only that very folder or file is taken: another one
// at its name (the first renamed away meanwhile, or a link put there) is
// refused and left as it is.
TEST_F(LinkFreeFolderTest, WithAnIdentityOnlyThatVeryFolderOrFileIsTaken)
{
    LinkFreeFolder folder;
    ASSERT_TRUE(folder.Open(m_strBase, L"", false, false));
    FileIdentity base;
    ASSERT_TRUE(folder.GetIdentity(base));
    WriteWholeFile(m_strBase + L"\\product.dll", "the install's");
    FileIdentity written;
    ASSERT_TRUE(GetFileIdentity(m_strBase + L"\\product.dll", written));
    ASSERT_TRUE(MoveFileW((m_strBase + L"\\product.dll").c_str(), (m_strBase + L"\\product.was").c_str()));
    WriteWholeFile(m_strBase + L"\\product.dll", "the user's");

    EXPECT_FALSE(folder.DeleteFile(L"product.dll", &written));
    EXPECT_EQ(folder.GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    EXPECT_EQ(ReadWholeFile(m_strBase + L"\\product.dll"), "the user's");
    EXPECT_TRUE(folder.DeleteFile(L"product.was", &written));
    EXPECT_FALSE(PathExists(m_strBase + L"\\product.was"));
    folder.Close();

    const std::wstring strMoved = m_scratch / L"base_was";
    ASSERT_TRUE(MoveFileW(m_strBase.c_str(), strMoved.c_str()));
    ASSERT_TRUE(CreateDirectoryW(m_strBase.c_str(), nullptr));
    EXPECT_FALSE(folder.Open(m_strBase, L"", false, false, &base)) << "another folder at the base's path";
    EXPECT_EQ(folder.GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    ASSERT_TRUE(RemoveDirectoryW(m_strBase.c_str()));
    {
        ScopedUnixLink link(m_strBase, m_strTarget);
        ASSERT_TRUE(link.Made());
        EXPECT_FALSE(folder.Open(m_strBase, L"", false, false, &base)) << "a link at the base's path";
        EXPECT_FALSE(folder.IsOpen());
        ExpectTargetUntouched();
    }
    EXPECT_TRUE(folder.Open(strMoved, L"", false, false, &base)) << "the base itself, wherever it is now";
}

// A read-only file is deleted as any other: its attribute goes first.
TEST_F(LinkFreeFolderTest, AReadOnlyFileIsDeleted)
{
    LinkFreeFolder folder;
    ASSERT_TRUE(folder.Open(m_strBase, L"", false, false));
    for (const bool bOwn : {false, true}) {
        SCOPED_TRACE(bOwn ? "DeleteOwnFile" : "DeleteFile");
        WriteWholeFile(m_strBase + L"\\product.exe", "the install's");
        ASSERT_TRUE(SetFileAttributesW((m_strBase + L"\\product.exe").c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_TRUE(bOwn ? folder.DeleteOwnFile(L"product.exe") : folder.DeleteFile(L"product.exe"))
            << folder.GetLastError();
        EXPECT_FALSE(PathExists(m_strBase + L"\\product.exe"));
    }
    // A folder at the name is no file of the caller's.
    CreateDirectoryW((m_strBase + L"\\product.exe").c_str(), nullptr);
    EXPECT_FALSE(folder.DeleteOwnFile(L"product.exe"));
    EXPECT_TRUE(PathExists(m_strBase + L"\\product.exe"));
}

TEST(LinkFreeSplit, DocumentsOrTheRootIsTheTrustedBase)
{
    std::wstring strBase, strBelow, strName;
    const std::wstring strDocuments = DocumentsFolder();
    ASSERT_TRUE(SplitBelowTrustedBase(strDocuments + L"\\Tarnix\\Rillvane\\Log\\install.log", strBase, strBelow,
                                      strName));
    EXPECT_EQ(strBase, strDocuments);
    EXPECT_EQ(strBelow, L"Tarnix\\Rillvane\\Log");
    EXPECT_EQ(strName, L"install.log");

    ASSERT_TRUE(SplitBelowTrustedBase(strDocuments + L"\\install.log", strBase, strBelow, strName));
    EXPECT_EQ(strBase, strDocuments);
    EXPECT_EQ(strBelow, L"");

    ASSERT_TRUE(SplitBelowTrustedBase(L"C:\\logs.log\\deeper\\install.log", strBase, strBelow, strName));
    EXPECT_EQ(strBase, L"C:\\");
    EXPECT_EQ(strBelow, L"logs.log\\deeper");
    EXPECT_EQ(strName, L"install.log");
    ASSERT_TRUE(SplitBelowTrustedBase(L"C:\\install.log", strBase, strBelow, strName));
    EXPECT_EQ(strBase, L"C:\\");
    EXPECT_EQ(strBelow, L"");
    // A folder whose name only begins like Documents' is not below it.
    ASSERT_TRUE(SplitBelowTrustedBase(strDocuments + L"X\\install.log", strBase, strBelow, strName));
    EXPECT_NE(strBase, strDocuments);

    EXPECT_FALSE(SplitBelowTrustedBase(L"install.log", strBase, strBelow, strName));
    EXPECT_FALSE(SplitBelowTrustedBase(L"Log\\install.log", strBase, strBelow, strName));
    EXPECT_FALSE(SplitBelowTrustedBase(L"C:\\Log\\", strBase, strBelow, strName));
    EXPECT_FALSE(SplitBelowTrustedBase(L"", strBase, strBelow, strName));
}

namespace {

bool Contains(const std::vector<std::wstring>& vecNames, const std::wstring& strName)
{
    for (const std::wstring& strHave : vecNames)
        if (strHave == strName)
            return true;
    return false;
}

}  // namespace

TEST_F(LinkFreeFolderTest, DeleteTreeTakesAWholeTreeReadOnlyFilesIncluded)
{
    const std::wstring strTree = m_strBase + L"\\tree";
    CreateDirectoryW(strTree.c_str(), nullptr);
    CreateDirectoryW((strTree + L"\\sub").c_str(), nullptr);
    CreateDirectoryW((strTree + L"\\sub\\deeper").c_str(), nullptr);
    CreateDirectoryW((strTree + L"\\empty").c_str(), nullptr);
    WriteWholeFile(strTree + L"\\a.txt", "a");
    WriteWholeFile(strTree + L"\\sub\\deeper\\b.txt", "b");
    WriteWholeFile(strTree + L"\\sub\\readonly.txt", "r");
    ASSERT_TRUE(SetFileAttributesW((strTree + L"\\sub\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));

    LinkFreeFolder folder;
    ASSERT_TRUE(folder.Open(m_strBase, L"", false, true));
    std::vector<std::wstring> vecNames;
    ASSERT_TRUE(folder.ListNames(vecNames));
    EXPECT_EQ(vecNames, std::vector<std::wstring>{L"tree"});

    std::vector<std::wstring> vecLeft;
    EXPECT_TRUE(folder.DeleteTree(L"tree", vecLeft));
    EXPECT_TRUE(vecLeft.empty());
    EXPECT_FALSE(PathExists(strTree));
    ASSERT_TRUE(folder.ListNames(vecNames));
    EXPECT_TRUE(vecNames.empty());
    EXPECT_TRUE(folder.DeleteTree(L"tree", vecLeft)) << "nothing is there any more";
    EXPECT_TRUE(vecLeft.empty());

    // Several trees a few at a time, one of them not there.
    std::vector<std::wstring> vecTrees;
    for (int i = 0; i < 6; ++i) {
        const std::wstring strName = L"tree" + std::to_wstring(i);
        CreateDirectoryW((m_strBase + L"\\" + strName).c_str(), nullptr);
        CreateDirectoryW((m_strBase + L"\\" + strName + L"\\sub").c_str(), nullptr);
        for (int j = 0; j < 20; ++j)
            WriteWholeFile(m_strBase + L"\\" + strName + L"\\sub\\f" + std::to_wstring(j) + L".txt", "f");
        vecTrees.push_back(strName);
    }
    vecTrees.push_back(L"not there");
    EXPECT_TRUE(folder.DeleteTrees(vecTrees, vecLeft));
    EXPECT_TRUE(vecLeft.empty());
    ASSERT_TRUE(folder.ListNames(vecNames));
    EXPECT_TRUE(vecNames.empty());
}

// Links where folders and files were: at the entry itself, and a folder
// link and a file link inside the tree. Wine cannot remove its links: they
// stay, and are named; Windows removes them as themselves. Either way what
// they lead to is kept as it was.
class LinkFreeDeleteTrees : public LinkFreeFolderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LinkFreeDeleteTrees, NeverReachThroughALink)
{
    const std::wstring strTree = m_strBase + L"\\tree";
    CreateDirectoryW(strTree.c_str(), nullptr);
    CreateDirectoryW((strTree + L"\\sub").c_str(), nullptr);
    WriteWholeFile(strTree + L"\\a.txt", "a");
    WriteWholeFile(strTree + L"\\sub\\b.txt", "b");
    SetFileAttributesW((m_strTarget + L"\\install.log").c_str(), FILE_ATTRIBUTE_READONLY);
    ScopedUnixLink folderLink(strTree + L"\\sub\\photos", m_strTarget);
    ScopedUnixLink fileLink(strTree + L"\\log", m_strTarget + L"\\install.log");
    ScopedUnixLink wholeLink(m_strBase + L"\\whole", m_strTarget);
    ASSERT_TRUE(folderLink.Made() && fileLink.Made() && wholeLink.Made());

    LinkFreeFolder folder;
    ASSERT_TRUE(folder.Open(m_strBase, L"", false, true));
    std::vector<std::wstring> vecLeft;
    // One at a time, or a few at a time: the same walk either way.
    if (GetParam()) {
        EXPECT_FALSE(folder.DeleteTrees({L"tree", L"whole"}, vecLeft));
    } else {
        folder.DeleteTree(L"tree", vecLeft);
        folder.DeleteTree(L"whole", vecLeft);
    }

    ExpectTargetUntouched();
    EXPECT_TRUE(GetFileAttributesW((m_strTarget + L"\\install.log").c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW((m_strTarget + L"\\install.log").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(PathExists(strTree + L"\\a.txt"));
    EXPECT_FALSE(PathExists(strTree + L"\\sub\\b.txt"));
    // What stayed is named by its place in the tree, and only that.
    for (const std::wstring& strLeft : vecLeft)
        EXPECT_TRUE(strLeft == L"tree\\sub\\photos" || strLeft == L"tree\\log" || strLeft == L"tree\\sub" ||
                    strLeft == L"tree" || strLeft == L"whole")
            << std::string(strLeft.begin(), strLeft.end());
    if (PathExists(strTree + L"\\sub\\photos")) {
        EXPECT_TRUE(Contains(vecLeft, L"tree\\sub\\photos"));
        EXPECT_TRUE(Contains(vecLeft, L"tree"));
    }
}

INSTANTIATE_TEST_SUITE_P(OneOrAFewAtATime, LinkFreeDeleteTrees, ::testing::Bool());

// An entry opened to be moved by its handle: its name as the folder holds
// it, whatever case it is asked by; a file or an empty folder; never what a
// link leads to, which stays where it is.
TEST_F(LinkFreeFolderTest, AnEntryIsMovedByItsHandleUnderItsOwnNameAndNeverThroughALink)
{
    WriteWholeFile(m_strBase + L"\\Readme.TXT", "readme");
    CreateDirectoryW((m_strBase + L"\\Empty Folder").c_str(), nullptr);
    CreateDirectoryW((m_strBase + L"\\aside").c_str(), nullptr);
    ScopedUnixLink log(m_strBase + L"\\install.log", m_strTarget + L"\\install.log");
    ASSERT_TRUE(log.Made());
    LinkFreeFolder folder;
    ASSERT_TRUE(folder.Open(m_strBase, L"", false, true));
    LinkFreeFolder aside;
    ASSERT_TRUE(aside.Open(m_strBase, L"aside", false, true));

    const struct {
        const wchar_t* asked;
        const wchar_t* held;
        const char* content; // null: a folder
    } kMoved[] = {
        {L"README.txt", L"Readme.TXT", "readme"},
        {L"empty folder", L"Empty Folder", nullptr},
    };
    for (const auto& c : kMoved) {
        SCOPED_TRACE(std::string(c.asked, c.asked + wcslen(c.asked)));
        std::wstring held;
        HANDLE hEntry = folder.OpenToMove(c.asked, held);
        ASSERT_NE(hEntry, INVALID_HANDLE_VALUE) << folder.GetLastError();
        EXPECT_EQ(held, c.held);
        EXPECT_TRUE(aside.MoveInto(hEntry, held)) << aside.GetLastError();
        CloseHandle(hEntry);
        EXPECT_FALSE(PathExists(m_strBase + L"\\" + c.held));
        if (c.content) {
            EXPECT_EQ(ReadWholeFile(aside.PathOf(c.held)), c.content);
        } else {
            EXPECT_TRUE(IsFolder(aside.PathOf(c.held)));
        }
    }

    std::wstring held;
    EXPECT_EQ(folder.OpenToMove(L"install.log", held), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(folder.WasLink());
    EXPECT_EQ(folder.OpenToMove(L"missing.txt", held), INVALID_HANDLE_VALUE);
    EXPECT_EQ(folder.GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(folder.WasLink());
    for (const wchar_t* name : {L"..", L"aside\\x", L""})
        EXPECT_EQ(folder.OpenToMove(name, held), INVALID_HANDLE_VALUE);
    ExpectTargetUntouched();
}
