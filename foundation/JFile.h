#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Flag bits of JFile::Open; the mode string is built from them.
enum JFileFlag : unsigned int {
    JFILE_READ = 0x001,
    JFILE_WRITE = 0x002,
    JFILE_TEXT = 0x100,
    JFILE_BINARY = 0x200,
};

// Owner of one C run-time stream opened by a wide path, with 64-bit
// positions. Opening a file for writing creates its missing folders first.
class JFile {
public:
    JFile() = default;
    // Closes a stream the user left open, so an early return can never leak
    // the handle or keep the file locked against later opens.
    virtual ~JFile();

    JFile(const JFile&) = delete;
    JFile& operator=(const JFile&) = delete;

    // Flags 0x201 "rb", 0x202 "wb", 0x103 "at" (append, text).
    bool Open(const std::wstring& strPath, unsigned int nFlags);
    // False when the stream's buffered bytes could not be written out as it
    // closed; true when it closed well or none was open.
    bool Close();

    // Byte counts, or -1 when no stream is open or the buffer is null.
    int64_t Read(void* pBuffer, size_t nCount);
    int64_t Write(const void* pBuffer, size_t nCount);

    // 0 or -1 like the run-time seek; -1 when no stream is open.
    int Seek(int64_t nOffset, int nOrigin);
    int SeekToBegin();
    int SeekToEnd();
    int64_t Tell();
    // Size of the file; the position is left where it was.
    int64_t GetSize();

    // Result of the last open: 0, the run-time error number, or -1 when a
    // file to be read did not exist.
    int GetErrorCode() const { return m_nLastError; }
    bool IsOpen() const { return m_pFile != nullptr; }

    // The run-time mode string for a set of flags ("wrt" becomes "at").
    static std::wstring BuildMode(unsigned int nFlags);

private:
    FILE* m_pFile = nullptr;
    int m_nLastError = 0;
};
