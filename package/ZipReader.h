#pragma once
// A zip archive reader over minizip: opens an archive from a file, an open
// handle or memory, lists its items and unzips them to files, to handles or
// into memory, with an optional password for the traditional PKWARE
// encryption. Every call leaves its result in the reader's last-result
// variable; the codes are the zip writer's.
//
// Item names are made safe before anyone sees them: a drive, a root and
// every parent reference are taken out, so an item unzipped by its name
// lands below the base folder whatever the archive says.

#include <windows.h>

#include <minizip/unzip.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "package/ZipItemStream.h"
#include "package/ZipReaderSource.h"
#include "package/ZipResult.h"

struct ZipItemInfo {
    int nIndex;
    wchar_t szName[MAX_PATH];
    DWORD dwAttributes;
    FILETIME ftAccess;
    FILETIME ftCreation;
    FILETIME ftModification;
    int32_t nCompressedSize;
    int32_t nUncompressedSize;
};

class ZipReader {
public:
    ZipReader() = default;
    ~ZipReader() { Close(); }

    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    ZipResult OpenFile(const wchar_t* szPath, const char* szPassword);
    ZipResult OpenHandle(HANDLE hFile, const char* szPassword);
    ZipResult OpenMemory(const void* pBlock, uint32_t nSize, const char* szPassword);

    ZipResult GetItem(int nIndex, ZipItemInfo& info);
    ZipResult FindItem(const wchar_t* szName, bool bIgnoreCase, int& nIndex, ZipItemInfo& info);
    ZipResult ItemToFile(int nIndex, const wchar_t* szPath);
    ZipResult ItemToHandle(int nIndex, HANDLE hFile);
    ZipResult ItemToMemory(int nIndex, void* pBlock, uint32_t nSize);
    ZipResult SetBaseDir(const wchar_t* szFolder);
    void Close();

    // The name rules: drives, roots and parent references are dropped.
    static std::wstring ReduceItemName(const std::wstring& strStored);

private:
    ZipResult OpenSource(const char* szPassword);
    ZipResult GoTo(unzFile hArchive, int nIndex, unz_file_info64& info);
    ZipResult OpenItem(int nIndex);
    ZipResult CopyItemTo(int nIndex, HANDLE hFile);
    // The path below the base folder, or empty when it would leave it.
    std::wstring BelowBase(const std::wstring& strRelative) const;

    ZipReaderSource m_source;
    // Listing and looking up items.
    unzFile m_hArchive = nullptr;
    // Reading the item that m_item holds open.
    unzFile m_hItemArchive = nullptr;
    std::vector<unz64_file_pos> m_positions;
    std::string m_strPassword;
    bool m_bHasPassword = false;
    std::wstring m_strBase;
    ZipItemStream m_item;
    int m_nOpenIndex = -1;
    ZipItemInfo m_lastInfo = {};
    int m_nLastIndex = -2;
    std::vector<unsigned char> m_buffer;
};

ZipHandle UnzipOpenFile(const wchar_t* szPath, const char* szPassword);
ZipHandle UnzipOpenMemory(const void* pBlock, uint32_t nSize, const char* szPassword);
// The handle must be seekable and stays the caller's.
ZipHandle UnzipOpenHandle(HANDLE hFile, const char* szPassword);

// Index -1 gives the number of items in the index field.
ZipResult UnzipGetItem(ZipHandle hZip, int nIndex, ZipItemInfo* pInfo);
ZipResult UnzipFindItem(ZipHandle hZip, const wchar_t* szName, bool bIgnoreCase, int* pIndex, ZipItemInfo* pInfo);
// A relative path is placed below the base folder and may not leave it.  A
// folder item succeeds only when the folder is there afterwards.
ZipResult UnzipItemToFile(ZipHandle hZip, int nIndex, const wchar_t* szPath);
ZipResult UnzipItemToHandle(ZipHandle hZip, int nIndex, HANDLE hFile);
// Reads the next part of the item: ZipOk at its end, ZipErrMore while more
// data follows. Looking items up between the parts does not disturb the
// read; unzipping an item to a file or handle, or reading another item into
// memory, ends it, and the next call starts the item again.
ZipResult UnzipItemToMemory(ZipHandle hZip, int nIndex, void* pBlock, uint32_t nSize);
ZipResult UnzipSetBaseDir(ZipHandle hZip, const wchar_t* szFolder);
ZipResult UnzipClose(ZipHandle hZip);
bool IsUnzipHandle(ZipHandle hZip);

// Copies the wide text of a result code (1: the last result) into the buffer
// and returns the full text's length.
uint32_t UnzipResultText(ZipResult nCode, wchar_t* szBuffer, uint32_t nCapacity);
ZipResult GetUnzipLastResult();

// While it points to 1, an unzip to a file or handle stops.
void SetUnzipCancelFlag(int* pFlag);
