#include <gtest/gtest.h>

#include <string>

#include "foundation/libhelmkit/HelmBase64.h"

using namespace libhelmkit;

namespace {

std::string Encode(const std::string& bytes)
{
    return Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(HelmBase64Test, EncodesWithPadding)
{
    struct Case
    {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {std::string("\xFB\xFF\x00", 3), "+/8A"},
        {std::string("\x00", 1), "AA=="},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.text, Encode(c.bytes)) << c.text;
        EXPECT_EQ(c.bytes, Base64Decode(c.text)) << c.text;
    }
    EXPECT_EQ(64u, g_LibBase64Chars.size());
}

TEST(HelmBase64Test, DecodingStopsAtTheFirstForeignCharacter)
{
    struct Case
    {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"YQ", "a"},            // no padding needed
        {"YWI", "ab"},
        {"YW Jj", "a"},         // stops at the blank
        {"YWJj\nYWJj", "abc"},  // and at a line end
        {"Y", ""},              // one leftover character gives nothing
        {"YQ==YWJj", "a"},      // stops at the padding
        {"!!!", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, Base64Decode(c.text)) << c.text;
}

TEST(HelmBase64Test, EveryByteValueRoundTrips)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    for (size_t n = 0; n <= all.size(); n += 37)
        EXPECT_EQ(all.substr(0, n), Base64Decode(Encode(all.substr(0, n)))) << n;

    EXPECT_TRUE(IsBase64Char('+'));
    EXPECT_TRUE(IsBase64Char('/'));
    EXPECT_TRUE(IsBase64Char('z'));
    EXPECT_FALSE(IsBase64Char('='));
    EXPECT_FALSE(IsBase64Char('-'));
    EXPECT_FALSE(IsBase64Char(0xE9));
}

}  // namespace
