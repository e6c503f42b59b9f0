#pragma once
// Where a zip reader's archive bytes come from: a file it opened, a caller's
// open handle or a memory block. Hands minizip the functions that read it.

#include <windows.h>

#include <minizip/ioapi.h>

#include <cstdint>

class ZipReaderSource {
public:
    ZipReaderSource() = default;
    ~ZipReaderSource() { Close(); }

    ZipReaderSource(const ZipReaderSource&) = delete;
    ZipReaderSource& operator=(const ZipReaderSource&) = delete;

    // False when the file cannot be opened for reading.
    bool OpenFile(const wchar_t* szPath);
    // The handle stays the caller's; false when it cannot seek.
    bool OpenHandle(HANDLE hFile);
    void OpenMemory(const void* pBlock, uint32_t nSize);
    // Closes a file this source opened.
    void Close();

    // minizip's file functions with this source as their opaque pointer.
    zlib_filefunc64_def Functions();

private:
    static voidpf ZCALLBACK OpenStream(voidpf pOpaque, const void* pName, int nMode);
    static uLong ZCALLBACK ReadStream(voidpf pOpaque, voidpf pStream, void* pBuffer, uLong nSize);
    static uLong ZCALLBACK WriteStream(voidpf pOpaque, voidpf pStream, const void* pBuffer, uLong nSize);
    static ZPOS64_T ZCALLBACK TellStream(voidpf pOpaque, voidpf pStream);
    static long ZCALLBACK SeekStream(voidpf pOpaque, voidpf pStream, ZPOS64_T nOffset, int nOrigin);
    static int ZCALLBACK CloseStream(voidpf pOpaque, voidpf pStream);
    static int ZCALLBACK StreamError(voidpf pOpaque, voidpf pStream);

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    bool m_bOwnsFile = false;
    const unsigned char* m_pBlock = nullptr;
    uint64_t m_nBlockSize = 0;
    uint64_t m_nBlockPos = 0;
    bool m_bError = false;
};
