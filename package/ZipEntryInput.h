#pragma once
// Where the data of one zip entry comes from: a named file, a caller's
// handle, a memory block or nothing (a folder).

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "package/ZipResult.h"

class ZipEntryInput {
public:
    enum class Kind { File, Handle, Memory, Folder };
    ~ZipEntryInput() { Close(); }

    ZipResult OpenFile(const wchar_t* szPath);
    void OpenHandle(HANDLE hFile, int64_t nGivenSize);
    void OpenMemory(const void* pData, uint32_t nSize);
    void OpenFolder();

    // Reads the next bytes; 0 at the end. Every read feeds the CRC.
    size_t Read(unsigned char* pBuffer, size_t nCapacity);
    void Close();
    Kind GetKind() const { return m_eKind; }
    int64_t GetSize() const { return m_nSize; }
    uint32_t GetAttributes() const { return m_nAttributes; }
    uint32_t GetModifyTime() const { return m_nModify; }
    uint32_t GetAccessTime() const { return m_nAccess; }
    uint32_t GetCreateTime() const { return m_nCreate; }
    uint32_t GetCrc() const { return m_nCrc; }
    uint32_t GetBytesRead() const { return m_nBytesRead; }

private:
    void SetCurrentTimes();
    void ReadHandleProperties(int64_t nGivenSize);
    uint32_t BuildAttributes(DWORD dwAttributes, DWORD dwStartPos);

    // An image header whose signature word names an executable format.
    bool LooksExecutable(DWORD dwStartPos);
    bool ReadAt(uint32_t nOffset, void* pBuffer, DWORD nCount);
    Kind m_eKind = Kind::Folder;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    bool m_bOwnsHandle = false;
    const unsigned char* m_pData = nullptr;
    int64_t m_nSize = -1;
    int64_t m_nLimit = -1;
    uint32_t m_nAttributes = 0;
    uint32_t m_nModify = 0;
    uint32_t m_nAccess = 0;
    uint32_t m_nCreate = 0;
    uint32_t m_nCrc = 0;
    uint32_t m_nBytesRead = 0;
};
