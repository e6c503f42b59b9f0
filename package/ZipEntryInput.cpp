#include "package/ZipEntryInput.h"

#include <zlib.h>

#include <cstring>

#include "package/ZipFormat.h"

using namespace zipformat;

ZipResult ZipEntryInput::OpenFile(const wchar_t* szPath)
{
    // Shared for writing: a log being zipped goes on taking the lines that
    // other threads and processes write meanwhile.
    HANDLE hFile = CreateFileW(szPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return ZipErrNoFile;
    m_eKind = Kind::File;
    m_hFile = hFile;
    m_bOwnsHandle = true;
    ReadHandleProperties(-1);
    return ZipOk;
}

void ZipEntryInput::OpenHandle(HANDLE hFile, int64_t nGivenSize)
{
    m_eKind = Kind::Handle;
    m_hFile = hFile;
    m_nLimit = nGivenSize;
    ReadHandleProperties(nGivenSize);
}

void ZipEntryInput::OpenMemory(const void* pData, uint32_t nSize)
{
    m_eKind = Kind::Memory;
    m_pData = static_cast<const unsigned char*>(pData);
    m_nSize = nSize;
    m_nLimit = nSize;
    m_nAttributes = kStreamAttributes;
    SetCurrentTimes();
}

void ZipEntryInput::OpenFolder()
{
    m_eKind = Kind::Folder;
    m_nSize = 0;
    m_nLimit = 0;
    m_nAttributes = kFolderAttributes;
    SetCurrentTimes();
}

size_t ZipEntryInput::Read(unsigned char* pBuffer, size_t nCapacity)
{
    if (m_nLimit >= 0) {
        const uint64_t nLeft = static_cast<uint64_t>(m_nLimit) - m_nBytesRead;
        if (nCapacity > nLeft)
            nCapacity = static_cast<size_t>(nLeft);
    }
    size_t nGot = 0;
    switch (m_eKind) {
    case Kind::File:
    case Kind::Handle: {
        DWORD dwRead = 0;
        if (nCapacity && ReadFile(m_hFile, pBuffer, static_cast<DWORD>(nCapacity), &dwRead, nullptr))
            nGot = dwRead;
        break;
    }
    case Kind::Memory:
        nGot = nCapacity;
        if (nGot)
            std::memcpy(pBuffer, m_pData + m_nBytesRead, nGot);
        break;
    case Kind::Folder:
        break;
    }
    m_nCrc = crc32(m_nCrc, pBuffer, static_cast<uInt>(nGot));
    m_nBytesRead += static_cast<uint32_t>(nGot);
    return nGot;
}

void ZipEntryInput::Close()
{
    if (m_bOwnsHandle && m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bOwnsHandle = false;
}

void ZipEntryInput::SetCurrentTimes()
{
    m_nModify = m_nAccess = m_nCreate = CurrentTimeAsUnix();
}

void ZipEntryInput::ReadHandleProperties(int64_t nGivenSize)
{
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD dwPos = SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
    const bool bSeekable = dwPos != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
    if (!bSeekable || !GetFileInformationByHandle(m_hFile, &info)) {
        m_nSize = nGivenSize;
        m_nAttributes = kStreamAttributes;
        SetCurrentTimes();
        return;
    }
    m_nSize = (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    m_nModify = FileTimeToUnix(info.ftLastWriteTime);
    m_nAccess = FileTimeToUnix(info.ftLastAccessTime);
    m_nCreate = FileTimeToUnix(info.ftCreationTime);
    m_nAttributes = BuildAttributes(info.dwFileAttributes, dwPos);
}

uint32_t ZipEntryInput::BuildAttributes(DWORD dwAttributes, DWORD dwStartPos)
{
    const bool bFolder = (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool bReadOnly = (dwAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    uint32_t nAttributes = (dwAttributes & kDosAttributeMask) | (bFolder ? kUnixDirectory : kUnixRegular) |
                           kUnixOwnerRead | (bReadOnly ? 0 : kUnixOwnerWrite);
    if (m_nSize > 40 && LooksExecutable(dwStartPos))
        nAttributes |= kUnixOwnerExecute;
    return nAttributes;
}

bool ZipEntryInput::LooksExecutable(DWORD dwStartPos)
{
    unsigned char head[40];
    uint16_t nSignature = 0;
    bool bResult = false;
    if (ReadAt(0, head, sizeof(head))) {
        const uint16_t nFirst = static_cast<uint16_t>(head[0] | head[1] << 8);
        const uint32_t nOffset = head[36] | head[37] << 8 | head[38] << 16 | static_cast<uint32_t>(head[39]) << 24;
        if (nFirst == 0x54AD && static_cast<int64_t>(nOffset) + 52 < m_nSize &&
            ReadAt(nOffset, &nSignature, sizeof(nSignature))) {
            bResult = nSignature == 0x5A4D || nSignature == 0x454E || nSignature == 0x454C ||
                      nSignature == 0x4550;
        }
    }
    SetFilePointer(m_hFile, static_cast<LONG>(dwStartPos), nullptr, FILE_BEGIN);
    return bResult;
}

bool ZipEntryInput::ReadAt(uint32_t nOffset, void* pBuffer, DWORD nCount)
{
    DWORD dwRead = 0;
    return SetFilePointer(m_hFile, static_cast<LONG>(nOffset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           ReadFile(m_hFile, pBuffer, nCount, &dwRead, nullptr) && dwRead == nCount;
}
