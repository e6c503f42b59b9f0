#pragma once
// The 32-bit result codes of the zip writer and reader, their texts, and the
// handle both hand out.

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

// The object behind a handle of the given kind, or null with nResult set
// (ZipErrArgs for no handle, ZipErrMixedMode for the other kind).
void* ZipHandleObject(ZipHandle hZip, int nKind, ZipResult& nResult);

// The text of a result code of the writer and the reader; 0x1000, which
// only the reader gives, has its text in the reader.
const char* ZipResultMessage(ZipResult nCode);
