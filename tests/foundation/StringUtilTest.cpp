#include <gtest/gtest.h>

#include "foundation/StringUtil.h"

TEST(Split, BySeparatorKeepsInnerEmptyItemsButNoTrailingOne)
{
    using V = std::vector<std::wstring>;
    EXPECT_EQ(SplitBySeparator(L";a;;b;", L";"), (V{L"", L"a", L"", L"b"}));
    EXPECT_EQ(SplitBySeparator(L"a, b,c", L", "), (V{L"a", L"b,c"}));
    EXPECT_EQ(SplitBySeparator(L"one", L","), (V{L"one"}));
    EXPECT_EQ(SplitBySeparator(L",", L","), (V{L""}));
    EXPECT_TRUE(SplitBySeparator(L"", L",").empty());
    EXPECT_TRUE(SplitBySeparator(L"a,b", L"").empty());
}

TEST(Split, ByCharsDropsEmptyItemsAndAppends)
{
    std::vector<std::string> vecItems{"kept"};
    EXPECT_EQ(SplitByChars(vecItems, ";a;;b;", ";"), 2);
    EXPECT_EQ(vecItems, (std::vector<std::string>{"kept", "a", "b"}));
    vecItems.clear();
    EXPECT_EQ(SplitByChars(vecItems, "pos:500\n", ":\n"), 2);
    EXPECT_EQ(vecItems, (std::vector<std::string>{"pos", "500"}));
    EXPECT_EQ(SplitByChars(vecItems, "", ":"), 0);
    EXPECT_EQ(SplitByChars(vecItems, "a:b", ""), 0);

    std::vector<std::wstring> vecWide;
    EXPECT_EQ(SplitByCharsW(vecWide, L"/app_from:winstore", L":"), 2);
    EXPECT_EQ(vecWide, (std::vector<std::wstring>{L"/app_from", L"winstore"}));
    vecWide.clear();
    EXPECT_EQ(SplitByCharsW(vecWide, L"/option:", L":"), 1);
}

TEST(Replace, InsertedTextIsNotSearchedAgain)
{
    std::string strText = "aXXb";
    EXPECT_EQ(ReplaceAll(strText, "XX", "XXX"), "aXXXb");
    EXPECT_EQ(strText, "aXXXb");
    strText = "__PRODUCT_NAME__ and __PRODUCT_NAME__";
    EXPECT_EQ(ReplaceAll(strText, "__PRODUCT_NAME__", "Rillvane"), "Rillvane and Rillvane");
    strText = "unchanged";
    EXPECT_EQ(ReplaceAll(strText, "", "x"), "unchanged");

    std::wstring strWide = L"XXX seconds";
    EXPECT_EQ(ReplaceAllWide(strWide, L"XXX", L"30"), L"30 seconds");
    EXPECT_EQ(strWide, L"30 seconds");
}

TEST(Replace, SubstringWalkEndsForEveryReplacementLength)
{
    const struct {
        const char* szText;
        const char* szSearch;
        const char* szReplace;
        const char* szResult;
    } kCases[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"abcabc", "abc", "", ""},
        {"xabcx", "abc", "y", "xyx"},
        {"aaaa", "aa", "a", "a"},
        {"tail", "il", "IL", "taIL"},
        {"none", "zz", "y", "none"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ReplaceSubstring(c.szText, c.szSearch, c.szReplace), c.szResult) << c.szText;
    EXPECT_EQ(ReplaceSubstring(nullptr, "a", "b"), "");
}

TEST(Numbers, IsNumericReadsOneNumberWithBlanksAround)
{
    for (const char* szYes : {"12", " 3.5 ", "-4", "1e3", "2024", "+7"})
        EXPECT_TRUE(IsNumeric(szYes)) << szYes;
    for (const char* szNo : {"", " ", "12a", "0x1A", "web", "1 2"})
        EXPECT_FALSE(IsNumeric(szNo)) << szNo;
}

TEST(SetupFileName, OptionBeforeTheNumberAndSourceAfterIt)
{
    const struct {
        const char* szName;
        const char* szOption;
        const char* szSource;
    } kCases[] = {
        {"product_trial_plus_2024_web_ads", "trial_plus", "web_ads"},
        {"setup__trial__2024__web", "trial", "web"},
        {"setup_2024", "", ""},
        {"setup_1_a_2_b", "", "a_b"},
        {"setup_trial_web", "old-option", "old-source"},  // no number: unchanged
        {"setup", "old-option", "old-source"},
        {"", "old-option", "old-source"},
    };
    for (const auto& c : kCases) {
        std::string strOption = "old-option";
        std::string strSource = "old-source";
        ParseSetupFileName(c.szName, strOption, strSource);
        EXPECT_EQ(strOption, c.szOption) << c.szName;
        EXPECT_EQ(strSource, c.szSource) << c.szName;
    }
}

TEST(FileSizeText, UnitsSwitchAboveEachBoundary)
{
    const struct {
        unsigned int nBytes;
        const char* szText;
    } kCases[] = {
        {0, "0Byte"},          {1024, "1024Byte"},        {1025, "1.00KB"},
        {1048576, "1024.00KB"}, {1048577, "1.00MB"},       {4294967295u, "4096.00MB"},
    };
    char szBuffer[32];
    for (const auto& c : kCases)
        EXPECT_STREQ(FormatFileSize(c.nBytes, szBuffer, sizeof(szBuffer)), c.szText) << c.nBytes;

    char szSmall[4];
    EXPECT_STREQ(FormatFileSize(1048577, szSmall, sizeof(szSmall)), "1.0");  // cut, terminated
}
