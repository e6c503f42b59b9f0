#include "package/ZipItemStream.h"

#include <cstring>

#include "package/ZipFormat.h"

using namespace zipformat;

ZipResult ZipItemStream::Open(unzFile hArchive, const unz_file_info64& info, const std::string* pPassword)
{
    Close();
    // Raw: minizip cannot decrypt, so it hands over the stored bytes and
    // the cipher and zlib's inflate are applied here.
    int nMethod = 0;
    int nLevel = 0;
    if (unzOpenCurrentFile2(hArchive, &nMethod, &nLevel, 1) != UNZ_OK)
        return ZipErrCorrupt;
    m_hArchive = hArchive;
    if (nMethod != kMethodStored && nMethod != kMethodDeflated) {
        Close();
        return ZipErrCorrupt;
    }
    m_bDeflated = nMethod == kMethodDeflated;
    m_nLeft = info.uncompressed_size;
    m_nExpectedCrc = static_cast<uint32_t>(info.crc);
    m_nCrc = 0;

    m_bEncrypted = (info.flag & kFlagEncrypted) != 0;
    if (m_bEncrypted) {
        if (!pPassword) {
            Close();
            return ZipErrPassword;
        }
        unsigned char header[kEncryptionHeaderSize];
        if (unzReadCurrentFile(hArchive, header, kEncryptionHeaderSize) != static_cast<int>(kEncryptionHeaderSize)) {
            Close();
            return ZipErrFlate;
        }
        m_cipher.Init(*pPassword);
        for (unsigned char& c : header)
            c = m_cipher.Decrypt(c);
        // The last header byte repeats the CRC's high byte, or the time's
        // when the CRC followed the data.
        const unsigned char nCheck = (info.flag & kFlagDataDescriptor)
                                         ? static_cast<unsigned char>(info.dosDate >> 8)
                                         : static_cast<unsigned char>(info.crc >> 24);
        if (header[kEncryptionHeaderSize - 1] != nCheck) {
            Close();
            return ZipErrPassword;
        }
    }

    if (m_bDeflated) {
        std::memset(&m_stream, 0, sizeof(m_stream));
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK) {
            Close();
            return ZipErrFlate;
        }
        m_bInflating = true;
    }
    return ZipOk;
}

ZipResult ZipItemStream::FillInput()
{
    const int nRead = unzReadCurrentFile(m_hArchive, m_input, sizeof(m_input));
    if (nRead <= 0)
        return ZipErrFlate;
    if (m_bEncrypted) {
        for (int i = 0; i < nRead; ++i)
            m_input[i] = m_cipher.Decrypt(m_input[i]);
    }
    m_stream.next_in = m_input;
    m_stream.avail_in = static_cast<uInt>(nRead);
    return ZipOk;
}

ZipResult ZipItemStream::Read(unsigned char* pOut, uint32_t nCapacity, uint32_t& nGot)
{
    nGot = 0;
    if (!m_hArchive)
        return ZipErrArgs;
    if (nCapacity > m_nLeft)
        nCapacity = static_cast<uint32_t>(m_nLeft);
    while (nGot < nCapacity) {
        if (m_stream.avail_in == 0) {
            const ZipResult nResult = FillInput();
            if (nResult != ZipOk)
                return nResult;
        }
        uint32_t nProduced;
        if (m_bDeflated) {
            m_stream.next_out = pOut + nGot;
            m_stream.avail_out = nCapacity - nGot;
            const int nStatus = inflate(&m_stream, Z_SYNC_FLUSH);
            nProduced = nCapacity - nGot - m_stream.avail_out;
            if (nStatus != Z_OK && nStatus != Z_STREAM_END && !(nStatus == Z_BUF_ERROR && nProduced))
                return ZipErrFlate;
            if (nStatus == Z_STREAM_END && nGot + nProduced < nCapacity)
                return ZipErrFlate;
        } else {
            nProduced = nCapacity - nGot < m_stream.avail_in ? nCapacity - nGot : m_stream.avail_in;
            std::memcpy(pOut + nGot, m_stream.next_in, nProduced);
            m_stream.next_in += nProduced;
            m_stream.avail_in -= nProduced;
        }
        m_nCrc = crc32(m_nCrc, pOut + nGot, nProduced);
        nGot += nProduced;
    }
    m_nLeft -= nGot;
    if (m_nLeft == 0 && m_nCrc != m_nExpectedCrc)
        return ZipErrFlate;
    return ZipOk;
}

void ZipItemStream::Close()
{
    if (m_bInflating)
        inflateEnd(&m_stream);
    m_bInflating = false;
    std::memset(&m_stream, 0, sizeof(m_stream));
    if (m_hArchive)
        unzCloseCurrentFile(m_hArchive);
    m_hArchive = nullptr;
    m_nLeft = 0;
}
