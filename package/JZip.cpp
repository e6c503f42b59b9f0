#include "package/JZip.h"

#include <shlwapi.h>

JZip::~JZip()
{
    Close();
}

bool JZip::Create(const wchar_t* szArchivePath, const char* szPassword)
{
    Close();
    m_hZip = ZipCreateOnFile(szArchivePath, szPassword);
    m_nLastResult = GetZipLastResult();
    return m_hZip != nullptr;
}

bool JZip::CreateOnHandle(HANDLE hArchive, const char* szPassword)
{
    Close();
    m_hZip = ZipCreateOnHandle(hArchive, szPassword);
    m_nLastResult = GetZipLastResult();
    return m_hZip != nullptr;
}

bool JZip::AddFile(const wchar_t* szSourcePath, const wchar_t* szNameInArchive)
{
    if (!m_hZip || !szSourcePath || !PathFileExistsW(szSourcePath)) {
        m_nLastResult = m_hZip ? ZipErrNoFile : ZipErrArgs;
        return false;
    }
    m_nLastResult = ZipAddFileEntry(m_hZip, szNameInArchive, szSourcePath);
    return m_nLastResult == ZipOk;
}

bool JZip::AddOpenFile(HANDLE hSource, const wchar_t* szNameInArchive)
{
    if (!m_hZip || hSource == INVALID_HANDLE_VALUE || !hSource) {
        m_nLastResult = m_hZip ? ZipErrNoFile : ZipErrArgs;
        return false;
    }
    m_nLastResult = ZipAddHandleEntry(m_hZip, szNameInArchive, hSource);
    return m_nLastResult == ZipOk;
}

bool JZip::Reserved(void*)
{
    return true;
}

bool JZip::Close()
{
    if (m_hZip) {
        m_nLastResult = ZipClose(m_hZip);
        m_hZip = nullptr;
    }
    return true;
}
