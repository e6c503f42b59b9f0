#include "foundation/libhelmkit/HelmFileVersion.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "foundation/libhelmkit/HelmSystemLibrary.h"

namespace libhelmkit {

namespace {

using GetFileVersionInfoSizeAFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using GetFileVersionInfoAFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using VerQueryValueAFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);

}  // namespace

int GetFileVersionText(const char* pszModulePath, char* pszOut, size_t nSize)
{
    if (!pszOut || nSize == 0)
        return 0;
    pszOut[0] = '\0';
    if (!pszModulePath)
        return 0;
    SystemLibrary version(L"version.dll");
    auto pfnInfoSize = version.Proc<GetFileVersionInfoSizeAFn>("GetFileVersionInfoSizeA");
    auto pfnInfo = version.Proc<GetFileVersionInfoAFn>("GetFileVersionInfoA");
    auto pfnQuery = version.Proc<VerQueryValueAFn>("VerQueryValueA");
    if (!pfnInfoSize || !pfnInfo || !pfnQuery)
        return 0;
    DWORD dwHandle = 0;
    DWORD dwInfoSize = pfnInfoSize(pszModulePath, &dwHandle);
    if (dwInfoSize == 0)
        return 0;
    std::vector<char> info(dwInfoSize);
    if (!pfnInfo(pszModulePath, 0, dwInfoSize, info.data()))
        return 0;
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT nFixedSize = 0;
    BOOL bFound = pfnQuery(info.data(), "\\", reinterpret_cast<LPVOID*>(&pFixed), &nFixedSize);
    if (!bFound || !pFixed || nFixedSize < sizeof(VS_FIXEDFILEINFO))
        return 0;
    std::snprintf(pszOut, nSize, "%d.%d.%d.%d", HIWORD(pFixed->dwFileVersionMS), LOWORD(pFixed->dwFileVersionMS),
                  HIWORD(pFixed->dwFileVersionLS), LOWORD(pFixed->dwFileVersionLS));
    return bFound;
}

}  // namespace libhelmkit
