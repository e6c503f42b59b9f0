#include "package/OutputFolderCheck.h"

#include "foundation/FinalPath.h"
#include "foundation/LinkFreeFolder.h"
#include "foundation/PathUtil.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"

namespace {

std::wstring FinalPathOfFolder(const std::wstring& strFolder)
{
    const libhelmkit::ScopedHandle folder(CreateFileW(strFolder.c_str(), FILE_READ_ATTRIBUTES,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return folder.IsValid() ? GetFinalPathOfHandle(folder.Get()) : std::wstring();
}

} // namespace

void OutputFolderCheck::Reset(const std::wstring& strFolder)
{
    m_strFolder = ComparablePath(strFolder);
    m_strFolderFinal.clear();
}

bool OutputFolderCheck::IsInFolder(const std::wstring& strPath, HANDLE hFile, std::wstring& strLanded)
{
    strLanded.clear();
    std::wstring strBelow;
    if (m_strFolderFinal.empty())
        m_strFolderFinal = FinalPathOfFolder(m_strFolder);
    // A link anywhere below the folder shows in the final path: another
    // folder's name, or another drive's.
    if (!m_strFolderFinal.empty() && NamesBelowComparableFolder(m_strFolder, strPath, strBelow) &&
        IsChildOf(hFile, m_strFolderFinal, strBelow))
        return true;
    strLanded = GetFinalPathOfHandle(hFile);
    return false;
}
