#include "package/PayloadItems.h"

#include <windows.h>
// The engine's interfaces build on the COM base types, which a lean
// windows.h leaves out.
#include <objbase.h>
#include <propidl.h>

#include <cstdint>
#include <cstdio>

#include "7zip/Archive/IArchive.h"
#include "Common/MyCom.h"
#include "foundation/JFile.h"
#include "package/ArchiveEngine.h"
#include "package/PackageHeader.h"

namespace {

// The payload's byte range of the setup file as a stream of its own: the
// archive's offsets count from its first byte, and nothing past its end is
// read, just as the extraction reads the payload copied to an archive file.
Z7_CLASS_IMP_IInStream(PayloadStream)
public:
    PayloadStream(JFile& file, uint64_t nOffset, uint64_t nSize) : m_file(file), m_nOffset(nOffset), m_nSize(nSize) {}

private:
    JFile& m_file;
    const uint64_t m_nOffset;
    const uint64_t m_nSize;
    uint64_t m_nPos = 0;
};

Z7_COM7F_IMF(PayloadStream::Read(void* pData, UInt32 nSize, UInt32* pProcessed))
{
    if (pProcessed)
        *pProcessed = 0;
    if (m_nPos >= m_nSize || nSize == 0)
        return S_OK;
    const uint64_t nLeft = m_nSize - m_nPos;
    const size_t nWanted = nSize < nLeft ? nSize : static_cast<size_t>(nLeft);
    if (m_file.Seek(static_cast<int64_t>(m_nOffset + m_nPos), SEEK_SET) != 0)
        return E_FAIL;
    const int64_t nRead = m_file.Read(pData, nWanted);
    if (nRead < 0)
        return E_FAIL;
    m_nPos += static_cast<uint64_t>(nRead);
    if (pProcessed)
        *pProcessed = static_cast<UInt32>(nRead);
    return S_OK;
}

Z7_COM7F_IMF(PayloadStream::Seek(Int64 nOffset, UInt32 nOrigin, UInt64* pNewPosition))
{
    int64_t nBase = 0;
    switch (nOrigin) {
    case STREAM_SEEK_SET:
        break;
    case STREAM_SEEK_CUR:
        nBase = static_cast<int64_t>(m_nPos);
        break;
    case STREAM_SEEK_END:
        nBase = static_cast<int64_t>(m_nSize);
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    if (nOffset < -nBase)
        return HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK);
    m_nPos = static_cast<uint64_t>(nBase + nOffset);
    if (pNewPosition)
        *pNewPosition = m_nPos;
    return S_OK;
}

// A property of one item, cleared whatever way its reading ends.
class ItemProperty {
public:
    ItemProperty() { PropVariantInit(&m_value); }
    ~ItemProperty() { PropVariantClear(&m_value); }
    ItemProperty(const ItemProperty&) = delete;
    ItemProperty& operator=(const ItemProperty&) = delete;

    bool Read(IInArchive& archive, UInt32 nIndex, PROPID nId)
    {
        PropVariantClear(&m_value);
        return archive.GetProperty(nIndex, nId, &m_value) == S_OK;
    }
    const PROPVARIANT& Value() const { return m_value; }

private:
    PROPVARIANT m_value;
};

// An item without a path of its own is no item the check can judge: the
// listing fails rather than judge the folder without it.
bool ReadItem(IInArchive& archive, UInt32 nIndex, PayloadItem& item)
{
    ItemProperty property;
    if (!property.Read(archive, nIndex, kpidPath) || property.Value().vt != VT_BSTR || !property.Value().bstrVal)
        return false;
    item.strPath = property.Value().bstrVal;
    if (item.strPath.empty())
        return false;
    for (wchar_t& c : item.strPath) {
        if (c == L'/')
            c = L'\\';
    }
    if (!property.Read(archive, nIndex, kpidIsDir))
        return false;
    item.bFolder = property.Value().vt == VT_BOOL && property.Value().boolVal != VARIANT_FALSE;
    // An item whose size the archive does not give writes nothing.
    if (!property.Read(archive, nIndex, kpidSize))
        return false;
    item.nSize = property.Value().vt == VT_UI8 ? property.Value().uhVal.QuadPart : 0;
    return true;
}

// The handler is closed whatever way the listing ends.
class OpenArchive {
public:
    explicit OpenArchive(IInArchive* pArchive) : m_archive(pArchive) {}
    ~OpenArchive()
    {
        if (m_bOpen)
            m_archive->Close();
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    // The extraction opens the archive where it starts, searching no
    // further: the handler is asked the same.
    bool Open(IInStream* pStream)
    {
        const UInt64 nSearchLimit = 0;
        m_bOpen = m_archive && m_archive->Open(pStream, &nSearchLimit, nullptr) == S_OK;
        return m_bOpen;
    }
    IInArchive& Archive() { return *m_archive; }

private:
    CMyComPtr<IInArchive> m_archive;
    bool m_bOpen = false;
};

bool ListArchive(IInStream* pStream, std::vector<PayloadItem>& items)
{
    OpenArchive archive(ArchiveHost_CreateInArchive("7z"));
    if (!archive.Open(pStream))
        return false;
    UInt32 nCount = 0;
    if (archive.Archive().GetNumberOfItems(&nCount) != S_OK)
        return false;
    items.reserve(nCount);
    for (UInt32 i = 0; i < nCount; ++i) {
        PayloadItem item;
        if (!ReadItem(archive.Archive(), i, item))
            return false;
        items.push_back(std::move(item));
    }
    return true;
}

PayloadItems NotListed(PackageError eError)
{
    PayloadItems items;
    items.eError = eError;
    return items;
}

} // namespace

std::wstring PayloadItems::LongestItem() const
{
    const PayloadItem* pLongest = nullptr;
    for (const PayloadItem& item : items) {
        if (!pLongest || item.strPath.size() > pLongest->strPath.size())
            pLongest = &item;
    }
    return pLongest ? pLongest->strPath : std::wstring();
}

PayloadItems ListPayloadItems(const std::wstring& strSetupPath)
{
    PackageHeader header;
    if (strSetupPath.empty() || FAILED(ReadPackageHeader(strSetupPath.c_str(), header)))
        return NotListed(PackageError::OffsetError);
    JFile file;
    if (!file.Open(strSetupPath, JFILE_READ | JFILE_BINARY))
        return NotListed(PackageError::SetupFileError);
    const int64_t nFileLength = file.GetSize();
    if (nFileLength < 0 ||
        !IsRangeInsideFile(header.GetPayloadOffset(), header.GetPayloadSize(), static_cast<uint64_t>(nFileLength)))
        return NotListed(PackageError::ReadFileError);

    CMyComPtr<IInStream> stream = new PayloadStream(file, header.GetPayloadOffset(), header.GetPayloadSize());
    PayloadItems listed;
    if (!ListArchive(stream, listed.items))
        return NotListed(PackageError::UnzipFileError);
    listed.bListed = true;
    return listed;
}
