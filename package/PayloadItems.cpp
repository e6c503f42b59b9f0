#include "package/PayloadItems.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "7z.h"
#include "foundation/JFile.h"
#include "package/PackageHeader.h"

namespace {

// The archive's headers are read through this much look-ahead.
constexpr size_t kLookBufferBytes = 1 << 16;

void* AllocBytes(ISzAllocPtr, size_t nSize)
{
    return nSize ? std::malloc(nSize) : nullptr;
}

void FreeBytes(ISzAllocPtr, void* pAddress)
{
    std::free(pAddress);
}

const ISzAlloc kAlloc = {AllocBytes, FreeBytes};

// The payload's byte range of the setup file as a stream of its own: the
// archive's offsets count from its first byte, and nothing past its end
// is read.
struct PayloadStream {
    ISeekInStream vt;  // first: the reader hands back its address
    JFile* pFile;
    uint64_t nOffset;
    uint64_t nSize;
    uint64_t nPos;
};

PayloadStream& StreamOf(ISeekInStreamPtr p)
{
    return *reinterpret_cast<PayloadStream*>(const_cast<ISeekInStream*>(p));
}

SRes ReadPayload(ISeekInStreamPtr p, void* pBuffer, size_t* pSize)
{
    PayloadStream& stream = StreamOf(p);
    const uint64_t nLeft = stream.nPos < stream.nSize ? stream.nSize - stream.nPos : 0;
    const size_t nWanted = static_cast<size_t>(std::min<uint64_t>(*pSize, nLeft));
    *pSize = 0;
    if (nWanted == 0)
        return SZ_OK;
    if (stream.pFile->Seek(static_cast<int64_t>(stream.nOffset + stream.nPos), SEEK_SET) != 0)
        return SZ_ERROR_READ;
    const int64_t nRead = stream.pFile->Read(pBuffer, nWanted);
    if (nRead < 0)
        return SZ_ERROR_READ;
    stream.nPos += static_cast<uint64_t>(nRead);
    *pSize = static_cast<size_t>(nRead);
    return SZ_OK;
}

SRes SeekPayload(ISeekInStreamPtr p, Int64* pPos, ESzSeek eOrigin)
{
    PayloadStream& stream = StreamOf(p);
    const int64_t nBase = eOrigin == SZ_SEEK_SET   ? 0
                          : eOrigin == SZ_SEEK_CUR ? static_cast<int64_t>(stream.nPos)
                                                   : static_cast<int64_t>(stream.nSize);
    const int64_t nNew = nBase + *pPos;
    if (nNew < 0)
        return SZ_ERROR_PARAM;
    stream.nPos = static_cast<uint64_t>(nNew);
    *pPos = nNew;
    return SZ_OK;
}

// The reader's database, freed whatever way the listing ends.
class ArchiveList {
public:
    ArchiveList() { SzArEx_Init(&m_db); }
    ~ArchiveList() { SzArEx_Free(&m_db, &kAlloc); }
    ArchiveList(const ArchiveList&) = delete;
    ArchiveList& operator=(const ArchiveList&) = delete;

    CSzArEx& Db() { return m_db; }

private:
    CSzArEx m_db;
};

std::wstring ItemPath(const CSzArEx& db, UInt32 nIndex)
{
    const size_t nLength = SzArEx_GetFileNameUtf16(&db, nIndex, nullptr);
    std::vector<UInt16> name(nLength + 1, 0);
    SzArEx_GetFileNameUtf16(&db, nIndex, name.data());
    std::wstring strPath;
    for (UInt16 c : name) {
        if (c == 0)
            break;
        strPath += c == L'/' ? L'\\' : static_cast<wchar_t>(c);
    }
    return strPath;
}

} // namespace

PayloadItems ListPayloadItems(const std::wstring& strSetupPath)
{
    PayloadItems items;
    PackageHeader header;
    if (strSetupPath.empty() || FAILED(ReadPackageHeader(strSetupPath.c_str(), header)))
        return items;
    JFile file;
    if (!file.Open(strSetupPath, JFILE_READ | JFILE_BINARY))
        return items;
    const int64_t nFileLength = file.GetSize();
    if (nFileLength < 0 ||
        !IsRangeInsideFile(header.GetPayloadOffset(), header.GetPayloadSize(), static_cast<uint64_t>(nFileLength)))
        return items;

    PayloadStream stream = {{ReadPayload, SeekPayload}, &file, header.GetPayloadOffset(), header.GetPayloadSize(), 0};
    std::vector<Byte> lookBuffer(kLookBufferBytes);
    CLookToRead2 look = {};
    LookToRead2_CreateVTable(&look, False);
    look.buf = lookBuffer.data();
    look.bufSize = lookBuffer.size();
    look.realStream = &stream.vt;
    LookToRead2_INIT(&look);

    ArchiveList list;
    if (SzArEx_Open(&list.Db(), &look.vt, &kAlloc, &kAlloc) != SZ_OK)
        return items;
    items.bListed = true;
    for (UInt32 i = 0; i < list.Db().NumFiles; ++i) {
        std::wstring strPath = ItemPath(list.Db(), i);
        if (strPath.size() > items.strLongestItem.size())
            items.strLongestItem = std::move(strPath);
    }
    return items;
}
