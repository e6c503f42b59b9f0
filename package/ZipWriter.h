#pragma once
// A zip archive writer (PKWARE's format without Zip64): entries deflated with
// zlib's raw deflate at level 8 or stored, optionally encrypted with the
// traditional PKWARE cipher, written to a named file, an open handle or a
// memory block. Every call leaves its result in the last-result variable.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "package/ZipByteWriter.h"
#include "package/ZipCentralRecord.h"
#include "package/ZipCipher.h"
#include "package/ZipEntryInput.h"
#include "package/ZipResult.h"

// One archive being written; the functions below are its handle interface.
class ZipWriter {
public:
    enum class SinkKind { File, Handle, Memory };

    ~ZipWriter() { ReleaseSink(); }

    ZipResult OpenFile(const wchar_t* szPath);
    ZipResult OpenHandle(HANDLE hFile);
    ZipResult OpenMemory(void* pBlock, uint32_t nSize);
    void SetPassword(const char* szPassword);

    ZipResult AddEntry(const wchar_t* szName, ZipEntryInput& input, bool bFolder);
    ZipResult Finish();
    ZipResult GetMemory(void** ppBlock, uint32_t* pnLength);

private:
    ZipResult WriteSink(const void* pData, uint32_t nCount);
    ZipResult SeekSink(uint32_t nRelative);
    ZipResult WriteEntryData(const unsigned char* pData, uint32_t nCount, uint32_t& nCompressed);
    ZipResult Deflate(ZipEntryInput& input, uint32_t& nCompressed, bool& bDataFailed);
    ZipResult Store(ZipEntryInput& input, uint32_t& nCompressed, bool& bDataFailed);
    static void BuildLocalHeader(ZipByteWriter& out, const ZipCentralRecord& record, bool bWithNameAndExtra,
                                 const ZipEntryInput* pInput);
    void ReleaseSink();

    SinkKind m_eSink = SinkKind::File;
    HANDLE m_hSink = INVALID_HANDLE_VALUE;
    bool m_bOwnsSink = false;
    HANDLE m_hMapping = nullptr;
    unsigned char* m_pMemory = nullptr;
    uint32_t m_nMemorySize = 0;
    uint32_t m_nMemoryPos = 0;
    uint32_t m_nStartOffset = 0;
    bool m_bSeekable = false;

    std::string m_strPassword;
    bool m_bHasPassword = false;
    ZipCipher m_cipher;
    bool m_bEncrypting = false;

    uint32_t m_nWritten = 0;
    ZipResult m_nError = ZipOk;
    bool m_bClosed = false;
    std::vector<ZipCentralRecord> m_entries;
};

// A null or empty password writes no encryption. Null on failure.
ZipHandle ZipCreateOnFile(const wchar_t* szPath, const char* szPassword);
// The handle stays the caller's and is not closed.
ZipHandle ZipCreateOnHandle(HANDLE hFile, const char* szPassword);
// With a null block the writer maps one of nSize bytes from the page file.
ZipHandle ZipCreateInMemory(void* pBlock, uint32_t nSize, const char* szPassword);

ZipResult ZipAddFileEntry(ZipHandle hZip, const wchar_t* szName, const wchar_t* szSourcePath);
ZipResult ZipAddHandleEntry(ZipHandle hZip, const wchar_t* szName, HANDLE hSource);
ZipResult ZipAddHandleEntry(ZipHandle hZip, const wchar_t* szName, HANDLE hSource, uint32_t nSize);
ZipResult ZipAddMemoryEntry(ZipHandle hZip, const wchar_t* szName, const void* pData, uint32_t nSize);
ZipResult ZipAddFolderEntry(ZipHandle hZip, const wchar_t* szName);

// For a memory sink: ends the archive when not done yet and gives the block
// and the bytes written.
ZipResult ZipGetMemory(ZipHandle hZip, void** ppBlock, uint32_t* pnLength);

// Writes the central directory when not done yet, releases the sink and
// frees the handle.
ZipResult ZipClose(ZipHandle hZip);

// Copies the text of a result code into the buffer (cut to nCapacity - 1
// characters) and returns the full text's length.
uint32_t ZipResultText(ZipResult nCode, char* szBuffer, uint32_t nCapacity);

bool IsZipWriterHandle(ZipHandle hZip);

// The result of the last writer call.
ZipResult GetZipLastResult();
