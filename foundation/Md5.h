#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// MD5 digest (RFC 1321) of a memory buffer.
class CMD5 {
public:
    CMD5();

    // Computes the digest of nLength bytes, keeps it and copies its 16 bytes
    // to pDigest when that is not null.
    void GenerateMD5(const unsigned char* pData, size_t nLength, unsigned char* pDigest);
    // The kept digest as 32 lower-case hex digits.
    std::string ToString() const;

private:
    struct Context {
        uint32_t count[2];  // bits hashed, low word first
        uint32_t state[4];
        unsigned char buffer[64];
    };

    static void MD5Init(Context& context);
    static void MD5Update(Context& context, const unsigned char* pInput, size_t nLength);
    static void MD5Final(unsigned char digest[16], Context& context);
    static void MD5Transform(uint32_t state[4], const unsigned char block[64]);

    unsigned char m_digest[16];
};
