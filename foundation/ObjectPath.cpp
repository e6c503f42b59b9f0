#include "foundation/ObjectPath.h"

#include <winternl.h>

#include <vector>

namespace {

constexpr OBJECT_INFORMATION_CLASS kObjectNameInformation = static_cast<OBJECT_INFORMATION_CLASS>(1);
// The longest name a path may have, in bytes, with the record before it.
constexpr ULONG kNameBufferBytes = 64 * 1024 + 1024;

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

} // namespace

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
