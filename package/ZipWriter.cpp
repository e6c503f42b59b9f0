#include "package/ZipWriter.h"

#include "package/ZipCipher.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

namespace {

ZipResult g_nZipLastResult = ZipOk;

ZipResult Remember(ZipResult nResult)
{
    g_nZipLastResult = nResult;
    return nResult;
}

constexpr size_t kBlockSize = 16384;
constexpr size_t kNameCapacity = 260;  // wide characters, terminator included
constexpr size_t kUtf8NameLimit = 259; // bytes, a folder's "/" included

constexpr uint16_t kVersionMadeBy = 0x0B17;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr int kDeflateLevel = 8;

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kCentralHeaderSize = 46;
constexpr uint32_t kLocalExtraSize = 17;
constexpr uint32_t kCentralExtraSize = 9;
constexpr uint32_t kDescriptorSize = 16;
constexpr uint32_t kEncryptionHeaderSize = 12;

// External attributes: MS-DOS attribute bits low, a Unix mode high.
constexpr uint32_t kDosAttributeMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                       FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                       FILE_ATTRIBUTE_ARCHIVE;
constexpr uint32_t kUnixDirectory = 0x40000000;
constexpr uint32_t kUnixRegular = 0x80000000;
constexpr uint32_t kUnixOwnerRead = 0x01000000;
constexpr uint32_t kUnixOwnerWrite = 0x00800000;
constexpr uint32_t kUnixOwnerExecute = 0x00400000;
constexpr uint32_t kStreamAttributes = kUnixRegular;
constexpr uint32_t kFolderAttributes = 0x41C00010;

constexpr uint64_t kFileTimeTo1970 = 116444736000000000ULL;

// Little-endian fields appended to a byte buffer.
class ByteWriter {
public:
    void U16(uint32_t n)
    {
        m_bytes.push_back(static_cast<unsigned char>(n));
        m_bytes.push_back(static_cast<unsigned char>(n >> 8));
    }
    void U32(uint32_t n)
    {
        U16(n & 0xFFFF);
        U16(n >> 16);
    }
    void U8(uint32_t n) { m_bytes.push_back(static_cast<unsigned char>(n)); }
    void Bytes(const void* p, size_t n)
    {
        const unsigned char* pBytes = static_cast<const unsigned char*>(p);
        m_bytes.insert(m_bytes.end(), pBytes, pBytes + n);
    }
    const unsigned char* Data() const { return m_bytes.data(); }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::vector<unsigned char> m_bytes;
};

uint32_t FileTimeToUnix(const FILETIME& ft)
{
    const uint64_t n = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<uint32_t>((n - kFileTimeTo1970) / 10000000ULL);
}

// The local time taken as if it were a UTC time, as the entries of streams
// and folders carry it.
uint32_t CurrentTimeAsUnix()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    return FileTimeToUnix(ft);
}

// MS-DOS date and time of a count of seconds since 1970-01-01 (proleptic
// Gregorian calendar, no time-zone shift).
void UnixToDos(uint32_t nTime, uint16_t& nDosDate, uint16_t& nDosTime)
{
    uint32_t nDays = nTime / 86400;
    const uint32_t nSeconds = nTime % 86400;
    int nYear = 1970;
    auto isLeap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    for (;;) {
        const uint32_t nYearDays = isLeap(nYear) ? 366 : 365;
        if (nDays < nYearDays)
            break;
        nDays -= nYearDays;
        ++nYear;
    }
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int nMonth = 0;
    for (; nMonth < 12; ++nMonth) {
        const uint32_t nMonthDays = kMonthDays[nMonth] + (nMonth == 1 && isLeap(nYear) ? 1 : 0);
        if (nDays < nMonthDays)
            break;
        nDays -= nMonthDays;
    }
    const uint32_t nDay = nDays + 1;
    nDosDate = static_cast<uint16_t>((((nYear - 1980) & 0x7F) << 9) | ((nMonth + 1) << 5) | nDay);
    nDosTime = static_cast<uint16_t>(((nSeconds / 3600) << 11) | (((nSeconds / 60) % 60) << 5) |
                                     ((nSeconds % 60) / 2));
}

bool IsStoredExtension(const wchar_t* szName)
{
    const wchar_t* szDot = std::wcsrchr(szName, L'.');
    if (!szDot)
        return false;
    static const wchar_t* const kStored[] = {L".Z", L".zip", L".zoo", L".arc", L".lzh", L".arj", L".gz", L".tgz"};
    for (const wchar_t* szExt : kStored) {
        if (_wcsicmp(szDot, szExt) == 0)
            return true;
    }
    return false;
}

// Where the data of one entry comes from.
class EntryInput {
public:
    enum class Kind { File, Handle, Memory, Folder };

    ~EntryInput() { Close(); }

    ZipResult OpenFile(const wchar_t* szPath)
    {
        HANDLE hFile = CreateFileW(szPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE)
            return ZipErrNoFile;
        m_eKind = Kind::File;
        m_hFile = hFile;
        m_bOwnsHandle = true;
        ReadHandleProperties(-1);
        return ZipOk;
    }

    void OpenHandle(HANDLE hFile, int64_t nGivenSize)
    {
        m_eKind = Kind::Handle;
        m_hFile = hFile;
        m_nLimit = nGivenSize;
        ReadHandleProperties(nGivenSize);
    }

    void OpenMemory(const void* pData, uint32_t nSize)
    {
        m_eKind = Kind::Memory;
        m_pData = static_cast<const unsigned char*>(pData);
        m_nSize = nSize;
        m_nLimit = nSize;
        m_nAttributes = kStreamAttributes;
        SetCurrentTimes();
    }

    void OpenFolder()
    {
        m_eKind = Kind::Folder;
        m_nSize = 0;
        m_nLimit = 0;
        m_nAttributes = kFolderAttributes;
        SetCurrentTimes();
    }

    // Reads the next bytes; 0 at the end. Every read feeds the CRC.
    size_t Read(unsigned char* pBuffer, size_t nCapacity)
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

    void Close()
    {
        if (m_bOwnsHandle && m_hFile != INVALID_HANDLE_VALUE)
            CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
        m_bOwnsHandle = false;
    }

    Kind GetKind() const { return m_eKind; }
    int64_t GetSize() const { return m_nSize; }
    uint32_t GetAttributes() const { return m_nAttributes; }
    uint32_t GetModifyTime() const { return m_nModify; }
    uint32_t GetAccessTime() const { return m_nAccess; }
    uint32_t GetCreateTime() const { return m_nCreate; }
    uint32_t GetCrc() const { return m_nCrc; }
    uint32_t GetBytesRead() const { return m_nBytesRead; }

private:
    void SetCurrentTimes()
    {
        m_nModify = m_nAccess = m_nCreate = CurrentTimeAsUnix();
    }

    void ReadHandleProperties(int64_t nGivenSize)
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

    uint32_t BuildAttributes(DWORD dwAttributes, DWORD dwStartPos)
    {
        const bool bFolder = (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool bReadOnly = (dwAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        uint32_t nAttributes = (dwAttributes & kDosAttributeMask) | (bFolder ? kUnixDirectory : kUnixRegular) |
                               kUnixOwnerRead | (bReadOnly ? 0 : kUnixOwnerWrite);
        if (m_nSize > 40 && LooksExecutable(dwStartPos))
            nAttributes |= kUnixOwnerExecute;
        return nAttributes;
    }

    // An image header whose signature word names an executable format.
    bool LooksExecutable(DWORD dwStartPos)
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

    bool ReadAt(uint32_t nOffset, void* pBuffer, DWORD nCount)
    {
        DWORD dwRead = 0;
        return SetFilePointer(m_hFile, static_cast<LONG>(nOffset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
               ReadFile(m_hFile, pBuffer, nCount, &dwRead, nullptr) && dwRead == nCount;
    }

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

struct CentralRecord {
    uint16_t nFlags;
    uint16_t nMethod;
    uint16_t nDosTime;
    uint16_t nDosDate;
    uint32_t nCrc;
    uint32_t nCompressedSize;
    uint32_t nUncompressedSize;
    uint32_t nExternalAttributes;
    uint32_t nLocalHeaderOffset;
    uint32_t nModifyTime;
    std::string strName;
};

// The fields the local and the central header share, from the version
// needed to the extra field's length.
void WriteSharedHeaderFields(ByteWriter& out, const CentralRecord& record, uint32_t nExtraSize)
{
    out.U16(kVersionNeeded);
    out.U16(record.nFlags);
    out.U16(record.nMethod);
    out.U16(record.nDosTime);
    out.U16(record.nDosDate);
    out.U32(record.nCrc);
    out.U32(record.nCompressedSize);
    out.U32(record.nUncompressedSize);
    out.U16(static_cast<uint32_t>(record.strName.size()));
    out.U16(nExtraSize);
}

class ZipWriter {
public:
    enum class SinkKind { File, Handle, Memory };

    ~ZipWriter() { ReleaseSink(); }

    ZipResult OpenFile(const wchar_t* szPath)
    {
        m_hSink = CreateFileW(szPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_hSink == INVALID_HANDLE_VALUE)
            return ZipErrNoFile;
        m_eSink = SinkKind::File;
        m_bOwnsSink = true;
        m_bSeekable = true;
        return ZipOk;
    }

    ZipResult OpenHandle(HANDLE hFile)
    {
        m_eSink = SinkKind::Handle;
        m_hSink = hFile;
        const DWORD dwPos = SetFilePointer(hFile, 0, nullptr, FILE_CURRENT);
        m_bSeekable = dwPos != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
        m_nStartOffset = m_bSeekable ? dwPos : 0;
        return ZipOk;
    }

    ZipResult OpenMemory(void* pBlock, uint32_t nSize)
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

    void SetPassword(const char* szPassword)
    {
        if (szPassword && *szPassword) {
            m_strPassword = szPassword;
            m_bHasPassword = true;
        }
    }

    ZipResult AddEntry(const wchar_t* szName, EntryInput& input, bool bFolder);
    ZipResult Finish();
    ZipResult GetMemory(void** ppBlock, uint32_t* pnLength);

private:
    ZipResult WriteSink(const void* pData, uint32_t nCount);
    ZipResult SeekSink(uint32_t nRelative);
    ZipResult WriteEntryData(const unsigned char* pData, uint32_t nCount, uint32_t& nCompressed);
    ZipResult Deflate(EntryInput& input, uint32_t& nCompressed, bool& bDataFailed);
    ZipResult Store(EntryInput& input, uint32_t& nCompressed, bool& bDataFailed);
    static void BuildLocalHeader(ByteWriter& out, const CentralRecord& record, bool bWithNameAndExtra,
                                 const EntryInput* pInput);
    void ReleaseSink();

    SinkKind m_eSink = SinkKind::File;
    HANDLE m_hSink = INVALID_HANDLE_VALUE;
    bool m_bOwnsSink = false;
    HANDLE m_hMapping = nullptr;
    unsigned char* m_pMemory = nullptr;
    uint32_t m_nMemorySize = 0;
    uint32_t m_nMemoryPos = 0;
    uint32_t m_nStartOffset = 0;
    bool m_bSeekable = false;

    std::string m_strPassword;
    bool m_bHasPassword = false;
    ZipCipher m_cipher;
    bool m_bEncrypting = false;

    uint32_t m_nWritten = 0;
    ZipResult m_nError = ZipOk;
    bool m_bClosed = false;
    std::vector<CentralRecord> m_entries;
};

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

ZipResult ZipWriter::Deflate(EntryInput& input, uint32_t& nCompressed, bool& bDataFailed)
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

ZipResult ZipWriter::Store(EntryInput& input, uint32_t& nCompressed, bool& bDataFailed)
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

void ZipWriter::BuildLocalHeader(ByteWriter& out, const CentralRecord& record, bool bWithNameAndExtra,
                                 const EntryInput* pInput)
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

ZipResult ZipWriter::AddEntry(const wchar_t* szName, EntryInput& input, bool bFolder)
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

    CentralRecord record;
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

    ByteWriter header;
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
        ByteWriter fixed;
        BuildLocalHeader(fixed, record, false, nullptr);
        if (SeekSink(nLocalHeaderRelative) != ZipOk)
            return ZipErrSeek;
        if (WriteSink(fixed.Data(), fixed.Size()) != ZipOk)
            return ZipErrWrite;
        if (SeekSink(m_nWritten) != ZipOk)
            return ZipErrSeek;
    } else {
        ByteWriter descriptor;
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
    for (const CentralRecord& record : m_entries) {
        ByteWriter out;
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
    ByteWriter end;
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
    if (!hZip) {
        nResult = ZipErrArgs;
        return nullptr;
    }
    if (hZip->nKind != ZipHandleWriter) {
        nResult = ZipErrMixedMode;
        return nullptr;
    }
    nResult = ZipOk;
    return static_cast<ZipWriter*>(hZip->pObject);
}

ZipResult AddWith(ZipHandle hZip, const wchar_t* szName, EntryInput& input, bool bFolder)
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
    EntryInput input;
    nResult = input.OpenFile(szSourcePath);
    if (nResult != ZipOk)
        return Remember(nResult);
    return AddWith(hZip, szName, input, false);
}

ZipResult ZipAddHandleEntry(ZipHandle hZip, const wchar_t* szName, HANDLE hSource)
{
    EntryInput input;
    input.OpenHandle(hSource, -1);
    return AddWith(hZip, szName, input, false);
}

ZipResult ZipAddHandleEntry(ZipHandle hZip, const wchar_t* szName, HANDLE hSource, uint32_t nSize)
{
    EntryInput input;
    input.OpenHandle(hSource, nSize);
    return AddWith(hZip, szName, input, false);
}

ZipResult ZipAddMemoryEntry(ZipHandle hZip, const wchar_t* szName, const void* pData, uint32_t nSize)
{
    if (!pData && nSize)
        return Remember(ZipErrArgs);
    EntryInput input;
    input.OpenMemory(pData, nSize);
    return AddWith(hZip, szName, input, false);
}

ZipResult ZipAddFolderEntry(ZipHandle hZip, const wchar_t* szName)
{
    EntryInput input;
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

const char* ZipResultMessage(ZipResult nCode)
{
    switch (nCode) {
    case ZipOk: return "Success";
    case ZipErrDuplicateHandle: return "Culdn't duplicate handle";
    case ZipErrNoFile: return "Couldn't create/open file";
    case ZipErrNoAlloc: return "Failed to allocate memory";
    case ZipErrWrite: return "Error writing to file";
    case ZipErrNotFound: return "File not found in the zipfile";
    case ZipErrMore: return "Still more data to unzip";
    case ZipErrCorrupt: return "Zipfile is corrupt or not a zipfile";
    case ZipErrRead: return "Error reading file";
    case ZipErrArgs: return "Caller: faulty arguments";
    case ZipErrNotMemory: return "Caller: can only get memory of a memory zipfile";
    case ZipErrMemorySize: return "Caller: not enough space allocated for memory zipfile";
    case ZipErrPreviousError: return "Caller: there was a previous error";
    case ZipErrEnded: return "Caller: additions to the zip have already been ended";
    case ZipErrWrongSize: return "Zip-bug: the anticipated size turned out wrong";
    case ZipErrPartialUnzip: return "Caller: the file had already been partially unzipped";
    case ZipErrMixedMode: return "Caller: mixing creation and opening of zip";
    case ZipErrNotInitialised: return "Zip-bug: internal initialisation not completed";
    case ZipErrSeek: return "Zip-bug: trying to seek the unseekable";
    case ZipErrNoChange: return "Zip-bug: tried to change mind, but not allowed";
    case ZipErrFlate: return "Zip-bug: an internal error during flation";
    default: return "unknown zip result code";
    }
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
