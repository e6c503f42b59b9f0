#include "foundation/FinalPath.h"

#include <winternl.h>

#include <vector>

#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"

namespace {

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

constexpr OBJECT_INFORMATION_CLASS kObjectNameInformation = static_cast<OBJECT_INFORMATION_CLASS>(1);
// The longest name a path may have, in bytes, with the record before it.
constexpr ULONG kNameBufferBytes = 64 * 1024 + 1024;

// The name the system keeps for an open file or folder, as a DOS path:
// "\\?\C:\..." or "\\?\UNC\server\share\...".  GetFinalPathNameByHandleW of
// the Windows layer here gives up on a path longer than MAX_PATH
// (ERROR_MORE_DATA whatever the buffer holds), while the object's own name
// still tells where it is.  Empty for a name of neither a drive letter nor a
// share (on Windows, whose object names start with a device,
// GetFinalPathNameByHandleW answers anyway).
std::wstring GetDosPathOfObjectName(HANDLE hFile)
{
    // ULONGLONGs: the record is read at the buffer's start and must be
    // aligned for it.
    std::vector<ULONGLONG> buffer(kNameBufferBytes / sizeof(ULONGLONG));
    ULONG nReturned = 0;
    if (NtQueryObject(hFile, kObjectNameInformation, buffer.data(), kNameBufferBytes, &nReturned) != 0)
        return std::wstring();
    const UNICODE_STRING& name = *reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    if (!name.Buffer)
        return std::wstring();
    const std::wstring strName(name.Buffer, name.Length / sizeof(wchar_t));
    // "\??\C:\..." or "\??\UNC\server\share\...".
    if (strName.compare(0, 4, L"\\??\\") != 0)
        return std::wstring();
    const std::wstring strRest = strName.substr(4);
    const bool bDrive = strRest.size() >= 3 && IsDriveLetter(strRest[0]) && strRest[1] == L':' && strRest[2] == L'\\';
    const bool bShare = strRest.compare(0, 4, L"UNC\\") == 0 && strRest.size() > 4;
    if (!bDrive && !bShare)
        return std::wstring();
    return L"\\\\?\\" + strRest;
}

} // namespace

std::wstring GetFinalPathOfHandle(HANDLE hFile)
{
    std::wstring strPath(MAX_PATH, L'\0');
    // A second try with the length the first one asked for.
    for (int nTry = 0; nTry < 2; ++nTry) {
        const DWORD nLength = GetFinalPathNameByHandleW(hFile, &strPath[0], static_cast<DWORD>(strPath.size()),
                                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        // Past MAX_PATH the Windows layer here says ERROR_MORE_DATA
        // whatever the buffer holds: the object's name still tells.
        if (nLength == 0)
            return ::GetLastError() == ERROR_MORE_DATA ? GetDosPathOfObjectName(hFile) : std::wstring();
        if (nLength < strPath.size()) {
            strPath.resize(nLength);
            return strPath;
        }
        strPath.resize(nLength + 1);
    }
    return std::wstring();
}

std::wstring GetFinalPlainPathOfHandle(HANDLE hFile)
{
    // The final path always has its prefix; one that keeps it after it is
    // taken off names no folder of a drive or a share.
    const std::wstring strFinal = GetFinalPathOfHandle(hFile);
    const std::wstring strPlain = WithoutDevicePrefix(strFinal);
    if (!HasDevicePrefix(strFinal) || HasDevicePrefix(strPlain))
        return std::wstring();
    return WithoutTrailingSeparatorsKeepingRoot(strPlain);
}
