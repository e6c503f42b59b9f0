#include "foundation/FinalPath.h"

#include "foundation/ObjectPath.h"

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
