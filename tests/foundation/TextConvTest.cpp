#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "foundation/TextConv.h"

namespace {

std::string Bytes(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

struct Utf8Case {
    const char* szName;
    std::wstring strWide;
    std::string strUtf8;
};

} // namespace

TEST(Utf8, EncodesEveryRangeAndSurrogatePairsAsOneSequence)
{
    const Utf8Case kCases[] = {
        {"ascii", L"Az", "Az"},
        {"two bytes", L"\u00e9", Bytes({0xC3, 0xA9})},
        {"three bytes", L"\u20ac", Bytes({0xE2, 0x82, 0xAC})},
        {"last BMP", L"\uffff", Bytes({0xEF, 0xBF, 0xBF})},
        {"pair", L"\xD83D\xDE00", Bytes({0xF0, 0x9F, 0x98, 0x80})},
        {"highest pair", L"\xDBFF\xDFFF", Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
        {"mixed", L"a\xD83D\xDE00\u00e9", Bytes({'a', 0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA9})},
        {"embedded NUL", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
        {"empty", L"", ""},
    };
    for (const Utf8Case& c : kCases) {
        EXPECT_EQ(WideToUtf8(c.strWide), c.strUtf8) << c.szName;
        EXPECT_EQ(Utf8ToWide(c.strUtf8), c.strWide) << c.szName;
    }
}

TEST(Utf8, LoneSurrogatesBecomeTheReplacementCharacter)
{
    const std::string kReplacement = Bytes({0xEF, 0xBF, 0xBD});
    EXPECT_EQ(WideToUtf8(L"\xD800"), kReplacement);
    EXPECT_EQ(WideToUtf8(L"\xDC00"), kReplacement);
    EXPECT_EQ(WideToUtf8(L"\xD83Dx"), kReplacement + "x");
    EXPECT_EQ(WideToUtf8(L"\xDE00\xD83D"), kReplacement + kReplacement);  // wrong order
    EXPECT_EQ(WideToUtf8(L"x\xD83D"), "x" + kReplacement);                // cut at the end
}

TEST(Utf8, MalformedInputDecodesToReplacementsWithoutSwallowingText)
{
    const struct {
        const char* szName;
        std::string strUtf8;
        std::wstring strWide;
    } kCases[] = {
        {"stray continuation", Bytes({0x80, 'a'}), L"\ufffda"},
        {"latin-1 byte before ascii", Bytes({0xE9, 'a', 'b'}), L"\ufffdab"},
        {"cut at the end", Bytes({'a', 0xE2, 0x82}), L"a\ufffd"},
        {"five-byte lead", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), L"\ufffd\ufffd\ufffd\ufffd\ufffd"},
        {"byte FF", Bytes({0xFF}), L"\ufffd"},
        {"beyond U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), L"\ufffd"},
        // A pair written as two three-byte halves by older code reads back.
        {"halves", Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), L"\xD83D\xDE00"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Utf8ToWide(c.strUtf8), c.strWide) << c.szName;
}

TEST(AnsiText, RoundTripsItsCodePageAndKeepsEmbeddedNuls)
{
    const std::wstring strText = L"Caf\u00e9 \u00fc\u00df";
    EXPECT_EQ(AnsiToWide(WideToAnsi(strText)), strText);
    std::string strNarrow;
    WideToAnsiString(strText, strNarrow);
    std::wstring strWide;
    AnsiToWideString(strNarrow, strWide);
    EXPECT_EQ(strWide, strText);
    EXPECT_EQ(AnsiToUtf8(strNarrow), WideToUtf8(strText));
    EXPECT_EQ(Utf8ToAnsi(WideToUtf8(strText)), strNarrow);

    // The whole-text forms stop at a NUL; the explicit-length forms do not.
    const std::wstring strWithNul(L"a\0b", 3);
    EXPECT_EQ(WideToAnsi(strWithNul), std::string("a\0b", 3));
    EXPECT_EQ(AnsiToWideLen(std::string("a\0b", 3)), strWithNul);
    WideCharsToAnsi(strWithNul.c_str(), strNarrow);
    EXPECT_EQ(strNarrow, "a");
    EXPECT_EQ(AnsiToWide(std::string("a\0b", 3)), L"a");

    WideCharsToAnsi(nullptr, strNarrow);
    EXPECT_EQ(strNarrow, "");
    WideCharsToOem(nullptr, strNarrow);
    EXPECT_EQ(strNarrow, "");
}

TEST(AnsiText, WesternCodePagesGiveTheirOwnBytes)
{
    if (GetACP() != 1252 || GetOEMCP() != 437)
        GTEST_SKIP() << "expects the Western code pages 1252 and 437";
    EXPECT_EQ(WideToAnsi(L"\u00e9"), "\xE9");
    EXPECT_EQ(WideToOem(L"\u00e9"), "\x82");
    std::string strOem;
    WideToOemString(L"\u00e9t\u00e9", strOem);
    EXPECT_EQ(strOem, "\x82t\x82");
    EXPECT_EQ(AnsiToWide("\x80"), L"\u20ac");

    // A character the code page lacks cannot survive the narrow text; the
    // wide and UTF-8 forms keep it.
    const std::wstring strCyrillic = L"\u0416";
    EXPECT_NE(AnsiToWide(WideToAnsi(strCyrillic)), strCyrillic);
    EXPECT_EQ(Utf8ToWide(WideToUtf8(strCyrillic)), strCyrillic);
}

TEST(AnsiText, NarrowPathsReachTheFileOnlyThroughTheAnsiCodePage)
{
    if (GetACP() == GetOEMCP())
        GTEST_SKIP() << "the ANSI and OEM code pages are the same";
    ScratchFolder folder(L"textconv");
    const std::wstring strPath = folder / L"caf\u00e9.txt";
    WriteWholeFile(strPath, "x");

    const auto opensNarrow = [](const std::string& strNarrowPath) {
        const DWORD dwAttributes = GetFileAttributesA(strNarrowPath.c_str());
        return dwAttributes != INVALID_FILE_ATTRIBUTES;
    };
    EXPECT_TRUE(opensNarrow(WideToAnsi(strPath)));
    std::string strAnsi;
    WideToAnsiString(strPath, strAnsi);
    EXPECT_TRUE(opensNarrow(strAnsi));
    EXPECT_FALSE(opensNarrow(WideToOem(strPath)));  // "é" read back as another character

    // The same holds for a registry value written through the ANSI functions.
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\CoreTextConvTest", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    const std::string strValue = WideToAnsi(L"C:\\Caf\u00e9");
    RegSetValueExA(hKey, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                   static_cast<DWORD>(strValue.size() + 1));
    wchar_t szRead[64] = {};
    DWORD dwSize = sizeof(szRead);
    RegQueryValueExW(hKey, L"Path", nullptr, nullptr, reinterpret_cast<BYTE*>(szRead), &dwSize);
    RegCloseKey(hKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\CoreTextConvTest");
    EXPECT_STREQ(szRead, L"C:\\Caf\u00e9");
}
