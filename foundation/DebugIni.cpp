#include "foundation/DebugIni.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

bool ReadDebugIniFlag(const wchar_t* szSection, const wchar_t* szKey)
{
    wchar_t szPath[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szPath)))
        return false;
    if (!PathAppendW(szPath, L"OrvoDebugConfig.ini") || !PathFileExistsW(szPath))
        return false;
    return GetPrivateProfileIntW(szSection, szKey, 0, szPath) == 1;
}

bool IsTestTokenFromCookies()
{
    return ReadDebugIniFlag(L"root", L"test_token_from_cookies");
}
