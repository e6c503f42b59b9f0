#include "foundation/Shortcuts.h"

#include "foundation/Folders.h"
#include "foundation/ShellFolders.h"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>

namespace {

// The folder of a kind for creation: kind 5 is the caller's folder.
bool KindFolder(int nKind, const wchar_t* szExplicit, wchar_t* szPath)
{
    switch (nKind) {
    case ShortcutFolder_QuickLaunch: return GetQuickLaunchFolder(szPath) != 0;
    case ShortcutFolder_TaskbarPinned: return GetTaskbarPinnedFolder(szPath) != 0;
    case ShortcutFolder_Programs: return GetProgramsFolder(szPath) != 0;
    case ShortcutFolder_CommonPrograms: return GetCommonProgramsFolder(szPath) != 0;
    case ShortcutFolder_Explicit:
        if (!szExplicit || wcslen(szExplicit) >= MAX_PATH)
            return false;
        wcscpy(szPath, szExplicit);
        return true;
    default: return GetDesktopFolder(szPath) != 0;
    }
}

// The removal operations know no explicit folder: kind 5 is the Desktop.
bool RemovalFolder(int nKind, wchar_t* szPath)
{
    return KindFolder(nKind == ShortcutFolder_Explicit ? ShortcutFolder_Desktop : nKind, nullptr, szPath);
}

// <folder of nKind>\strName for a removal, or false when the folder is
// missing or the name could reach outside it.
bool RemovalPath(int nKind, const std::wstring& strName, wchar_t* szPath)
{
    if (!IsPlainEntryName(strName))
        return false;
    if (!RemovalFolder(nKind, szPath) || !szPath[0] || !PathFileExistsW(szPath))
        return false;
    return PathAppendW(szPath, strName.c_str()) != FALSE;
}

template <class T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr()
    {
        if (p)
            p->Release();
    }
};

}  // namespace

bool IsPlainEntryName(const std::wstring& strName)
{
    if (strName.empty())
        return false;
    if (strName.find_first_of(L"\\/:") != std::wstring::npos)
        return false;
    // Windows drops trailing dots and blanks, so "..." or ". ." would name
    // the folder itself.
    return strName.find_first_not_of(L". ") != std::wstring::npos;
}

bool CreateShellLink(const wchar_t* szTarget, const wchar_t* szFolder, const wchar_t* szLinkName,
                     const wchar_t* szWorkingFolder, WORD wHotKey, const wchar_t* szDescription,
                     const wchar_t* szIconLocation, const wchar_t* szArguments, int nShowCmd)
{
    if (!szFolder)
        return false;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link.p))) ||
        !link.p)
        return false;
    if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))) || !file.p)
        return false;
    if (!szTarget || !szLinkName)
        return false;

    link.p->SetPath(szTarget);
    link.p->SetIconLocation(szIconLocation ? szIconLocation : szTarget, 0);
    if (szArguments)
        link.p->SetArguments(szArguments);
    if (szWorkingFolder)
        link.p->SetWorkingDirectory(szWorkingFolder);
    if (wHotKey)
        link.p->SetHotkey(wHotKey);
    if (szDescription)
        link.p->SetDescription(szDescription);
    link.p->SetShowCmd(nShowCmd);

    std::wstring linkFile = std::wstring(szFolder) + L"\\" + szLinkName + L".lnk";
    return SUCCEEDED(file.p->Save(linkFile.c_str(), TRUE));
}

HRESULT CreateShortcut(const wchar_t* szTarget, const wchar_t* szFolder, const wchar_t* szLinkName, int nKind,
                       const wchar_t* szSubFolder, const wchar_t* szDescription, const wchar_t* szIconLocation,
                       const wchar_t* szArguments)
{
    if (!szTarget || !szLinkName)
        return E_POINTER;
    wchar_t szPath[MAX_PATH] = {};
    if (!KindFolder(nKind, szFolder, szPath) || !szPath[0] || !PathFileExistsW(szPath))
        return E_FAIL;
    if (szSubFolder) {
        if (!PathAppendW(szPath, szSubFolder))
            return E_FAIL;
        CreateDirectoryTree(szPath);
    }
    if (!CreateShellLink(szTarget, szPath, szLinkName, szFolder, 0, szDescription, szIconLocation, szArguments,
                         SW_SHOWNORMAL))
        return E_FAIL;
    return S_OK;
}

bool DeleteShortcutFile(int nKind, const std::wstring& strFileName)
{
    wchar_t szPath[MAX_PATH] = {};
    if (!RemovalPath(nKind, strFileName, szPath))
        return false;
    DeleteFileW(szPath);
    return true;
}

bool DeleteShortcutFolder(int nKind, const std::wstring& strFolderName)
{
    wchar_t szPath[MAX_PATH] = {};
    if (!RemovalPath(nKind, strFolderName, szPath))
        return false;
    DeleteDirectoryTree(szPath);
    return true;
}

bool DeleteStartMenuFolders(const std::wstring& strFolderName)
{
    if (!IsPlainEntryName(strFolderName))
        return false;
    DeleteShortcutFolder(ShortcutFolder_Programs, strFolderName);
    DeleteShortcutFolder(ShortcutFolder_CommonPrograms, strFolderName);
    return true;
}
