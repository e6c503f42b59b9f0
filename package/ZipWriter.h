#pragma once
// A zip archive writer (PKWARE's format without Zip64): entries deflated with
// zlib's raw deflate at level 8 or stored, optionally encrypted with the
// traditional PKWARE cipher, written to a named file, an open handle or a
// memory block. Every call leaves its result in the last-result variable.

#include <windows.h>

#include <cstdint>

typedef uint32_t ZipResult;

constexpr ZipResult ZipOk = 0;
constexpr ZipResult ZipErrDuplicateHandle = 0x100;
constexpr ZipResult ZipErrNoFile = 0x200;
constexpr ZipResult ZipErrNoAlloc = 0x300;
constexpr ZipResult ZipErrWrite = 0x400;
constexpr ZipResult ZipErrNotFound = 0x500;
constexpr ZipResult ZipErrMore = 0x600;
constexpr ZipResult ZipErrCorrupt = 0x700;
constexpr ZipResult ZipErrRead = 0x800;
constexpr ZipResult ZipErrPassword = 0x1000;  // the reader's only own code
constexpr ZipResult ZipErrArgs = 0x10000;
constexpr ZipResult ZipErrNotMemory = 0x20000;
constexpr ZipResult ZipErrMemorySize = 0x30000;
constexpr ZipResult ZipErrPreviousError = 0x40000;
constexpr ZipResult ZipErrEnded = 0x50000;
constexpr ZipResult ZipErrWrongSize = 0x60000;
constexpr ZipResult ZipErrPartialUnzip = 0x70000;
constexpr ZipResult ZipErrMixedMode = 0x80000;
constexpr ZipResult ZipErrNotInitialised = 0x1000000;
constexpr ZipResult ZipErrSeek = 0x2000000;
constexpr ZipResult ZipErrNoChange = 0x4000000;
constexpr ZipResult ZipErrFlate = 0x5000000;
// Passed to ZipResultText: stands for the last result.
constexpr ZipResult ZipLastResultCode = 1;

// The handle of an open writer (kind 2) or reader (kind 1).
struct ZipHandleRecord {
    int nKind;
    void* pObject;
};
typedef ZipHandleRecord* ZipHandle;

constexpr int ZipHandleReader = 1;
constexpr int ZipHandleWriter = 2;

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

// The text of a result code of the writer and the reader; 0x1000, which
// only the reader gives, has its text in the reader.
const char* ZipResultMessage(ZipResult nCode);

// Copies the text of a result code into the buffer (cut to nCapacity - 1
// characters) and returns the full text's length.
uint32_t ZipResultText(ZipResult nCode, char* szBuffer, uint32_t nCapacity);

bool IsZipWriterHandle(ZipHandle hZip);

// The result of the last writer call.
ZipResult GetZipLastResult();
