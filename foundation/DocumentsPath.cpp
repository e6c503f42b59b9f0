#include "foundation/DocumentsPath.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "foundation/Folders.h"
#include "foundation/LinkFreeFolder.h"

std::wstring MakeDocumentsPath(const wchar_t* szSub, const wchar_t* szFile, int bCreate)
{
    wchar_t szPath[MAX_PATH] = {};
    // Without the Documents folder there is no path: a relative one would
    // put folders and files below whatever the current folder is.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szPath)) ||
        szPath[0] == L'\0')
        return std::wstring();
    const std::wstring strDocuments = szPath;
    const wchar_t* szWantedSub = szSub && *szSub ? szSub : nullptr;
    const std::wstring strPath = AppendSubFolderAndFile(szPath, szWantedSub, szFile, 0);
    if (strPath.empty() || !bCreate)
        return strPath;
    CreateDirectoryTree(strDocuments);
    if (!szWantedSub)
        return strPath;
    // Documents belongs to its user, who may have turned a folder below it
    // into a link: the chain is created only where none of it is one.
    std::wstring strBelow = szWantedSub;
    strBelow.erase(0, strBelow.find_first_not_of(L'\\'));
    LinkFreeFolder folder;
    folder.Open(strDocuments, strBelow, true, false);
    return strPath;
}

std::wstring AppendSubFolderAndFile(wchar_t* szPath, const wchar_t* szSub, const wchar_t* szFile, int bCreate)
{
    // A part that does not fit leaves no path: the shortened one would name
    // another folder or file.
    if (szSub && !PathAppendW(szPath, szSub))
        return std::wstring();
    if (bCreate)
        CreateDirectoryTree(szPath);
    if (szFile && !PathAppendW(szPath, szFile))
        return std::wstring();
    return szPath;
}
