#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/libhelmkit/HelmConvert.h"
#include "foundation/libhelmkit/HelmUtf8Files.h"

using namespace libhelmkit;

namespace {

TEST(HelmConvertTest, Utf16ToUtf8EncodesEveryPlane)
{
    struct Case
    {
        std::wstring wide;
        std::string utf8;
    };
    const Case cases[] = {
        {L"", ""},
        {L"A", "A"},
        {L"\u00e9", "\xC3\xA9"},
        {L"\u20ac", "\xE2\x82\xAC"},
        {L"\u07ff\u0800\uffff", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        // A surrogate pair is one character above U+FFFF: 4 bytes.
        {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {L"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        // Half a pair has no UTF-8 form.
        {L"a\xD83D" L"b", "a\xEF\xBF\xBD" "b"},
        {L"\xDE00", "\xEF\xBF\xBD"},
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
    {
        std::string utf8 = Utf16ToUtf8(c.wide);
        EXPECT_EQ(c.utf8, utf8);
        EXPECT_TRUE(IsValidUtf8(utf8));
    }
}

TEST(HelmConvertTest, Utf8ToUtf16DecodesValidTextOnly)
{
    struct Case
    {
        std::string utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"plain", L"plain"},
        {"\xC3\xA9\xE2\x82\xAC", L"\u00e9\u20ac"},
        {"\xF0\x9F\x98\x80!", L"\xD83D\xDE00!"},
        // Invalid text gives nothing.
        {"\xC3\x28", L""},
        {"ok\xC3", L""},
        {"\xE0\x80\x80", L""},      // overlong
        {"\xED\xA0\x80", L""},      // surrogate code point
        {"\xF4\x90\x80\x80", L""},  // above U+10FFFF
        {"\x80", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.wide, Utf8ToUtf16(c.utf8));

    std::wstring all;
    for (unsigned cp : {0x41u, 0x7FFu, 0xFFFDu, 0x10000u, 0x10FFFFu})
    {
        if (cp < 0x10000)
            all += static_cast<wchar_t>(cp);
        else
        {
            all += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
            all += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    EXPECT_EQ(all, Utf8ToUtf16(Utf16ToUtf8(all)));
}

TEST(HelmConvertTest, AnsiConversionsKeepEmbeddedNuls)
{
    std::wstring wide(L"ab\0c", 4);
    std::string ansi = WideToAcp(wide);
    EXPECT_EQ(std::string("ab\0c", 4), ansi);
    EXPECT_EQ(wide, AcpToWide(ansi));
    EXPECT_EQ("", WideToAcp(L""));
    EXPECT_EQ(L"", AcpToWide(""));

    // U+00E9 exists in the ANSI code page of the test prefix.
    std::string ansiE = WideToAcp(L"\u00e9");
    ASSERT_EQ(1u, ansiE.size());
    EXPECT_EQ("\xC3\xA9", AcpToUtf8(ansiE));
    EXPECT_EQ(ansiE, Utf8ToAcp("\xC3\xA9"));
    EXPECT_EQ("", Utf8ToAcp("\xC3"));
}

TEST(HelmConvertTest, LocaleConversionsOfAsciiText)
{
    EXPECT_EQ(L"path\\file.txt", LocaleToWide("path\\file.txt"));
    EXPECT_EQ("path\\file.txt", WideToLocale(L"path\\file.txt"));
    EXPECT_EQ(L"", LocaleToWide(""));
    EXPECT_EQ("", WideToLocale(L""));
}

TEST(HelmConvertTest, Utf8PathWrappersReachTheFileSystem)
{
    wchar_t tempDir[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, tempDir), 0u);
    std::wstring wideDir = std::wstring(tempDir) + L"helm_\u00e9\u20ac_\xD83D\xDE00_" +
                           std::to_wstring(GetCurrentProcessId());
    std::string dir = Utf16ToUtf8(wideDir);

    ASSERT_TRUE(CreateDirectoryUtf8(dir, nullptr));
    DWORD attributes = GetFileAttributesUtf8(dir);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // The wide name is the same folder.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(wideDir.c_str()));

    std::string file = dir + "\\f.txt";
    HANDLE hFile = CreateFileUtf8(file, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    CloseHandle(hFile);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesUtf8(file));

    // Invalid UTF-8 turns into an empty path, which is refused.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesUtf8("bad\xC3"));
    EXPECT_FALSE(CreateDirectoryUtf8("bad\xC3", nullptr));

    DeleteFileW((wideDir + L"\\f.txt").c_str());
    RemoveDirectoryW(wideDir.c_str());
}

}  // namespace
