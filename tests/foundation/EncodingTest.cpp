#include <gtest/gtest.h>

#include <vector>

#include "foundation/Encoding.h"

namespace {

// The alphabet the statistics service and this program share.
const std::string kProgramAlphabet =
    "Mq8*Zt2WbX5-cVn0LkJ7hGf4DsA1pOi9UyT3rEw6QaSdFgHjKlPoIuYeRzCxBvNm";

std::string Base64Of(const std::string& strData)
{
    return Base64EncodeBuffer(reinterpret_cast<const unsigned char*>(strData.data()), strData.size());
}

const struct {
    const char* szData;
    const char* szBase64;
} kRfc4648Vectors[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
    {"ab", "YWI="},   {"a", "YQ=="},
};

} // namespace

TEST(UrlEncoding, EncodesByteByByte)
{
    const struct {
        std::string strIn;
        const char* szOut;
    } kCases[] = {
        {"a b", "a+b"},
        {"&", "%26"},
        {"\xE4", "%E4"},
        {"~.-_", "~.-_"},
        {"AZaz09", "AZaz09"},
        {"a=1&b=/x?", "a%3D1%26b%3D%2Fx%3F"},
        {std::string("\0\x7F", 2), "%00%7F"},
        {"\xC3\xA9", "%C3%A9"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(UrlEncode(c.strIn), c.szOut) << c.szOut;
        EXPECT_EQ(UrlDecode(c.szOut), c.strIn) << c.szOut;
    }
}

TEST(UrlEncoding, DecodesEitherCaseAndKeepsBrokenEscapes)
{
    const struct {
        const char* szIn;
        std::string strOut;
    } kCases[] = {
        {"%e4%C3", "\xE4\xC3"}, {"100%", "100%"}, {"%4", "%4"},    {"%G1x", "%G1x"},
        {"%%41", "%A"},         {"a+b", "a b"},   {"plain", "plain"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(UrlDecode(c.szIn), c.strOut) << c.szIn;

    for (unsigned char n = 0; n < 16; ++n)
        EXPECT_EQ(FromHexDigit(ToHexDigit(n)), n);
    EXPECT_EQ(ToHexDigit(10), 'A');
    EXPECT_EQ(FromHexDigit('f'), 15);
    EXPECT_EQ(FromHexDigit('g'), -1);
}

TEST(UrlEncoding, AppendsTheQuery)
{
    EXPECT_EQ(AppendUrlQuery("https://a.tarnix.example/p", "x=1"), "https://a.tarnix.example/p?x=1");
    EXPECT_EQ(AppendUrlQuery("https://a.tarnix.example/p?y=2", "x=1"),
              "https://a.tarnix.example/p?x=1&y=2");
}

TEST(Base64, StandardAlphabetMatchesRfc4648)
{
    for (const auto& v : kRfc4648Vectors) {
        EXPECT_EQ(Base64Of(v.szData), v.szBase64) << v.szData;
        EXPECT_EQ(CustomBase64Encode(v.szData, g_Base64Alphabet), v.szBase64) << v.szData;
        EXPECT_EQ(CustomBase64Decode(v.szBase64, g_Base64Alphabet), v.szData) << v.szData;
    }
    EXPECT_EQ(Base64EncodeBuffer(nullptr, 5), "");
}

TEST(Base64, CustomDecoderSkipsUnknownCharactersAndStopsAtPadding)
{
    EXPECT_EQ(CustomBase64Decode("Zm9v\r\nYmFy\n", g_Base64Alphabet), "foobar");
    EXPECT_EQ(CustomBase64Decode("Zm9v YmFy", g_Base64Alphabet), "foobar");
    EXPECT_EQ(CustomBase64Decode("Zg==Zm9v", g_Base64Alphabet), "f");
    EXPECT_EQ(CustomBase64Decode("", g_Base64Alphabet), "");
}

TEST(Base64, EveryByteValueRoundTripsInBothAlphabets)
{
    std::vector<unsigned char> vecAll;
    for (int n = 0; n < 256; ++n)
        vecAll.push_back(static_cast<unsigned char>(n));
    for (size_t nLength : {size_t(254), size_t(255), size_t(256)}) {
        const std::vector<unsigned char> vecData(vecAll.begin(), vecAll.begin() + nLength);
        EXPECT_EQ(CustomBase64EncodeBytes(vecData, g_Base64Alphabet),
                  Base64EncodeBuffer(vecData.data(), vecData.size()));
        for (const std::string& strAlphabet : {g_Base64Alphabet, kProgramAlphabet}) {
            const std::string strText = CustomBase64EncodeBytes(vecData, strAlphabet);
            EXPECT_EQ(strText.size() % 4, 0u);
            EXPECT_EQ(CustomBase64DecodeBytes(strText, strAlphabet), vecData);
        }
    }
}

TEST(Base64, ProgramAlphabetMapsSixBitValuesInItsOrder)
{
    // Worked out independently: standard Base64 with every character
    // replaced by the one at the same position of the program's alphabet.
    const std::string strJson = "{\"index\":\"common_soft_install\",\"res\":true}";
    EXPECT_EQ(CustomBase64Encode(strJson, kProgramAlphabet),
              "iPXa1wkEi8bCbwVj1fuj1Evo1YsI4YEHpeky12KT-8XPs4cTn6kPOfGv");
    EXPECT_EQ(CustomBase64Decode("iPXa1wkEi8bCbwVj1fuj1Evo1YsI4YEHpeky12KT-8XPs4cTn6kPOfGv",
                                 kProgramAlphabet),
              strJson);

    std::string strTranslated = Base64Of("foob");
    for (char& ch : strTranslated) {
        if (ch != '=')
            ch = kProgramAlphabet[g_Base64Alphabet.find(ch)];
    }
    EXPECT_EQ(CustomBase64Encode("foob", kProgramAlphabet), strTranslated);
}

TEST(Base64, ShortAlphabetEncodesNothingInsteadOfReadingPastIt)
{
    const std::string strShort = g_Base64Alphabet.substr(0, 62);
    EXPECT_EQ(CustomBase64Encode("\xFF\xFF\xFF", strShort), "");
    EXPECT_EQ(CustomBase64Decode("/w==", strShort), "");  // '/' is not in it
}
