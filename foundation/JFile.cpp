#include "foundation/JFile.h"

#include <cerrno>
#include <share.h>
#include <windows.h>

#include "foundation/Folders.h"

namespace {

bool PathExists(const std::wstring& strPath)
{
    return GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The run-time library ends the process on a mode it does not know, so
// only the shapes it accepts are handed on.
bool IsModeAccepted(const std::wstring& strMode)
{
    static const wchar_t* const kModes[] = {L"r", L"w", L"rt", L"wt", L"rb", L"wb", L"at"};
    for (const wchar_t* szMode : kModes) {
        if (strMode == szMode)
            return true;
    }
    return false;
}

} // namespace

JFile::~JFile()
{
    Close();
}

std::wstring JFile::BuildMode(unsigned int nFlags)
{
    std::wstring strMode;
    if (nFlags & JFILE_WRITE)
        strMode += L'w';
    if (nFlags & JFILE_READ)
        strMode += L'r';
    if (nFlags & JFILE_TEXT)
        strMode += L't';
    else if (nFlags & JFILE_BINARY)
        strMode += L'b';
    if (strMode == L"wrt")
        strMode = L"at";
    return strMode;
}

bool JFile::Open(const std::wstring& strPath, unsigned int nFlags)
{
    if (!PathExists(strPath)) {
        if (nFlags & JFILE_WRITE) {
            CreateParentDirectory(strPath);
        } else {
            Close();
            m_nLastError = -1;
            return false;
        }
    }
    Close();

    const std::wstring strMode = BuildMode(nFlags);
    if (!IsModeAccepted(strMode)) {
        m_nLastError = EINVAL;
        return false;
    }
    // The secure open's sharing, asked for explicitly because not every
    // run-time library applies it: others may read a file being read, and
    // nobody may open a file being written.
    const bool bReadOnly = (nFlags & JFILE_WRITE) == 0;
    errno = 0;
    FILE* pFile = _wfsopen(strPath.c_str(), strMode.c_str(), bReadOnly ? _SH_DENYWR : _SH_DENYRW);
    if (!pFile) {
        m_nLastError = errno != 0 ? errno : EACCES;
        return false;
    }
    m_nLastError = 0;
    m_pFile = pFile;
    return true;
}

bool JFile::Close()
{
    if (!m_pFile)
        return true;
    const bool bClosed = fclose(m_pFile) == 0;
    m_pFile = nullptr;
    return bClosed;
}

int64_t JFile::Read(void* pBuffer, size_t nCount)
{
    if (!m_pFile || !pBuffer)
        return -1;
    return static_cast<int64_t>(fread(pBuffer, 1, nCount, m_pFile));
}

int64_t JFile::Write(const void* pBuffer, size_t nCount)
{
    if (!m_pFile || !pBuffer)
        return -1;
    return static_cast<int64_t>(fwrite(pBuffer, 1, nCount, m_pFile));
}

int JFile::Seek(int64_t nOffset, int nOrigin)
{
    if (!m_pFile)
        return -1;
    return _fseeki64(m_pFile, nOffset, nOrigin) == 0 ? 0 : -1;
}

int JFile::SeekToBegin()
{
    return Seek(0, SEEK_SET);
}

int JFile::SeekToEnd()
{
    return Seek(0, SEEK_END);
}

int64_t JFile::Tell()
{
    if (!m_pFile)
        return -1;
    return _ftelli64(m_pFile);
}

int64_t JFile::GetSize()
{
    if (!m_pFile)
        return -1;
    const int64_t nPos = Tell();
    Seek(0, SEEK_END);
    const int64_t nSize = Tell();
    Seek(nPos, SEEK_SET);
    return nSize;
}
