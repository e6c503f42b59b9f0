#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "foundation/libhelmkit/HelmPathParts.h"

using namespace libhelmkit;

namespace {

struct PartCase {
    const char* pszPath;
    const char* pszPart;
    size_t nLength;
};

TEST(HelmkitPathPartsTest, FolderOfPathUsesTheSlashWhenThePathHasOne)
{
    const PartCase kCases[] = {
        {"C:/a/b.txt", "C:/a/", 5},
        {"C:\\a\\b.txt", "C:\\a\\", 5},
        {"a/b\\c.txt", "a/", 2},  // the backslash belongs to the name
        {"name.txt", "", 0},
        {"C:/a/", "C:/a/", 5},
    };
    for (const PartCase& c : kCases)
    {
        char szOut[32];
        std::memset(szOut, 'x', sizeof(szOut));
        EXPECT_EQ(c.nLength, GetFolderOfPath(c.pszPath, szOut, sizeof(szOut))) << c.pszPath;
        EXPECT_STREQ(c.pszPart, szOut) << c.pszPath;
    }
}

TEST(HelmkitPathPartsTest, FileNameOfPathIsTheTextAfterTheLastSlash)
{
    const PartCase kCases[] = {
        {"C:/a/b.txt", "b.txt", 5},
        {"a/b/", "", 0},
        {"a\\b.txt", "a\\b.txt", 7},
        {"plain", "plain", 5},
    };
    for (const PartCase& c : kCases)
    {
        char szOut[32];
        EXPECT_EQ(c.nLength, GetFileNameOfPath(c.pszPath, szOut, sizeof(szOut))) << c.pszPath;
        EXPECT_STREQ(c.pszPart, szOut) << c.pszPath;
    }
}

TEST(HelmkitPathPartsTest, PartsThatDoNotFitLeaveAnEmptyBufferAndTellTheLength)
{
    char szOut[5];
    std::memset(szOut, 'x', sizeof(szOut));
    EXPECT_EQ(5u, GetFolderOfPath("C:/a/b.txt", szOut, sizeof(szOut)));
    EXPECT_STREQ("", szOut);
    EXPECT_EQ(5u, GetFileNameOfPath("C:/a/b.txt", szOut, sizeof(szOut)));
    EXPECT_STREQ("", szOut);
    EXPECT_EQ(4u, GetFileNameOfPath("C:/a/b.tx", szOut, sizeof(szOut)));
    EXPECT_STREQ("b.tx", szOut);
    EXPECT_EQ(5u, GetFolderOfPath("C:/a/b.txt", nullptr, 0));
}

TEST(HelmkitPathPartsTest, AbsolutePaths)
{
    EXPECT_TRUE(IsAbsolutePath("  C:/x"));
    EXPECT_TRUE(IsAbsolutePath("c:\\x"));
    EXPECT_TRUE(IsAbsolutePath("\\\\server\\share"));
    EXPECT_TRUE(IsAbsolutePath("//server/share"));
    EXPECT_FALSE(IsAbsolutePath("C:x"));
    EXPECT_FALSE(IsAbsolutePath("/\\x"));
    EXPECT_FALSE(IsAbsolutePath("a/b"));
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_FALSE(IsAbsolutePath(nullptr));
    // Only the first 259 characters are looked at.
    EXPECT_FALSE(IsAbsolutePath((std::string(300, ' ') + "C:/x").c_str()));
}

TEST(HelmkitPathPartsTest, SeparatorConversions)
{
    EXPECT_EQ('\\', GetBackslashChar());
    EXPECT_EQ('/', GetSlashChar(7));

    std::string strOut = "old";
    EXPECT_EQ(2u, ToBackslashesCopy("a/b/c", strOut));
    EXPECT_EQ("a\\b\\c", strOut);
    std::string strText = "/x/";
    EXPECT_EQ(2u, ToBackslashesText(strText));
    EXPECT_EQ("\\x\\", strText);

    char szBuffer[] = "a\\b/c";
    ReplaceBackslashesInBuffer(szBuffer);
    EXPECT_STREQ("a/b/c", szBuffer);
    ReplaceSlashesInBuffer(szBuffer);
    EXPECT_STREQ("a\\b\\c", szBuffer);

    std::string strUtf8 = "C:\\d\xC3\xA9j\xC3\xA0\\x";
    EXPECT_EQ("C:/d\xC3\xA9j\xC3\xA0/x", Utf8PathToSlashes(strUtf8));
    EXPECT_EQ("C:/d\xC3\xA9j\xC3\xA0/x", strUtf8);
    EXPECT_EQ("C:\\d\xC3\xA9j\xC3\xA0\\x", Utf8PathToBackslashes(strUtf8));
}

TEST(HelmkitPathPartsTest, NormalizeSlashesWorksOnCharactersNotBytes)
{
    std::string strPath = "C:\\dir\\file.txt";
    EXPECT_EQ("C:/dir/file.txt", NormalizeSlashes(strPath));
    EXPECT_EQ("C:/dir/file.txt", strPath);

    // In a double-byte code page a character's trail byte may be 0x5C; the
    // test knows which kind of code page it runs under.
    CPINFO info = {};
    if (GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2)
    {
        std::string strDbcs = "\x95\x5C\\x";
        EXPECT_EQ("\x95\x5C/x", NormalizeSlashes(strDbcs));
    }
}

TEST(HelmkitPathPartsTest, JoinPathAddsOneSlash)
{
    struct {
        const char* pszBase;
        const char* pszJoined;
    } const kCases[] = {{"C:/a", "C:/a/b"}, {"C:/a/", "C:/a/b"}, {"C:\\a\\", "C:\\a\\b"}, {"", "b"}};
    for (const auto& c : kCases)
    {
        std::string strBase = c.pszBase;
        EXPECT_EQ(c.pszJoined, JoinPath(strBase, "b"));
        EXPECT_EQ(c.pszJoined, strBase);
    }
}

TEST(HelmkitPathPartsTest, SplitExtensionAndStem)
{
    char szName[16], szExt[16];
    EXPECT_EQ(0, SplitFileName("C:/dir/archive.tar.gz", szName, sizeof(szName), szExt, sizeof(szExt)));
    EXPECT_STREQ("archive.tar", szName);
    EXPECT_STREQ(".gz", szExt);
    EXPECT_NE(0, SplitFileName("C:/dir/a-very-long-name.txt", szName, 4, szExt, sizeof(szExt)));

    EXPECT_EQ(".txt", GetExtensionUtf8("C:/d\xC3\xA9j\xC3\xA0/r\xC3\xA9sum\xC3\xA9.txt"));
    EXPECT_EQ("r\xC3\xA9sum\xC3\xA9", GetStemUtf8("C:/d\xC3\xA9j\xC3\xA0/r\xC3\xA9sum\xC3\xA9.txt"));
    EXPECT_EQ("", GetExtensionUtf8("C:/dir/noext"));
    EXPECT_EQ("", GetStemUtf8("\xC3\x28"));  // not UTF-8
}

}  // namespace
