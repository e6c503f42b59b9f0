#include "foundation/libhelmkit/HelmUtf8Files.h"

#include "foundation/libhelmkit/HelmConvert.h"

namespace libhelmkit {

BOOL CreateDirectoryUtf8(const std::string& strPath, LPSECURITY_ATTRIBUTES pSecurity)
{
    return CreateDirectoryW(Utf8ToUtf16(strPath).c_str(), pSecurity);
}

DWORD GetFileAttributesUtf8(const std::string& strPath)
{
    return GetFileAttributesW(Utf8ToUtf16(strPath).c_str());
}

HANDLE CreateFileUtf8(const std::string& strPath, DWORD dwAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES pSecurity,
                      DWORD dwDisposition, DWORD dwFlags, HANDLE hTemplate)
{
    return CreateFileW(Utf8ToUtf16(strPath).c_str(), dwAccess, dwShareMode, pSecurity, dwDisposition, dwFlags,
                       hTemplate);
}

}  // namespace libhelmkit
