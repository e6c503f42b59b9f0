#include "foundation/Md5.h"

#include <cstdio>
#include <cstring>

namespace {

inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = RotateLeft(a + Fn(b, c, d) + x + ac, s) + b;
}

void Encode(unsigned char* pOutput, const uint32_t* pInput, size_t nLength)
{
    for (size_t i = 0, j = 0; j < nLength; ++i, j += 4) {
        pOutput[j] = static_cast<unsigned char>(pInput[i] & 0xFF);
        pOutput[j + 1] = static_cast<unsigned char>((pInput[i] >> 8) & 0xFF);
        pOutput[j + 2] = static_cast<unsigned char>((pInput[i] >> 16) & 0xFF);
        pOutput[j + 3] = static_cast<unsigned char>((pInput[i] >> 24) & 0xFF);
    }
}

void Decode(uint32_t* pOutput, const unsigned char* pInput, size_t nLength)
{
    for (size_t i = 0, j = 0; j < nLength; ++i, j += 4) {
        pOutput[i] = static_cast<uint32_t>(pInput[j]) | (static_cast<uint32_t>(pInput[j + 1]) << 8) |
                     (static_cast<uint32_t>(pInput[j + 2]) << 16) |
                     (static_cast<uint32_t>(pInput[j + 3]) << 24);
    }
}

} // namespace

CMD5::CMD5()
{
    memset(m_digest, 0, sizeof(m_digest));
}

void CMD5::GenerateMD5(const unsigned char* pData, size_t nLength, unsigned char* pDigest)
{
    Context context;
    MD5Init(context);
    if (pData)
        MD5Update(context, pData, nLength);
    MD5Final(m_digest, context);
    if (pDigest)
        memcpy(pDigest, m_digest, sizeof(m_digest));
}

std::string CMD5::ToString() const
{
    char szHex[33] = {};
    for (size_t i = 0; i < sizeof(m_digest); ++i)
        snprintf(szHex + i * 2, 3, "%02x", m_digest[i]);
    return szHex;
}

void CMD5::MD5Init(Context& context)
{
    context.count[0] = context.count[1] = 0;
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    memset(context.buffer, 0, sizeof(context.buffer));
}

void CMD5::MD5Update(Context& context, const unsigned char* pInput, size_t nLength)
{
    size_t nIndex = (context.count[0] >> 3) & 0x3F;
    const uint64_t nBits = static_cast<uint64_t>(nLength) << 3;
    const uint32_t nOldLow = context.count[0];
    context.count[0] += static_cast<uint32_t>(nBits);
    if (context.count[0] < nOldLow)
        ++context.count[1];
    context.count[1] += static_cast<uint32_t>(nBits >> 32);

    const size_t nPartLength = 64 - nIndex;
    size_t i = 0;
    if (nLength >= nPartLength) {
        memcpy(&context.buffer[nIndex], pInput, nPartLength);
        MD5Transform(context.state, context.buffer);
        for (i = nPartLength; i + 63 < nLength; i += 64)
            MD5Transform(context.state, &pInput[i]);
        nIndex = 0;
    }
    memcpy(&context.buffer[nIndex], &pInput[i], nLength - i);
}

void CMD5::MD5Final(unsigned char digest[16], Context& context)
{
    static const unsigned char kPadding[64] = {0x80};
    unsigned char bits[8];
    Encode(bits, context.count, 8);

    const size_t nIndex = (context.count[0] >> 3) & 0x3F;
    const size_t nPadLength = nIndex < 56 ? 56 - nIndex : 120 - nIndex;
    MD5Update(context, kPadding, nPadLength);
    MD5Update(context, bits, 8);
    Encode(digest, context.state, 16);
    memset(&context, 0, sizeof(context));
}

void CMD5::MD5Transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t x[16];
    Decode(x, block, 64);

    // Round 1
    Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
    Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    Step<F>(c, d, a, b, x[2], 17, 0x242070db);
    Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
    Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
    Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
    Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
    Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
    Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
    Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

    // Round 2
    Step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
    Step<G>(d, a, b, c, x[6], 9, 0xc040b340);
    Step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
    Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    Step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
    Step<G>(d, a, b, c, x[10], 9, 0x02441453);
    Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
    Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
    Step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
    Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
    Step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
    Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
    Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    Step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
    Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Round 3
    Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
    Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
    Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
    Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
    Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
    Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
    Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

    // Round 4
    Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
    Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
    Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
    Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
    Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
    Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
    Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    memset(x, 0, sizeof(x));
}
