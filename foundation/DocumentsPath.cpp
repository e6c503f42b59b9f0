#include "foundation/DocumentsPath.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "foundation/Folders.h"

std::wstring MakeDocumentsPath(const wchar_t* szSub, const wchar_t* szFile, int bCreate)
{
    wchar_t szPath[MAX_PATH] = {};
    // Without the Documents folder there is no path: a relative one would
    // put folders and files below whatever the current folder is.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szPath)) ||
        szPath[0] == L'\0')
        return std::wstring();
    return AppendSubFolderAndFile(szPath, szSub && *szSub ? szSub : nullptr, szFile, bCreate);
}

std::wstring AppendSubFolderAndFile(wchar_t* szPath, const wchar_t* szSub, const wchar_t* szFile, int bCreate)
{
    if (szSub)
        PathAppendW(szPath, szSub);
    if (bCreate)
        CreateDirectoryTree(szPath);
    if (szFile)
        PathAppendW(szPath, szFile);
    return szPath;
}
