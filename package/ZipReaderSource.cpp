#include "package/ZipReaderSource.h"

#include <cstring>

bool ZipReaderSource::OpenFile(const wchar_t* szPath)
{
    Close();
    HANDLE hFile = CreateFileW(szPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    m_hFile = hFile;
    m_bOwnsFile = true;
    return true;
}

bool ZipReaderSource::OpenHandle(HANDLE hFile)
{
    Close();
    // The directory lies at the end of an archive: a pipe cannot be read.
    LARGE_INTEGER pos = {};
    LARGE_INTEGER zero = {};
    if (hFile == INVALID_HANDLE_VALUE || !hFile || !SetFilePointerEx(hFile, zero, &pos, FILE_CURRENT) ||
        GetFileType(hFile) != FILE_TYPE_DISK)
        return false;
    m_hFile = hFile;
    return true;
}

void ZipReaderSource::OpenMemory(const void* pBlock, uint32_t nSize)
{
    Close();
    m_pBlock = static_cast<const unsigned char*>(pBlock);
    m_nBlockSize = nSize;
    m_nBlockPos = 0;
}

void ZipReaderSource::Close()
{
    if (m_bOwnsFile && m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bOwnsFile = false;
    m_pBlock = nullptr;
    m_nBlockSize = m_nBlockPos = 0;
    m_bError = false;
}

zlib_filefunc64_def ZipReaderSource::Functions()
{
    zlib_filefunc64_def functions;
    functions.zopen64_file = OpenStream;
    functions.zread_file = ReadStream;
    functions.zwrite_file = WriteStream;
    functions.ztell64_file = TellStream;
    functions.zseek64_file = SeekStream;
    functions.zclose_file = CloseStream;
    functions.zerror_file = StreamError;
    functions.opaque = this;
    return functions;
}

// The source is already open: minizip's "stream" is the source itself.
voidpf ZCALLBACK ZipReaderSource::OpenStream(voidpf pOpaque, const void*, int)
{
    return pOpaque;
}

uLong ZCALLBACK ZipReaderSource::ReadStream(voidpf, voidpf pStream, void* pBuffer, uLong nSize)
{
    ZipReaderSource* pSource = static_cast<ZipReaderSource*>(pStream);
    if (pSource->m_pBlock || pSource->m_hFile == INVALID_HANDLE_VALUE) {
        const uint64_t nLeft = pSource->m_nBlockSize - pSource->m_nBlockPos;
        const uLong nCount = nSize < nLeft ? nSize : static_cast<uLong>(nLeft);
        if (nCount)
            std::memcpy(pBuffer, pSource->m_pBlock + pSource->m_nBlockPos, nCount);
        pSource->m_nBlockPos += nCount;
        return nCount;
    }
    DWORD dwRead = 0;
    if (!ReadFile(pSource->m_hFile, pBuffer, nSize, &dwRead, nullptr)) {
        pSource->m_bError = true;
        return 0;
    }
    return dwRead;
}

uLong ZCALLBACK ZipReaderSource::WriteStream(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK ZipReaderSource::TellStream(voidpf, voidpf pStream)
{
    ZipReaderSource* pSource = static_cast<ZipReaderSource*>(pStream);
    if (pSource->m_pBlock || pSource->m_hFile == INVALID_HANDLE_VALUE)
        return pSource->m_nBlockPos;
    LARGE_INTEGER pos = {};
    LARGE_INTEGER zero = {};
    if (!SetFilePointerEx(pSource->m_hFile, zero, &pos, FILE_CURRENT))
        return static_cast<ZPOS64_T>(-1);
    return static_cast<ZPOS64_T>(pos.QuadPart);
}

long ZCALLBACK ZipReaderSource::SeekStream(voidpf, voidpf pStream, ZPOS64_T nOffset, int nOrigin)
{
    ZipReaderSource* pSource = static_cast<ZipReaderSource*>(pStream);
    if (pSource->m_pBlock || pSource->m_hFile == INVALID_HANDLE_VALUE) {
        uint64_t nBase = 0;
        if (nOrigin == ZLIB_FILEFUNC_SEEK_CUR)
            nBase = pSource->m_nBlockPos;
        else if (nOrigin == ZLIB_FILEFUNC_SEEK_END)
            nBase = pSource->m_nBlockSize;
        const uint64_t nTarget = nBase + nOffset;
        if (nTarget > pSource->m_nBlockSize)
            return -1;
        pSource->m_nBlockPos = nTarget;
        return 0;
    }
    DWORD dwMethod = FILE_BEGIN;
    if (nOrigin == ZLIB_FILEFUNC_SEEK_CUR)
        dwMethod = FILE_CURRENT;
    else if (nOrigin == ZLIB_FILEFUNC_SEEK_END)
        dwMethod = FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(nOffset);
    return SetFilePointerEx(pSource->m_hFile, distance, nullptr, dwMethod) ? 0 : -1;
}

int ZCALLBACK ZipReaderSource::CloseStream(voidpf, voidpf)
{
    // The source outlives minizip's handle and is closed by its owner.
    return 0;
}

int ZCALLBACK ZipReaderSource::StreamError(voidpf, voidpf pStream)
{
    return static_cast<ZipReaderSource*>(pStream)->m_bError ? 1 : 0;
}
