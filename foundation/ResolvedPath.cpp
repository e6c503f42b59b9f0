#include "foundation/ResolvedPath.h"

#include "foundation/FinalPath.h"
#include "foundation/PathUtil.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"

namespace {

// The part is not there (yet): the path goes on from its parent.
bool IsMissingError(DWORD dwError)
{
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND || dwError == ERROR_BAD_NETPATH ||
           dwError == ERROR_BAD_NET_NAME || dwError == ERROR_INVALID_NAME || dwError == ERROR_INVALID_DRIVE;
}

// Opens what the path leads to for its attributes only, following every
// link; "C:" is opened at its root.
HANDLE OpenFollowingLinks(const std::wstring& strPath)
{
    const std::wstring strName = !strPath.empty() && strPath.back() == L':' ? strPath + L"\\" : strPath;
    return CreateFileW(strName.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

ResolvedPath ResolvePath(const std::wstring& strFullPath)
{
    ResolvedPath resolved;
    std::wstring strProbe = strFullPath;
    std::wstring strMissing;
    for (;;) {
        const libhelmkit::ScopedHandle handle(OpenFollowingLinks(strProbe));
        if (handle.IsValid()) {
            std::wstring strFinal = GetFinalPlainPathOfHandle(handle.Get());
            if (strFinal.empty()) {
                resolved.error = ERROR_BAD_PATHNAME;
                return resolved;
            }
            // "C:\" and "\x" make "C:\x".
            resolved.path = strMissing.empty() ? strFinal : WithoutTrailingSeparators(strFinal) + strMissing;
            return resolved;
        }
        const DWORD dwError = GetLastError();
        if (!IsMissingError(dwError)) {
            resolved.error = dwError;
            return resolved;
        }
        const size_t nCut = strProbe.find_last_of(L'\\');
        // Not even the drive or share is there: nothing to resolve, and
        // nothing can be made there either, which the steps that make it
        // find out for themselves.
        if (nCut == std::wstring::npos || nCut < 2) {
            resolved.path = strFullPath;
            return resolved;
        }
        strMissing = strProbe.substr(nCut) + strMissing;
        strProbe.resize(nCut);
    }
}
