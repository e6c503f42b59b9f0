#include "package/ZipWriter.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "package/ZipFormat.h"

using namespace zipformat;

namespace {

ZipResult g_nZipLastResult = ZipOk;

ZipResult Remember(ZipResult nResult)
{
    g_nZipLastResult = nResult;
    return nResult;
}

} // namespace

ZipResult ZipWriter::OpenFile(const wchar_t* szPath)
{
    m_hSink = CreateFileW(szPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hSink == INVALID_HANDLE_VALUE)
        return ZipErrNoFile;
    m_eSink = SinkKind::File;
    m_bOwnsSink = true;
    m_bSeekable = true;
    return ZipOk;
}

ZipResult ZipWriter::OpenHandle(HANDLE hFile)
{
    m_eSink = SinkKind::Handle;
    m_hSink = hFile;
    const DWORD dwPos = SetFilePointer(hFile, 0, nullptr, FILE_CURRENT);
    m_bSeekable = dwPos != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
    m_nStartOffset = m_bSeekable ? dwPos : 0;
    return ZipOk;
}

ZipResult ZipWriter::OpenMemory(void* pBlock, uint32_t nSize)
{
    if (nSize == 0)
        return ZipErrMemorySize;
    m_eSink = SinkKind::Memory;
    m_bSeekable = true;
    m_nMemorySize = nSize;
    if (pBlock) {
        m_pMemory = static_cast<unsigned char*>(pBlock);
        return ZipOk;
    }
    m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, nSize, nullptr);
    if (m_hMapping)
        m_pMemory = static_cast<unsigned char*>(MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, nSize));
    return m_pMemory ? ZipOk : ZipErrNoAlloc;
}

void ZipWriter::SetPassword(const char* szPassword)
{
    if (szPassword && *szPassword) {
        m_strPassword = szPassword;
        m_bHasPassword = true;
    }
}

ZipResult ZipWriter::WriteSink(const void* pData, uint32_t nCount)
{
    if (m_eSink == SinkKind::Memory) {
        if (static_cast<uint64_t>(m_nMemoryPos) + nCount >= m_nMemorySize) {
            if (m_nError == ZipOk)
                m_nError = ZipErrMemorySize;
            return ZipErrMemorySize;
        }
        std::memcpy(m_pMemory + m_nMemoryPos, pData, nCount);
        m_nMemoryPos += nCount;
        return ZipOk;
    }
    DWORD dwWritten = 0;
    if (!WriteFile(m_hSink, pData, nCount, &dwWritten, nullptr) || dwWritten != nCount) {
        if (m_nError == ZipOk)
            m_nError = ZipErrWrite;
        return ZipErrWrite;
    }
    return ZipOk;
}

ZipResult ZipWriter::SeekSink(uint32_t nRelative)
{
    if (!m_bSeekable)
        return ZipErrSeek;
    if (m_eSink == SinkKind::Memory) {
        if (nRelative >= m_nMemorySize)
            return ZipErrMemorySize;
        m_nMemoryPos = nRelative;
        return ZipOk;
    }
    const DWORD dwTarget = m_nStartOffset + nRelative;
    if (SetFilePointer(m_hSink, static_cast<LONG>(dwTarget), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return ZipErrSeek;
    return ZipOk;
}

ZipResult ZipWriter::WriteEntryData(const unsigned char* pData, uint32_t nCount, uint32_t& nCompressed)
{
    ZipResult nResult;
    if (m_bEncrypting) {
        unsigned char buffer[kBlockSize];
        nResult = ZipOk;
        for (uint32_t nDone = 0; nDone < nCount && nResult == ZipOk;) {
            const uint32_t nPart = nCount - nDone < kBlockSize ? nCount - nDone : static_cast<uint32_t>(kBlockSize);
            for (uint32_t i = 0; i < nPart; ++i)
                buffer[i] = m_cipher.Encrypt(pData[nDone + i]);
            nResult = WriteSink(buffer, nPart);
            nDone += nPart;
        }
    } else {
        nResult = WriteSink(pData, nCount);
    }
    if (nResult == ZipOk)
        nCompressed += nCount;
    return nResult;
}

ZipResult ZipWriter::Deflate(ZipEntryInput& input, uint32_t& nCompressed, bool& bDataFailed)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        bDataFailed = true;
        return ZipOk;
    }
    unsigned char in[kBlockSize];
    unsigned char out[kBlockSize];
    ZipResult nResult = ZipOk;
    int nFlush = Z_NO_FLUSH;
    do {
        const size_t nRead = input.Read(in, sizeof(in));
        nFlush = nRead == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = in;
        stream.avail_in = static_cast<uInt>(nRead);
        do {
            stream.next_out = out;
            stream.avail_out = sizeof(out);
            const int nStatus = deflate(&stream, nFlush);
            if (nStatus == Z_STREAM_ERROR) {
                bDataFailed = true;
                break;
            }
            const uint32_t nProduced = static_cast<uint32_t>(sizeof(out) - stream.avail_out);
            if (nProduced)
                nResult = WriteEntryData(out, nProduced, nCompressed);
        } while (stream.avail_out == 0 && nResult == ZipOk);
    } while (nFlush != Z_FINISH && nResult == ZipOk && !bDataFailed);
    deflateEnd(&stream);
    return nResult;
}

ZipResult ZipWriter::Store(ZipEntryInput& input, uint32_t& nCompressed, bool& bDataFailed)
{
    unsigned char buffer[kBlockSize];
    ZipResult nResult = ZipOk;
    for (;;) {
        const size_t nRead = input.Read(buffer, sizeof(buffer));
        if (nRead == 0)
            break;
        nResult = WriteEntryData(buffer, static_cast<uint32_t>(nRead), nCompressed);
        if (nResult != ZipOk) {
            bDataFailed = true;
            break;
        }
    }
    return nResult;
}

void ZipWriter::BuildLocalHeader(ZipByteWriter& out, const ZipCentralRecord& record, bool bWithNameAndExtra,
                                 const ZipEntryInput* pInput)
{
    out.U32(kLocalHeaderSignature);
    WriteSharedHeaderFields(out, record, kLocalExtraSize);
    if (!bWithNameAndExtra)
        return;
    out.Bytes(record.strName.data(), record.strName.size());
    // Info-ZIP extended timestamp with modification, access and creation.
    out.Bytes("UT", 2);
    out.U16(kLocalExtraSize - 4);
    out.U8(7);
    out.U32(pInput->GetModifyTime());
    out.U32(pInput->GetAccessTime());
    out.U32(pInput->GetCreateTime());
}

ZipResult ZipWriter::AddEntry(const wchar_t* szName, ZipEntryInput& input, bool bFolder)
{
    if (m_nError != ZipOk)
        return ZipErrPreviousError;
    if (m_bClosed)
        return ZipErrEnded;

    // Name: forward slashes, a folder ends in one, stored as UTF-8.
    if (!szName || !*szName || std::wcslen(szName) >= kNameCapacity)
        return ZipErrArgs;
    std::wstring strName(szName);
    for (wchar_t& c : strName) {
        if (c == L'\\')
            c = L'/';
    }
    if (bFolder && strName.back() != L'/')
        strName += L'/';
    const int nUtf8 = WideCharToMultiByte(CP_UTF8, 0, strName.c_str(), static_cast<int>(strName.size()), nullptr, 0,
                                          nullptr, nullptr);
    if (nUtf8 <= 0 || static_cast<size_t>(nUtf8) > kUtf8NameLimit)
        return ZipErrArgs;
    std::string strUtf8(static_cast<size_t>(nUtf8), '\0');
    WideCharToMultiByte(CP_UTF8, 0, strName.c_str(), static_cast<int>(strName.size()), &strUtf8[0], nUtf8, nullptr,
                        nullptr);

    const bool bStored = bFolder || IsStoredExtension(strName.c_str());
    const bool bEncrypt = m_bHasPassword && !bFolder;
    const bool bKnownSize = input.GetSize() >= 0;

    ZipCentralRecord record;
    record.strName = strUtf8;
    record.nFlags = bEncrypt ? (kFlagDataDescriptor | kFlagEncrypted) : kFlagDataDescriptor;
    record.nMethod = bStored ? kMethodStored : kMethodDeflated;
    UnixToDos(input.GetModifyTime(), record.nDosDate, record.nDosTime);
    record.nCrc = 0;
    const uint32_t nInputSize = static_cast<uint32_t>(input.GetSize());
    record.nCompressedSize = (bStored && bKnownSize) ? nInputSize + (bEncrypt ? kEncryptionHeaderSize : 0) : 0;
    record.nUncompressedSize = bKnownSize ? nInputSize : 0xFFFFFFFF;
    record.nExternalAttributes = input.GetAttributes();
    record.nLocalHeaderOffset = m_nWritten + m_nStartOffset;
    record.nModifyTime = input.GetModifyTime();
    const uint32_t nFirstCompressedSize = record.nCompressedSize;

    ZipByteWriter header;
    BuildLocalHeader(header, record, true, &input);
    if (WriteSink(header.Data(), header.Size()) != ZipOk)
        return ZipErrWrite;
    const uint32_t nLocalHeaderRelative = m_nWritten;
    m_nWritten += kLocalHeaderSize + static_cast<uint32_t>(strUtf8.size()) + kLocalExtraSize;

    // The 12-byte encryption header; its last byte lets a reader check the
    // password against the entry's time.
    srand(GetTickCount() ^ static_cast<unsigned>(reinterpret_cast<uintptr_t>(GetDesktopWindow())));
    unsigned char encryptionHeader[kEncryptionHeaderSize];
    for (unsigned char& c : encryptionHeader)
        c = static_cast<unsigned char>((rand() >> 7) & 0xFF);
    encryptionHeader[kEncryptionHeaderSize - 1] = static_cast<unsigned char>(record.nDosTime >> 8);
    uint32_t nCompressed = 0;
    if (bEncrypt) {
        m_cipher.Init(m_strPassword);
        m_bEncrypting = true;
        uint32_t nHeaderBytes = 0;
        const ZipResult nResult = WriteEntryData(encryptionHeader, kEncryptionHeaderSize, nHeaderBytes);
        m_bEncrypting = false;
        if (nResult != ZipOk)
            return nResult;
        m_nWritten += kEncryptionHeaderSize;
        nCompressed = kEncryptionHeaderSize;
    }

    bool bDataFailed = false;
    ZipResult nSinkResult = ZipOk;
    if (!bFolder) {
        m_bEncrypting = bEncrypt;
        uint32_t nDataBytes = 0;
        nSinkResult = bStored ? Store(input, nDataBytes, bDataFailed) : Deflate(input, nDataBytes, bDataFailed);
        m_bEncrypting = false;
        nCompressed += nDataBytes;
        // Only the data bytes: the encryption header was counted above.
        m_nWritten += nDataBytes;
    }
    input.Close();
    record.nCrc = input.GetCrc();
    record.nUncompressedSize = input.GetBytesRead();
    record.nCompressedSize = nCompressed;
    if (nSinkResult != ZipOk)
        return nSinkResult;
    if (bDataFailed)
        return ZipErrWrite;

    if (m_bSeekable && !bEncrypt) {
        record.nFlags &= static_cast<uint16_t>(~kFlagDataDescriptor);
        ZipByteWriter fixed;
        BuildLocalHeader(fixed, record, false, nullptr);
        if (SeekSink(nLocalHeaderRelative) != ZipOk)
            return ZipErrSeek;
        if (WriteSink(fixed.Data(), fixed.Size()) != ZipOk)
            return ZipErrWrite;
        if (SeekSink(m_nWritten) != ZipOk)
            return ZipErrSeek;
    } else {
        ZipByteWriter descriptor;
        descriptor.U32(kDescriptorSignature);
        descriptor.U32(record.nCrc);
        descriptor.U32(record.nCompressedSize);
        descriptor.U32(record.nUncompressedSize);
        if (WriteSink(descriptor.Data(), descriptor.Size()) != ZipOk)
            return ZipErrWrite;
        m_nWritten += kDescriptorSize;
        if (bStored && nFirstCompressedSize != record.nCompressedSize)
            return ZipErrNoChange;
    }
    m_entries.push_back(record);
    return ZipOk;
}

ZipResult ZipWriter::Finish()
{
    if (m_bClosed)
        return ZipOk;
    m_bClosed = true;
    const uint32_t nDirectoryOffset = m_nWritten + m_nStartOffset;
    uint32_t nDirectorySize = 0;
    for (const ZipCentralRecord& record : m_entries) {
        ZipByteWriter out;
        out.U32(kCentralHeaderSignature);
        out.U16(kVersionMadeBy);
        WriteSharedHeaderFields(out, record, kCentralExtraSize);
        out.U16(0);  // comment
        out.U16(0);  // disk number
        out.U16(0);  // internal attributes
        out.U32(record.nExternalAttributes);
        out.U32(record.nLocalHeaderOffset);
        out.Bytes(record.strName.data(), record.strName.size());
        out.Bytes("UT", 2);
        out.U16(kCentralExtraSize - 4);
        out.U8(7);
        out.U32(record.nModifyTime);
        if (WriteSink(out.Data(), out.Size()) != ZipOk)
            return ZipErrWrite;
        m_nWritten += out.Size();
        nDirectorySize += out.Size();
    }
    ZipByteWriter end;
    end.U32(kEndRecordSignature);
    end.U16(0);
    end.U16(0);
    end.U16(static_cast<uint32_t>(m_entries.size()));
    end.U16(static_cast<uint32_t>(m_entries.size()));
    end.U32(nDirectorySize);
    end.U32(nDirectoryOffset);
    end.U16(0);
    if (WriteSink(end.Data(), end.Size()) != ZipOk)
        return ZipErrWrite;
    m_nWritten += end.Size();
    return ZipOk;
}

ZipResult ZipWriter::GetMemory(void** ppBlock, uint32_t* pnLength)
{
    if (m_eSink != SinkKind::Memory)
        return ZipErrNotMemory;
    const ZipResult nResult = Finish();
    if (ppBlock)
        *ppBlock = m_pMemory;
    if (pnLength)
        *pnLength = m_nWritten;
    return nResult;
}

void ZipWriter::ReleaseSink()
{
    if (m_hMapping) {
        if (m_pMemory)
            UnmapViewOfFile(m_pMemory);
        CloseHandle(m_hMapping);
        m_hMapping = nullptr;
        m_pMemory = nullptr;
    }
    if (m_bOwnsSink && m_hSink != INVALID_HANDLE_VALUE)
        CloseHandle(m_hSink);
    m_hSink = INVALID_HANDLE_VALUE;
    m_bOwnsSink = false;
}

namespace {

ZipHandle MakeWriterHandle(ZipWriter* pWriter, ZipResult nOpenResult, const char* szPassword)
{
    if (nOpenResult != ZipOk) {
        delete pWriter;
        Remember(nOpenResult);
        return nullptr;
    }
    pWriter->SetPassword(szPassword);
    Remember(ZipOk);
    return new ZipHandleRecord{ZipHandleWriter, pWriter};
}

// The writer behind a handle, or null with the caller's result set.
ZipWriter* WriterOf(ZipHandle hZip, ZipResult& nResult)
{
    return static_cast<ZipWriter*>(ZipHandleObject(hZip, ZipHandleWriter, nResult));
}

ZipResult AddWith(ZipHandle hZip, const wchar_t* szName, ZipEntryInput& input, bool bFolder)
{
    ZipResult nResult;
    ZipWriter* pWriter = WriterOf(hZip, nResult);
    if (!pWriter)
        return Remember(nResult);
    return Remember(pWriter->AddEntry(szName, input, bFolder));
}

} // namespace

ZipHandle ZipCreateOnFile(const wchar_t* szPath, const char* szPassword)
{
    if (!szPath) {
        Remember(ZipErrArgs);
        return nullptr;
    }
    ZipWriter* pWriter = new (std::nothrow) ZipWriter;
    if (!pWriter) {
        Remember(ZipErrNoAlloc);
        return nullptr;
    }
    return MakeWriterHandle(pWriter, pWriter->OpenFile(szPath), szPassword);
}

ZipHandle ZipCreateOnHandle(HANDLE hFile, const char* szPassword)
{
    ZipWriter* pWriter = new (std::nothrow) ZipWriter;
    if (!pWriter) {
        Remember(ZipErrNoAlloc);
        return nullptr;
    }
    return MakeWriterHandle(pWriter, pWriter->OpenHandle(hFile), szPassword);
}

ZipHandle ZipCreateInMemory(void* pBlock, uint32_t nSize, const char* szPassword)
{
    ZipWriter* pWriter = new (std::nothrow) ZipWriter;
    if (!pWriter) {
        Remember(ZipErrNoAlloc);
        return nullptr;
    }
    return MakeWriterHandle(pWriter, pWriter->OpenMemory(pBlock, nSize), szPassword);
}

ZipResult ZipAddFileEntry(ZipHandle hZip, const wchar_t* szName, const wchar_t* szSourcePath)
{
    ZipResult nResult;
    if (!WriterOf(hZip, nResult))
        return Remember(nResult);
    if (!szSourcePath)
        return Remember(ZipErrArgs);
    ZipEntryInput input;
    nResult = input.OpenFile(szSourcePath);
    if (nResult != ZipOk)
        return Remember(nResult);
    return AddWith(hZip, szName, input, false);
}

ZipResult ZipAddHandleEntry(ZipHandle hZip, const wchar_t* szName, HANDLE hSource)
{
    ZipEntryInput input;
    input.OpenHandle(hSource, -1);
    return AddWith(hZip, szName, input, false);
}

ZipResult ZipAddHandleEntry(ZipHandle hZip, const wchar_t* szName, HANDLE hSource, uint32_t nSize)
{
    ZipEntryInput input;
    input.OpenHandle(hSource, nSize);
    return AddWith(hZip, szName, input, false);
}

ZipResult ZipAddMemoryEntry(ZipHandle hZip, const wchar_t* szName, const void* pData, uint32_t nSize)
{
    if (!pData && nSize)
        return Remember(ZipErrArgs);
    ZipEntryInput input;
    input.OpenMemory(pData, nSize);
    return AddWith(hZip, szName, input, false);
}

ZipResult ZipAddFolderEntry(ZipHandle hZip, const wchar_t* szName)
{
    ZipEntryInput input;
    input.OpenFolder();
    return AddWith(hZip, szName, input, true);
}

ZipResult ZipGetMemory(ZipHandle hZip, void** ppBlock, uint32_t* pnLength)
{
    ZipResult nResult;
    ZipWriter* pWriter = WriterOf(hZip, nResult);
    if (!pWriter) {
        if (!hZip) {
            if (ppBlock)
                *ppBlock = nullptr;
            if (pnLength)
                *pnLength = 0;
        }
        return Remember(nResult);
    }
    return Remember(pWriter->GetMemory(ppBlock, pnLength));
}

ZipResult ZipClose(ZipHandle hZip)
{
    ZipResult nResult;
    ZipWriter* pWriter = WriterOf(hZip, nResult);
    if (!pWriter)
        return Remember(nResult);
    nResult = pWriter->Finish();
    delete pWriter;
    delete hZip;
    return Remember(nResult);
}

uint32_t ZipResultText(ZipResult nCode, char* szBuffer, uint32_t nCapacity)
{
    if (nCode == ZipLastResultCode)
        nCode = g_nZipLastResult;
    const char* szText = ZipResultMessage(nCode);
    const uint32_t nLength = static_cast<uint32_t>(std::strlen(szText));
    if (szBuffer && nCapacity) {
        const uint32_t nCopy = nLength < nCapacity - 1 ? nLength : nCapacity - 1;
        std::memcpy(szBuffer, szText, nCopy);
        szBuffer[nCopy] = '\0';
    }
    return nLength;
}

bool IsZipWriterHandle(ZipHandle hZip)
{
    return hZip && hZip->nKind == ZipHandleWriter;
}

ZipResult GetZipLastResult()
{
    return g_nZipLastResult;
}
