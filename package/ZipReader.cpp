#include "package/ZipReader.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "foundation/Folders.h"
#include "foundation/PathUtil.h"
#include "foundation/TextConv.h"
#include "package/ZipFormat.h"

using namespace zipformat;

namespace {

ZipResult g_nUnzipLastResult = ZipOk;
int* g_pUnzipCancelFlag = nullptr;

ZipResult Remember(ZipResult nResult)
{
    g_nUnzipLastResult = nResult;
    return nResult;
}

constexpr uint16_t kExtendedTimestampTag = 0x5455; // "UT"

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool IsAbsolute(const std::wstring& strPath)
{
    return (!strPath.empty() && IsSeparator(strPath[0])) || (strPath.size() >= 2 && strPath[1] == L':');
}

std::wstring WithBackslashes(std::wstring strPath)
{
    for (wchar_t& c : strPath) {
        if (c == L'/')
            c = L'\\';
    }
    return strPath;
}

// An item's file is reached by a plain path: one that does not fit in
// MAX_PATH is none.
std::wstring FullPath(const std::wstring& strPath)
{
    const std::wstring strFull = GetFullPath(strPath);
    return strFull.size() >= MAX_PATH ? std::wstring() : strFull;
}

FILETIME UnixToFileTime(uint32_t nSeconds)
{
    const uint64_t n = static_cast<uint64_t>(nSeconds) * 10000000ULL + kFileTimeTo1970;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(n);
    ft.dwHighDateTime = static_cast<DWORD>(n >> 32);
    return ft;
}

uint32_t Load32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The Info-ZIP extended timestamp of a local extra field replaces the times
// it carries; other fields are skipped by their sizes.
void ApplyExtendedTimestamp(const std::vector<unsigned char>& extra, ZipItemInfo& info)
{
    size_t nPos = 0;
    while (nPos + 4 <= extra.size()) {
        const uint16_t nTag = static_cast<uint16_t>(extra[nPos] | extra[nPos + 1] << 8);
        const size_t nSize = extra[nPos + 2] | extra[nPos + 3] << 8;
        const size_t nData = nPos + 4;
        if (nData + nSize > extra.size())
            return;
        if (nTag == kExtendedTimestampTag && nSize >= 1) {
            const unsigned char nFlags = extra[nData];
            size_t nAt = nData + 1;
            FILETIME* const times[] = {&info.ftModification, &info.ftAccess, &info.ftCreation};
            for (int i = 0; i < 3; ++i) {
                if (!(nFlags & (1 << i)))
                    continue;
                if (nAt + 4 > nData + nSize)
                    break;
                *times[i] = UnixToFileTime(Load32(&extra[nAt]));
                nAt += 4;
            }
        }
        nPos = nData + nSize;
    }
}

DWORD ItemAttributes(const unz_file_info64& info)
{
    const uint32_t nExternal = static_cast<uint32_t>(info.external_fa);
    bool bDirectory = (nExternal & kUnixDirectory) != 0;
    bool bReadOnly = (nExternal & kUnixOwnerWrite) == 0;
    bool bArchive = true;
    bool bHidden = false;
    bool bSystem = false;
    const unsigned nHost = static_cast<unsigned>(info.version >> 8) & 0xFF;
    // MS-DOS, Windows NTFS, VFAT and OS/2 HPFS style hosts keep DOS bits.
    if (nHost == 0 || nHost == 7 || nHost == 11 || nHost == 14) {
        bReadOnly = (nExternal & 0x01) != 0;
        bHidden = (nExternal & 0x02) != 0;
        bSystem = (nExternal & 0x04) != 0;
        bDirectory = (nExternal & 0x10) != 0;
        bArchive = (nExternal & 0x20) != 0;
    }
    return (bReadOnly ? FILE_ATTRIBUTE_READONLY : 0) | (bHidden ? FILE_ATTRIBUTE_HIDDEN : 0) |
           (bSystem ? FILE_ATTRIBUTE_SYSTEM : 0) | (bDirectory ? FILE_ATTRIBUTE_DIRECTORY : 0) |
           (bArchive ? FILE_ATTRIBUTE_ARCHIVE : 0);
}

bool StartsWith(const std::wstring& strText, const wchar_t* szPrefix)
{
    return strText.compare(0, std::wcslen(szPrefix), szPrefix) == 0;
}

} // namespace

std::wstring ZipReader::ReduceItemName(const std::wstring& strStored)
{
    static const wchar_t* const kParentInside[] = {L"\\..\\", L"\\../", L"/../", L"/..\\"};
    std::wstring strName = strStored;
    for (bool bChanged = true; bChanged;) {
        bChanged = true;
        if (strName.size() >= 2 && strName[1] == L':') {
            strName.erase(0, 2);
            continue;
        }
        if (!strName.empty() && IsSeparator(strName[0])) {
            strName.erase(0, 1);
            continue;
        }
        size_t nFound = std::wstring::npos;
        for (const wchar_t* szParent : kParentInside) {
            nFound = strName.find(szParent);
            if (nFound != std::wstring::npos)
                break;
        }
        if (nFound != std::wstring::npos) {
            strName.erase(0, nFound + 4);
            continue;
        }
        // A parent reference at the very start, or a name that is one or
        // ends in one, would reach above the base folder.
        if (StartsWith(strName, L"../") || StartsWith(strName, L"..\\")) {
            strName.erase(0, 3);
            continue;
        }
        if (strName == L"..") {
            strName.clear();
            continue;
        }
        if (strName.size() >= 3 && strName.compare(strName.size() - 2, 2, L"..") == 0 &&
            IsSeparator(strName[strName.size() - 3])) {
            strName.erase(strName.size() - 3);
            continue;
        }
        bChanged = false;
    }
    return strName;
}

ZipResult ZipReader::OpenFile(const wchar_t* szPath, const char* szPassword)
{
    if (!szPath)
        return ZipErrArgs;
    if (!m_source.OpenFile(szPath))
        return ZipErrNoFile;
    return OpenSource(szPassword);
}

ZipResult ZipReader::OpenHandle(HANDLE hFile, const char* szPassword)
{
    if (!m_source.OpenHandle(hFile))
        return ZipErrSeek;
    return OpenSource(szPassword);
}

ZipResult ZipReader::OpenMemory(const void* pBlock, uint32_t nSize, const char* szPassword)
{
    if (!pBlock && nSize)
        return ZipErrArgs;
    m_source.OpenMemory(pBlock, nSize);
    return OpenSource(szPassword);
}

ZipResult ZipReader::OpenSource(const char* szPassword)
{
    zlib_filefunc64_def functions = m_source.Functions();
    m_hArchive = unzOpen2_64("", &functions);
    if (!m_hArchive)
        return ZipErrNoFile;
    // The item being read has a handle of its own: looking other items up
    // meanwhile leaves it where its last read stopped.
    m_hItemArchive = unzOpen2_64("", &functions);
    if (!m_hItemArchive)
        return ZipErrNoFile;
    // Each item's place in the directory, so that any item is reached
    // without walking the ones before it.
    for (int nStatus = unzGoToFirstFile(m_hArchive); nStatus == UNZ_OK; nStatus = unzGoToNextFile(m_hArchive)) {
        unz64_file_pos pos;
        if (unzGetFilePos64(m_hArchive, &pos) != UNZ_OK)
            return ZipErrCorrupt;
        m_positions.push_back(pos);
    }
    if (szPassword) {
        m_strPassword = szPassword;
        m_bHasPassword = true;
    }
    wchar_t szCurrent[MAX_PATH] = {};
    const DWORD dwLength = GetCurrentDirectoryW(MAX_PATH, szCurrent);
    if (dwLength && dwLength < MAX_PATH)
        SetBaseDir(szCurrent);
    return ZipOk;
}

ZipResult ZipReader::GoTo(unzFile hArchive, int nIndex, unz_file_info64& info)
{
    if (unzGoToFilePos64(hArchive, &m_positions[static_cast<size_t>(nIndex)]) != UNZ_OK ||
        unzGetCurrentFileInfo64(hArchive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return ZipErrCorrupt;
    return ZipOk;
}

ZipResult ZipReader::GetItem(int nIndex, ZipItemInfo& info)
{
    const int nCount = static_cast<int>(m_positions.size());
    if (nIndex == -1) {
        std::memset(&info, 0, sizeof(info));
        info.nIndex = nCount;
        return ZipOk;
    }
    if (nIndex < -1 || nIndex >= nCount)
        return ZipErrArgs;
    if (nIndex == m_nLastIndex) {
        info = m_lastInfo;
        return ZipOk;
    }

    unz_file_info64 fileInfo;
    char szStored[1024] = {};
    if (unzGoToFilePos64(m_hArchive, &m_positions[static_cast<size_t>(nIndex)]) != UNZ_OK ||
        unzGetCurrentFileInfo64(m_hArchive, &fileInfo, szStored, sizeof(szStored) - 1, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
        return ZipErrCorrupt;

    ZipItemInfo item = {};
    item.nIndex = nIndex;
    std::wstring strName = ReduceItemName(Utf8ToWide(szStored));
    if (strName.size() >= MAX_PATH)
        strName.resize(MAX_PATH - 1);
    std::wcscpy(item.szName, strName.c_str());
    item.dwAttributes = ItemAttributes(fileInfo);
    item.nCompressedSize = static_cast<int32_t>(fileInfo.compressed_size);
    item.nUncompressedSize = static_cast<int32_t>(fileInfo.uncompressed_size);

    // The MS-DOS time is local time.
    FILETIME ftLocal = {};
    FILETIME ftUtc = {};
    DosDateTimeToFileTime(static_cast<WORD>(fileInfo.dosDate >> 16), static_cast<WORD>(fileInfo.dosDate), &ftLocal);
    LocalFileTimeToFileTime(&ftLocal, &ftUtc);
    item.ftAccess = item.ftCreation = item.ftModification = ftUtc;

    // The local header's extra field is read with the item opened raw,
    // which also checks that the local header agrees with the directory.
    int nMethod = 0;
    int nLevel = 0;
    if (unzOpenCurrentFile2(m_hArchive, &nMethod, &nLevel, 1) != UNZ_OK)
        return ZipErrCorrupt;
    const int nExtra = unzGetLocalExtrafield(m_hArchive, nullptr, 0);
    std::vector<unsigned char> extra(nExtra > 0 ? static_cast<size_t>(nExtra) : 0);
    const bool bExtraRead =
        nExtra >= 0 && (nExtra == 0 || unzGetLocalExtrafield(m_hArchive, extra.data(), static_cast<unsigned>(nExtra)) == nExtra);
    unzCloseCurrentFile(m_hArchive);
    if (!bExtraRead)
        return ZipErrRead;
    ApplyExtendedTimestamp(extra, item);

    m_lastInfo = item;
    m_nLastIndex = nIndex;
    info = item;
    return ZipOk;
}

ZipResult ZipReader::FindItem(const wchar_t* szName, bool bIgnoreCase, int& nIndex, ZipItemInfo& info)
{
    nIndex = -1;
    std::memset(&info, 0, sizeof(info));
    info.nIndex = -1;
    if (!szName)
        return ZipErrArgs;
    if (unzLocateFile(m_hArchive, WideToUtf8(szName).c_str(), bIgnoreCase ? 2 : 1) != UNZ_OK)
        return ZipErrNotFound;
    unz64_file_pos pos;
    if (unzGetFilePos64(m_hArchive, &pos) != UNZ_OK)
        return ZipErrCorrupt;
    for (size_t i = 0; i < m_positions.size(); ++i) {
        if (m_positions[i].pos_in_zip_directory == pos.pos_in_zip_directory) {
            const ZipResult nResult = GetItem(static_cast<int>(i), info);
            if (nResult == ZipOk)
                nIndex = static_cast<int>(i);
            return nResult;
        }
    }
    return ZipErrNotFound;
}

ZipResult ZipReader::OpenItem(int nIndex)
{
    m_item.Close();
    m_nOpenIndex = -1;
    unz_file_info64 info;
    ZipResult nResult = GoTo(m_hItemArchive, nIndex, info);
    if (nResult == ZipOk)
        nResult = m_item.Open(m_hItemArchive, info, m_bHasPassword ? &m_strPassword : nullptr);
    if (nResult == ZipOk)
        m_nOpenIndex = nIndex;
    return nResult;
}

ZipResult ZipReader::CopyItemTo(int nIndex, HANDLE hFile)
{
    ZipResult nResult = OpenItem(nIndex);
    if (nResult != ZipOk)
        return nResult;
    if (m_buffer.empty())
        m_buffer.resize(kBlockSize);
    while (!m_item.AtEnd()) {
        if (g_pUnzipCancelFlag && *g_pUnzipCancelFlag == 1) {
            nResult = ZipErrPartialUnzip;
            break;
        }
        uint32_t nGot = 0;
        nResult = m_item.Read(m_buffer.data(), static_cast<uint32_t>(kBlockSize), nGot);
        if (nResult == ZipOk && nGot == 0)
            nResult = ZipErrFlate;
        if (nResult != ZipOk)
            break;
        DWORD dwWritten = 0;
        if (!WriteFile(hFile, m_buffer.data(), nGot, &dwWritten, nullptr) || dwWritten != nGot) {
            nResult = ZipErrWrite;
            break;
        }
    }
    m_item.Close();
    m_nOpenIndex = -1;
    return nResult;
}

std::wstring ZipReader::BelowBase(const std::wstring& strRelative) const
{
    const std::wstring strBase = FullPath(m_strBase);
    const std::wstring strFull = FullPath(WithBackslashes(m_strBase + strRelative));
    if (strBase.empty() || strFull.size() <= strBase.size() ||
        _wcsnicmp(strFull.c_str(), strBase.c_str(), strBase.size()) != 0)
        return std::wstring();
    return strFull;
}

ZipResult ZipReader::ItemToFile(int nIndex, const wchar_t* szPath)
{
    m_item.Close();
    m_nOpenIndex = -1;
    if (!szPath || nIndex < 0 || nIndex >= static_cast<int>(m_positions.size()))
        return ZipErrArgs;
    ZipItemInfo info;
    ZipResult nResult = GetItem(nIndex, info);
    if (nResult != ZipOk)
        return nResult;

    // A relative path may not leave the base folder, whatever its parts.
    const std::wstring strPath = IsAbsolute(szPath) ? WithBackslashes(szPath) : BelowBase(szPath);
    if (strPath.empty())
        return ZipErrNoFile;
    if (info.dwAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // CreateDirectoryTree reports no failure: the folder must be there
        // afterwards (a file standing at its name keeps it from being made).
        CreateDirectoryTree(strPath);
        const DWORD dwMade = GetFileAttributesW(strPath.c_str());
        if (dwMade == INVALID_FILE_ATTRIBUTES || !(dwMade & FILE_ATTRIBUTE_DIRECTORY))
            return ZipErrNoFile;
        return ZipOk;
    }
    CreateParentDirectory(strPath);
    DWORD dwAttributes = info.dwAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               dwAttributes ? dwAttributes : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return ZipErrNoFile;
    nResult = CopyItemTo(nIndex, hFile);
    if (nResult == ZipOk)
        SetFileTime(hFile, &info.ftCreation, &info.ftAccess, &info.ftModification);
    CloseHandle(hFile);
    if (nResult != ZipOk) {
        // No half-written file is left behind as if it were the item.
        SetFileAttributesW(strPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(strPath.c_str());
    }
    return nResult;
}

ZipResult ZipReader::ItemToHandle(int nIndex, HANDLE hFile)
{
    m_item.Close();
    m_nOpenIndex = -1;
    if (nIndex < 0 || nIndex >= static_cast<int>(m_positions.size()))
        return ZipErrArgs;
    ZipItemInfo info;
    const ZipResult nResult = GetItem(nIndex, info);
    if (nResult != ZipOk || (info.dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return nResult;
    return CopyItemTo(nIndex, hFile);
}

ZipResult ZipReader::ItemToMemory(int nIndex, void* pBlock, uint32_t nSize)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_positions.size()) || (!pBlock && nSize))
        return ZipErrArgs;
    if (m_nOpenIndex != nIndex || !m_item.IsOpen()) {
        const ZipResult nResult = OpenItem(nIndex);
        if (nResult != ZipOk)
            return nResult;
    }
    uint32_t nGot = 0;
    ZipResult nResult = m_item.Read(static_cast<unsigned char*>(pBlock), nSize, nGot);
    if (nResult == ZipOk && m_item.AtEnd()) {
        m_item.Close();
        m_nOpenIndex = -1;
        return ZipOk;
    }
    if (nResult == ZipOk && nGot == 0)
        nResult = ZipErrFlate;
    if (nResult != ZipOk) {
        m_item.Close();
        m_nOpenIndex = -1;
        return nResult;
    }
    return ZipErrMore;
}

ZipResult ZipReader::SetBaseDir(const wchar_t* szFolder)
{
    if (!szFolder || !*szFolder)
        return ZipErrArgs;
    m_strBase = szFolder;
    if (!IsSeparator(m_strBase.back()))
        m_strBase += L'\\';
    return ZipOk;
}

void ZipReader::Close()
{
    m_item.Close();
    m_nOpenIndex = -1;
    if (m_hItemArchive)
        unzClose(m_hItemArchive);
    m_hItemArchive = nullptr;
    if (m_hArchive)
        unzClose(m_hArchive);
    m_hArchive = nullptr;
    m_positions.clear();
    m_source.Close();
    m_nLastIndex = -2;
}

namespace {

template <typename Open>
ZipHandle OpenReader(Open open)
{
    ZipReader* pReader = new (std::nothrow) ZipReader;
    if (!pReader) {
        Remember(ZipErrNoAlloc);
        return nullptr;
    }
    const ZipResult nResult = open(*pReader);
    if (nResult != ZipOk) {
        delete pReader;
        Remember(nResult);
        return nullptr;
    }
    Remember(ZipOk);
    return new ZipHandleRecord{ZipHandleReader, pReader};
}

// The reader behind a handle, or null with the caller's result set.
ZipReader* ReaderOf(ZipHandle hZip, ZipResult& nResult)
{
    return static_cast<ZipReader*>(ZipHandleObject(hZip, ZipHandleReader, nResult));
}

} // namespace

ZipHandle UnzipOpenFile(const wchar_t* szPath, const char* szPassword)
{
    return OpenReader([&](ZipReader& reader) { return reader.OpenFile(szPath, szPassword); });
}

ZipHandle UnzipOpenMemory(const void* pBlock, uint32_t nSize, const char* szPassword)
{
    return OpenReader([&](ZipReader& reader) { return reader.OpenMemory(pBlock, nSize, szPassword); });
}

ZipHandle UnzipOpenHandle(HANDLE hFile, const char* szPassword)
{
    return OpenReader([&](ZipReader& reader) { return reader.OpenHandle(hFile, szPassword); });
}

ZipResult UnzipGetItem(ZipHandle hZip, int nIndex, ZipItemInfo* pInfo)
{
    ZipResult nResult;
    ZipReader* pReader = ReaderOf(hZip, nResult);
    if (!pReader)
        return Remember(nResult);
    if (!pInfo)
        return Remember(ZipErrArgs);
    return Remember(pReader->GetItem(nIndex, *pInfo));
}

ZipResult UnzipFindItem(ZipHandle hZip, const wchar_t* szName, bool bIgnoreCase, int* pIndex, ZipItemInfo* pInfo)
{
    ZipResult nResult;
    ZipReader* pReader = ReaderOf(hZip, nResult);
    if (!pReader)
        return Remember(nResult);
    if (!pIndex || !pInfo)
        return Remember(ZipErrArgs);
    return Remember(pReader->FindItem(szName, bIgnoreCase, *pIndex, *pInfo));
}

ZipResult UnzipItemToFile(ZipHandle hZip, int nIndex, const wchar_t* szPath)
{
    ZipResult nResult;
    ZipReader* pReader = ReaderOf(hZip, nResult);
    return Remember(pReader ? pReader->ItemToFile(nIndex, szPath) : nResult);
}

ZipResult UnzipItemToHandle(ZipHandle hZip, int nIndex, HANDLE hFile)
{
    ZipResult nResult;
    ZipReader* pReader = ReaderOf(hZip, nResult);
    return Remember(pReader ? pReader->ItemToHandle(nIndex, hFile) : nResult);
}

ZipResult UnzipItemToMemory(ZipHandle hZip, int nIndex, void* pBlock, uint32_t nSize)
{
    ZipResult nResult;
    ZipReader* pReader = ReaderOf(hZip, nResult);
    return Remember(pReader ? pReader->ItemToMemory(nIndex, pBlock, nSize) : nResult);
}

ZipResult UnzipSetBaseDir(ZipHandle hZip, const wchar_t* szFolder)
{
    ZipResult nResult;
    ZipReader* pReader = ReaderOf(hZip, nResult);
    return Remember(pReader ? pReader->SetBaseDir(szFolder) : nResult);
}

ZipResult UnzipClose(ZipHandle hZip)
{
    ZipResult nResult;
    ZipReader* pReader = ReaderOf(hZip, nResult);
    if (!pReader)
        return Remember(nResult);
    delete pReader;
    delete hZip;
    return Remember(ZipOk);
}

bool IsUnzipHandle(ZipHandle hZip)
{
    return hZip && hZip->nKind == ZipHandleReader;
}

uint32_t UnzipResultText(ZipResult nCode, wchar_t* szBuffer, uint32_t nCapacity)
{
    if (nCode == ZipLastResultCode)
        nCode = g_nUnzipLastResult;
    const char* szText = nCode == ZipErrPassword ? "Correct password required" : ZipResultMessage(nCode);
    const uint32_t nLength = static_cast<uint32_t>(std::strlen(szText));
    if (szBuffer && nCapacity) {
        const uint32_t nCopy = nLength < nCapacity - 1 ? nLength : nCapacity - 1;
        for (uint32_t i = 0; i < nCopy; ++i)
            szBuffer[i] = static_cast<wchar_t>(szText[i]);
        szBuffer[nCopy] = L'\0';
    }
    return nLength;
}

ZipResult GetUnzipLastResult()
{
    return g_nUnzipLastResult;
}

void SetUnzipCancelFlag(int* pFlag)
{
    g_pUnzipCancelFlag = pFlag;
}
