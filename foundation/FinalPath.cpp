#include "foundation/FinalPath.h"

#include "foundation/ObjectPath.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"

namespace {

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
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
    const std::wstring strFinal = GetFinalPathOfHandle(hFile);
    std::wstring strPlain;
    if (StartsWithNoCase(strFinal, L"\\\\?\\UNC\\"))
        strPlain = L"\\\\" + strFinal.substr(8);
    else if (StartsWithNoCase(strFinal, L"\\\\?\\") && strFinal.size() >= 7 && IsDriveLetter(strFinal[4]) &&
             strFinal[5] == L':' && strFinal[6] == L'\\')
        strPlain = strFinal.substr(4);
    else
        return std::wstring();
    return WithoutTrailingSeparatorsKeepingRoot(strPlain);
}
