#include "package/JUnzip.h"

JUnzip::~JUnzip()
{
    Close();
}

bool JUnzip::OpenFromMemory(const void* pBlock, uint32_t nSize, const char* szPassword)
{
    // Opening over an open archive would leak it and keep its file locked.
    Close();
    m_hZip = UnzipOpenMemory(pBlock, nSize, szPassword);
    return m_hZip != nullptr;
}

bool JUnzip::OpenFromFile(const wchar_t* szPath, const char* szPassword)
{
    Close();
    m_hZip = UnzipOpenFile(szPath, szPassword);
    return m_hZip != nullptr;
}

bool JUnzip::UnzipItemByName(const wchar_t* szName, const wchar_t* szDestination, int* pCancel)
{
    if (!m_hZip)
        return false;
    SetUnzipCancelFlag(pCancel);
    int nIndex = -1;
    ZipItemInfo info;
    bool bDone = UnzipFindItem(m_hZip, szName, true, &nIndex, &info) == ZipOk &&
                 UnzipItemToFile(m_hZip, nIndex, szDestination) == ZipOk;
    SetUnzipCancelFlag(nullptr);
    return bDone;
}

bool JUnzip::UnzipAll()
{
    if (!m_hZip)
        return false;
    // Every item the directory lists, by its count: looking items up until
    // one fails would take a damaged item (ZipErrCorrupt or ZipErrRead) for
    // the end of the list (ZipErrArgs).  A damaged item fails the call, and
    // the items after it are still unzipped.
    ZipItemInfo info;
    if (UnzipGetItem(m_hZip, -1, &info) != ZipOk)
        return false;
    const int nCount = info.nIndex;
    bool bAll = true;
    for (int nIndex = 0; nIndex < nCount; ++nIndex) {
        const bool bDone = UnzipGetItem(m_hZip, nIndex, &info) == ZipOk &&
                           UnzipItemToFile(m_hZip, nIndex, info.szName) == ZipOk;
        bAll = bDone && bAll;
    }
    return bAll;
}

bool JUnzip::ListItems(std::vector<JUnzipItem>& items)
{
    items.clear();
    if (!m_hZip)
        return false;
    ZipItemInfo info;
    for (int nIndex = 0; UnzipGetItem(m_hZip, nIndex, &info) == ZipOk; ++nIndex)
        items.push_back({nIndex, static_cast<int64_t>(info.nUncompressedSize), info.szName});
    return true;
}

int JUnzip::CountItems()
{
    int nCount = 0;
    ZipItemInfo info;
    while (m_hZip && UnzipGetItem(m_hZip, nCount, &info) == ZipOk)
        ++nCount;
    return nCount;
}

bool JUnzip::SetBaseDir(const wchar_t* szFolder)
{
    return m_hZip && UnzipSetBaseDir(m_hZip, szFolder) == ZipOk;
}

bool JUnzip::Close()
{
    if (m_hZip) {
        UnzipClose(m_hZip);
        m_hZip = nullptr;
    }
    return true;
}
