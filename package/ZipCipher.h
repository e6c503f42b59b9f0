#pragma once
// The traditional PKWARE stream cipher of zip entries: three keys fed from
// the password, then one key update per plain byte in either direction.

#include <cstdint>
#include <string>

class ZipCipher {
public:
    void Init(const std::string& strPassword);
    unsigned char Encrypt(unsigned char nPlain);
    unsigned char Decrypt(unsigned char nCipher);

private:
    unsigned char KeyByte() const;
    void Update(unsigned char c);

    uint32_t m_keys[3] = {};
};
