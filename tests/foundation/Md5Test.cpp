#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/Md5.h"

namespace {

std::string Md5Hex(const std::string& strData)
{
    CMD5 md5;
    md5.GenerateMD5(reinterpret_cast<const unsigned char*>(strData.data()), strData.size(), nullptr);
    return md5.ToString();
}

} // namespace

TEST(Md5, Rfc1321TestSuite)
{
    const struct {
        const char* szInput;
        const char* szDigest;
    } kCases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Md5Hex(c.szInput), c.szDigest) << '"' << c.szInput << '"';
}

TEST(Md5, LengthsAroundThePaddingBoundaries)
{
    // Digests of bytes (i * 7 + 3) mod 256, i = 0 .. n-1, from an independent
    // implementation.
    const struct {
        size_t nLength;
        const char* szDigest;
    } kCases[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {57, "1c805dd236c35cab25fcb1bc73802c51"},  {63, "a62f6d59e837867693f042f5b8f5a236"},
        {64, "7160b8fb5e9e4023d549c3971fbaeead"},  {65, "70bd662e7aefbda85a0f7244167b7897"},
        {127, "acce2474d6cc8302120d09c818d17ef7"}, {128, "10b2da1a82f16d99a81a7203fe9f02cb"},
    };
    for (const auto& c : kCases) {
        std::string strData;
        for (size_t i = 0; i < c.nLength; ++i)
            strData += static_cast<char>((i * 7 + 3) % 256);
        EXPECT_EQ(Md5Hex(strData), c.szDigest) << c.nLength;
    }
}

TEST(Md5, KeepsTheDigestAndCopiesItsRawBytes)
{
    CMD5 md5;
    EXPECT_EQ(md5.ToString(), std::string(32, '0'));

    unsigned char digest[16] = {};
    md5.GenerateMD5(reinterpret_cast<const unsigned char*>("abc"), 3, digest);
    const unsigned char kExpected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                         0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(memcmp(digest, kExpected, 16), 0);

    // The object can be used again; the last digest is the one kept.
    md5.GenerateMD5(reinterpret_cast<const unsigned char*>("a"), 1, nullptr);
    EXPECT_EQ(md5.ToString(), "0cc175b9c0f1b6a831c399e269772661");
}
