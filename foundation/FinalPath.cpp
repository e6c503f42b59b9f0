#include "foundation/FinalPath.h"

std::wstring GetFinalPathOfHandle(HANDLE hFile)
{
    std::wstring strPath(MAX_PATH, L'\0');
    // A second try with the length the first one asked for.
    for (int nTry = 0; nTry < 2; ++nTry) {
        const DWORD nLength = GetFinalPathNameByHandleW(hFile, &strPath[0], static_cast<DWORD>(strPath.size()),
                                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (nLength == 0)
            return std::wstring();
        if (nLength < strPath.size()) {
            strPath.resize(nLength);
            return strPath;
        }
        strPath.resize(nLength + 1);
    }
    return std::wstring();
}
