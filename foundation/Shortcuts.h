#pragma once
// Shortcut (.lnk) files through the shell's link objects. Creation needs COM
// initialised on the calling thread.

#include <windows.h>

#include <string>

// Folder selector of the shortcut operations. Any other value means the
// Desktop; the removal operations treat ShortcutFolder_Explicit as the
// Desktop too.
enum ShortcutFolderKind {
    ShortcutFolder_QuickLaunch = 0,
    ShortcutFolder_TaskbarPinned = 1,
    ShortcutFolder_Programs = 2,        // the user's Start-menu Programs
    ShortcutFolder_CommonPrograms = 3,  // all users' Start-menu Programs
    ShortcutFolder_Desktop = 4,
    ShortcutFolder_Explicit = 5,        // the folder the caller gives (creation only)
};

// Creates <folder of nKind>[\szSubFolder]\szLinkName.lnk pointing at
// szTarget; szFolder is the folder of kind 5 and, for every kind, the link's
// working folder. 0 on success, E_POINTER without a target or link name,
// E_FAIL when the folder does not exist or the link could not be written.
HRESULT CreateShortcut(const wchar_t* szTarget, const wchar_t* szFolder, const wchar_t* szLinkName, int nKind,
                       const wchar_t* szSubFolder, const wchar_t* szDescription, const wchar_t* szIconLocation,
                       const wchar_t* szArguments);

// Writes szFolder\szLinkName.lnk; true when the file was saved. The icon is
// the target's when szIconLocation is null.
bool CreateShellLink(const wchar_t* szTarget, const wchar_t* szFolder, const wchar_t* szLinkName,
                     const wchar_t* szWorkingFolder, WORD wHotKey, const wchar_t* szDescription,
                     const wchar_t* szIconLocation, const wchar_t* szArguments, int nShowCmd);

// A plain name of one entry inside a folder: not empty, no path separator or
// drive colon, and not a name of dots and blanks only ("." and ".." address
// the folder itself or its parent).
bool IsPlainEntryName(const std::wstring& strName);

// Deletes <folder of nKind>\strFileName. False when the folder does not exist
// or the name is not a plain entry name; true otherwise, whatever the delete
// did.
bool DeleteShortcutFile(int nKind, const std::wstring& strFileName);
// Deletes the folder tree <folder of nKind>\strFolderName; results as above.
bool DeleteShortcutFolder(int nKind, const std::wstring& strFolderName);
// DeleteShortcutFolder in both Start-menu Programs folders; false only for a
// name that is not a plain entry name.
bool DeleteStartMenuFolders(const std::wstring& strFolderName);
