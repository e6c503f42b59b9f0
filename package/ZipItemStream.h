#pragma once
// The data of one zip item, read in parts: minizip hands over the stored
// bytes, which are decrypted with the traditional PKWARE cipher when the item
// is encrypted and inflated with zlib when it is deflated. The CRC-32 is
// checked when the last byte has been read.

#include <minizip/unzip.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "package/ZipCipher.h"
#include "package/ZipResult.h"

class ZipItemStream {
public:
    ZipItemStream() = default;
    ~ZipItemStream() { Close(); }

    ZipItemStream(const ZipItemStream&) = delete;
    ZipItemStream& operator=(const ZipItemStream&) = delete;

    // Opens the archive's current item. ZipErrPassword for an encrypted item
    // without the right password, ZipErrCorrupt for a broken local header or
    // a method other than store and deflate.
    ZipResult Open(unzFile hArchive, const unz_file_info64& info, const std::string* pPassword);
    // Reads up to nCapacity bytes. ZipErrFlate for an inflate error, data
    // that ends early or a CRC-32 that does not match.
    ZipResult Read(unsigned char* pOut, uint32_t nCapacity, uint32_t& nGot);
    bool IsOpen() const { return m_hArchive != nullptr; }
    bool AtEnd() const { return m_nLeft == 0; }
    void Close();

private:
    // Fills the input buffer with the next stored bytes, decrypted.
    ZipResult FillInput();

    unzFile m_hArchive = nullptr;
    bool m_bDeflated = false;
    bool m_bInflating = false;
    bool m_bEncrypted = false;
    ZipCipher m_cipher;
    z_stream m_stream = {};
    unsigned char m_input[16384];
    uint64_t m_nLeft = 0;
    uint32_t m_nCrc = 0;
    uint32_t m_nExpectedCrc = 0;
};
