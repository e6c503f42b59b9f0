#pragma once
// Little-endian fields appended to a byte buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

class ZipByteWriter {
public:
    void U16(uint32_t n)
    {
        m_bytes.push_back(static_cast<unsigned char>(n));
        m_bytes.push_back(static_cast<unsigned char>(n >> 8));
    }
    void U32(uint32_t n)
    {
        U16(n & 0xFFFF);
        U16(n >> 16);
    }
    void U8(uint32_t n) { m_bytes.push_back(static_cast<unsigned char>(n)); }
    void Bytes(const void* p, size_t n)
    {
        const unsigned char* pBytes = static_cast<const unsigned char*>(p);
        m_bytes.insert(m_bytes.end(), pBytes, pBytes + n);
    }
    const unsigned char* Data() const { return m_bytes.data(); }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::vector<unsigned char> m_bytes;
};
