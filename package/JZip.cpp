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
    return m_hZip != nullptr;
}

bool JZip::AddFile(const wchar_t* szSourcePath, const wchar_t* szNameInArchive)
{
    if (!m_hZip || !szSourcePath || !PathFileExistsW(szSourcePath))
        return false;
    ZipAddFileEntry(m_hZip, szNameInArchive, szSourcePath);
    return true;
}

bool JZip::Reserved(void*)
{
    return true;
}

bool JZip::Close()
{
    if (m_hZip) {
        ZipClose(m_hZip);
        m_hZip = nullptr;
    }
    return true;
}
