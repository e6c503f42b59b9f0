#include "foundation/PathUtil.h"

#include "foundation/TextConv.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdlib>

std::wstring PathJoin(std::wstring strFirst, std::wstring strSecond)
{
    if (strFirst.size() >= MAX_PATH)
        return std::wstring();
    wchar_t szPath[MAX_PATH] = {};
    strFirst.copy(szPath, strFirst.size());
    if (!PathAppendW(szPath, strSecond.c_str()))
        return std::wstring();
    return szPath;
}

std::string PathJoinA(std::string strFirst, std::string strSecond)
{
    if (strFirst.size() >= MAX_PATH)
        return std::string();
    char szPath[MAX_PATH] = {};
    strFirst.copy(szPath, strFirst.size());
    if (!PathAppendA(szPath, strSecond.c_str()))
        return std::string();
    return szPath;
}

void GetExeBaseName(std::string& strName)
{
    wchar_t szModule[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szModule, MAX_PATH);
    wchar_t szDrive[_MAX_DRIVE] = {}, szDir[_MAX_DIR] = {}, szBase[_MAX_FNAME] = {}, szExt[_MAX_EXT] = {};
    _wsplitpath(szModule, szDrive, szDir, szBase, szExt);
    if (!szBase[0])
        return;
    std::string name = WideToOem(szBase);
    if (!name.empty())
        strName = name;
}

std::wstring GetTempFolder()
{
    // GetTempPathW writes at most MAX_PATH + 1 characters with the null.
    wchar_t szTemp[MAX_PATH + 1] = {};
    const DWORD nTemp = GetTempPathW(MAX_PATH + 1, szTemp);
    return nTemp > 0 && nTemp <= MAX_PATH ? std::wstring(szTemp, nTemp) : std::wstring();
}

long long GetDiskFreeMB(char chDrive)
{
    char szRoot[4] = {chDrive, ':', '\\', '\0'};
    ULARGE_INTEGER freeToCaller = {}, total = {}, totalFree = {};
    if (!GetDiskFreeSpaceExA(szRoot, &freeToCaller, &total, &totalFree))
        return 0;
    return static_cast<long long>(static_cast<double>(totalFree.QuadPart) / 1024.0 / 1024.0);
}
