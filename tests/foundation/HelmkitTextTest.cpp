#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "foundation/libhelmkit/HelmHex.h"
#include "foundation/libhelmkit/HelmPathText.h"
#include "foundation/libhelmkit/HelmText.h"
#include "foundation/libhelmkit/HelmUrlText.h"
#include "foundation/libhelmkit/HelmUuid.h"

using namespace libhelmkit;

namespace {

std::string TrimmedBuffer(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char* end = TrimBuffer(buffer.data());
    EXPECT_EQ('\0', *end);
    EXPECT_EQ(std::strlen(buffer.data()), static_cast<size_t>(end - buffer.data()));
    return buffer.data();
}

TEST(HelmkitTextTest, TrimBufferRemovesItsOwnWhiteSpaceSet)
{
    EXPECT_EQ("a b", TrimmedBuffer("\t a b \x1f\r\n"));
    EXPECT_EQ("\x0b" "a", TrimmedBuffer("\x0b" "a "));  // VT is not in the set
    EXPECT_EQ("", TrimmedBuffer(""));
    EXPECT_EQ("", TrimmedBuffer(" \t\r\n\x1f"));
    EXPECT_EQ("x", TrimmedBuffer("x"));
}

TEST(HelmkitTextTest, StringTrimmersUseTheCrtWhiteSpace)
{
    std::string text = "\x0b\f a b \t\r\n";
    EXPECT_EQ("a b \t\r\n", TrimLeftText(text));
    std::string right = " a\x0b";
    EXPECT_EQ(" a", TrimRightText(right));
    std::string both = "\x1f x ";
    EXPECT_EQ("\x1f x", TrimText(both));  // 0x1F is no CRT space
    EXPECT_EQ("y", TrimmedText("  y\n"));
    std::string blank = " \t";
    EXPECT_EQ("", TrimText(blank));
}

TEST(HelmkitTextTest, CaseChangesLeaveDoubleByteCharactersAlone)
{
    char text[] = "ab\x81" "cD\xFE" "e";
    char* end = ToUpperBuffer(text);
    EXPECT_STREQ("AB\x81" "cD\xFE" "e", text);
    EXPECT_EQ(text + std::strlen(text), end);
    end = ToLowerBuffer(text);
    EXPECT_STREQ("ab\x81" "cd\xFE" "e", text);

    char leadAtEnd[] = "a\x90";
    EXPECT_EQ(leadAtEnd + 2, ToUpperBuffer(leadAtEnd));
    EXPECT_STREQ("A\x90", leadAtEnd);

    EXPECT_EQ('Q', ToUpperAscii('q'));
    EXPECT_EQ('q', ToLowerAscii('Q'));
    EXPECT_EQ('1', ToUpperAscii('1'));
    std::string s = "MiXed1";
    ToUpperText(s);
    EXPECT_EQ("MIXED1", s);
    ToLowerText(s);
    EXPECT_EQ("mixed1", s);
}

TEST(HelmkitTextTest, ComparisonsAndAffixes)
{
    EXPECT_LT(CompareTextNoCase("ABC", "abd"), 0);
    EXPECT_EQ(0, CompareTextNoCase("abc", "ABC"));
    EXPECT_EQ(0, CompareTextNoCase(std::string("abc"), std::string("ABC")));
    EXPECT_LT(CompareTextNoCase("ab", "ABC"), 0);
    EXPECT_GT(CompareTextNoCase(std::string("abcd"), std::string("ABC")), 0);
    EXPECT_GT(CompareTextNoCase("b", "A"), 0);

    EXPECT_TRUE(StartsWith("prefix-rest", "prefix"));
    EXPECT_FALSE(StartsWith("Prefix", "prefix"));
    EXPECT_FALSE(StartsWith("pre", "prefix"));
    EXPECT_TRUE(StartsWith("x", ""));
    EXPECT_TRUE(EndsWith("file.txt", ".txt"));
    EXPECT_FALSE(EndsWith("file.TXT", ".txt"));
    EXPECT_FALSE(EndsWith("t", ".txt"));
}

TEST(HelmkitTextTest, LeftAndRightCountFromTheOtherEndWhenNegative)
{
    struct Case
    {
        int n;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {0, "", ""},       {2, "he", "lo"},    {5, "hello", "hello"}, {9, "hello", "hello"},
        {-2, "llo", "hel"}, {-5, "", ""},      {-7, "llo", "hel"},   {-1000000000, "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.left, LeftText("hello", c.n)) << c.n;
        EXPECT_EQ(c.right, RightText("hello", c.n)) << c.n;
    }
    EXPECT_EQ("", LeftText("", 3));
    EXPECT_EQ("", RightText("", -3));

    char buffer[] = "abcdef";
    DropLeadingChars(buffer, 2);
    EXPECT_STREQ("cdef", buffer);
    DropLeadingChars(buffer, 0);
    EXPECT_STREQ("cdef", buffer);
    DropLeadingChars(buffer, 10);
    EXPECT_STREQ("", buffer);
}

TEST(HelmkitTextTest, FileNameCharactersAndSanitising)
{
    const std::string allowed = "$%'-_@{}()~!#&. aZ09\x80\xFF";
    for (char c : allowed)
        EXPECT_TRUE(IsFileNameChar(static_cast<unsigned char>(c))) << int(static_cast<unsigned char>(c));
    const std::string refused = "\\/:*?\"<>|,;=+[]^`\t\x01\x7f";
    for (char c : refused)
        EXPECT_FALSE(IsFileNameChar(static_cast<unsigned char>(c))) << int(static_cast<unsigned char>(c));
    EXPECT_FALSE(IsFileNameChar('\0'));

    char out[32];
    SanitizeFileName("a:b?c", out, false);
    EXPECT_STREQ("a b c", out);
    SanitizeFileName(" x:", out, true);
    EXPECT_STREQ("x", out);
    SanitizeFileName(" x:", out, false);
    EXPECT_STREQ(" x ", out);
    SanitizeFileName("caf\xE9.txt", out, false);
    EXPECT_STREQ("caf\xE9.txt", out);

    SanitizePathText("C:\\dir:x*", out);
    EXPECT_STREQ("C:\\dir_x_", out);
    SanitizePathText(":a/b?", out);
    EXPECT_STREQ("_a/b_", out);
    SanitizePathText("", out);
    EXPECT_STREQ("", out);
}

TEST(HelmkitTextTest, SeparatorsAndFolders)
{
    char path[] = "C:\\a/b\\c";
    EXPECT_EQ(8u, ToForwardSlashes(path));
    EXPECT_STREQ("C:/a/b/c", path);
    EXPECT_EQ(8u, ToBackslashes(path));
    EXPECT_STREQ("C:\\a\\b\\c", path);

    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case slashes[] = {{"a", "a/"}, {"a\\", "a/"}, {"a/", "a/"}, {"", "/"}};
    for (const Case& c : slashes)
    {
        std::string s = c.in;
        EnsureTrailingSlash(s);
        EXPECT_EQ(c.out, s) << c.in;
    }

    std::string folder = "unchanged";
    GetFolderOfPathText("C:\\dir\\file.txt", folder);
    EXPECT_EQ("C:\\dir\\", folder);
    GetFolderOfPathText("a/b\\c", folder);
    EXPECT_EQ("a/b\\", folder);
    GetFolderOfPathText("x\\y/z", folder);
    EXPECT_EQ("x\\y/", folder);
    folder = "unchanged";
    GetFolderOfPathText("file", folder);
    EXPECT_EQ("unchanged", folder);
    GetFolderOfPathText("", folder);
    EXPECT_EQ("unchanged", folder);
}

TEST(HelmkitTextTest, HexDigitsAndBytes)
{
    EXPECT_EQ('0', NibbleToHexChar(0));
    EXPECT_EQ('A', NibbleToHexChar(10));
    EXPECT_EQ('F', NibbleToHexChar(15));
    EXPECT_EQ(9, HexCharToNibble('9'));
    EXPECT_EQ(10, HexCharToNibble('a'));
    EXPECT_EQ(35, HexCharToNibble('Z'));
    EXPECT_EQ('#', HexCharToNibble('#'));

    const unsigned char bytes[] = {0x00, 0x9F, 0xA5, 0xFF};
    char text[9];
    BytesToHexText(bytes, text, 4);
    EXPECT_STREQ("009FA5FF", text);
    std::strcpy(text, "junk");
    BytesToHexText(nullptr, text, 4);
    EXPECT_STREQ("", text);
}

TEST(HelmkitTextTest, HexTextToBytesReadsOnlyTheTextsOwnDigits)
{
    struct Case
    {
        const char* text;
        size_t count;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"009fa5FF", 4, {0x00, 0x9F, 0xA5, 0xFF}},
        {"0A1b", 2, {0x0A, 0x1B}},
        {"B", 1, {0x0B}},  // count 1 takes the first digit alone
        {"AB", 1, {0x0A}},
        {"", 1, {0x00}},
        // Digits missing at the end of the text count as 0.
        {"ABC", 2, {0xAB, 0xC0}},
        {"12", 4, {0x12, 0x00, 0x00, 0x00}},
        {"", 3, {0x00, 0x00, 0x00}},
        {nullptr, 2, {0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        // The text sits right before bytes that look like digits: reading
        // past its terminator would pick them up.
        std::vector<char> storage(64, 'E');
        if (c.text)
            std::memcpy(storage.data(), c.text, std::strlen(c.text) + 1);
        std::vector<unsigned char> out(c.count, 0x55);
        HexTextToBytes(c.text ? storage.data() : nullptr, out.data(), c.count);
        EXPECT_EQ(c.bytes, out) << (c.text ? c.text : "(null)") << " x" << c.count;
    }
}

TEST(HelmkitTextTest, HexTextToBytesPaddedRightAligns)
{
    struct Case
    {
        const char* text;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"ABC", {0x0A, 0xBC}},
        {"1", {0x00, 0x01}},
        {"", {0x00, 0x00}},
        {"12345", {0x12, 0x34}},
        {"dead", {0xDE, 0xAD}},
        {nullptr, {0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> out(2, 0x55);
        HexTextToBytesPadded(c.text, out.data(), out.size());
        EXPECT_EQ(c.bytes, out) << (c.text ? c.text : "(null)");
    }
}

TEST(HelmkitTextTest, FindInBufferLooksAtTheGivenBytesOnly)
{
    const char buffer[] = {'x', '\0', 'a', 'b', 'c', 'a', 'b'};
    EXPECT_EQ(buffer + 2, FindInBuffer(buffer, "ab", sizeof(buffer)));
    EXPECT_EQ(nullptr, FindInBuffer(buffer, "abd", sizeof(buffer)));
    EXPECT_EQ(nullptr, FindInBuffer(buffer, "abcabcabc", sizeof(buffer)));
    EXPECT_EQ(buffer + 5, FindInBuffer(buffer + 3, "ab", 4));
    EXPECT_EQ(nullptr, FindInBuffer(buffer, "ab", 3));
    EXPECT_EQ(buffer, FindInBuffer(buffer, "", sizeof(buffer)));
}

TEST(HelmkitTextTest, RemoveLineBreaksKeepsEverythingElse)
{
    char szText[] = "a\r\nb\n\rc \t\r";
    RemoveLineBreaks(szText);
    EXPECT_STREQ("abc \t", szText);
    char szBreaks[] = "\r\n\n";
    RemoveLineBreaks(szBreaks);
    EXPECT_STREQ("", szBreaks);
    RemoveLineBreaks(nullptr);
}

TEST(HelmkitTextTest, UrlEncodingRoundTrips)
{
    EXPECT_EQ("a+b%26c", UrlEncodeText("a b&c"));
    EXPECT_EQ("a b&c", UrlDecodeText("a+b%26c"));
    EXPECT_EQ("AZaz09-_.~%2F%3F%3D%25%00%C3%A9", UrlEncodeText(std::string("AZaz09-_.~/?=%\0\xC3\xA9", 17)));
    EXPECT_EQ(std::string("/?=%\0\xC3\xA9", 7), UrlDecodeText("%2f%3F%3D%25%00%C3%A9"));

    // A '%' near the end keeps what is there and reads nothing beyond.
    EXPECT_EQ("50%", UrlDecodeText("50%"));
    EXPECT_EQ("50%4", UrlDecodeText("50%4"));
    EXPECT_EQ("x", UrlDecodeText("%78"));
}

TEST(HelmkitTextTest, UuidTextsAreRandomVersionFour)
{
    std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i)
    {
        std::string uuid = NewUuidText();
        EXPECT_TRUE(std::regex_match(uuid, pattern)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(50u, seen.size());
}

}  // namespace
