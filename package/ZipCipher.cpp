#include "package/ZipCipher.h"

#include <zlib.h>

namespace {

uint32_t CrcByte(uint32_t nCrc, unsigned char c)
{
    return static_cast<uint32_t>(get_crc_table()[(nCrc ^ c) & 0xFF]) ^ (nCrc >> 8);
}

} // namespace

void ZipCipher::Init(const std::string& strPassword)
{
    m_keys[0] = 0x12345678;
    m_keys[1] = 0x23456789;
    m_keys[2] = 0x34567890;
    for (unsigned char c : strPassword)
        Update(c);
}

unsigned char ZipCipher::Encrypt(unsigned char nPlain)
{
    const unsigned char nCipher = nPlain ^ KeyByte();
    Update(nPlain);
    return nCipher;
}

unsigned char ZipCipher::Decrypt(unsigned char nCipher)
{
    const unsigned char nPlain = nCipher ^ KeyByte();
    Update(nPlain);
    return nPlain;
}

unsigned char ZipCipher::KeyByte() const
{
    const uint32_t nTemp = (m_keys[2] & 0xFFFF) | 2;
    return static_cast<unsigned char>((nTemp * (nTemp ^ 1)) >> 8);
}

void ZipCipher::Update(unsigned char c)
{
    m_keys[0] = CrcByte(m_keys[0], c);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813 + 1;
    m_keys[2] = CrcByte(m_keys[2], static_cast<unsigned char>(m_keys[1] >> 24));
}
