#include "foundation/ShellFolders.h"

#include "foundation/DocumentsPath.h"
#include "foundation/Folders.h"
#include "foundation/WinVersion.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>

namespace {

const wchar_t* const kQuickLaunchSuffix = L"\\Microsoft\\Internet Explorer\\Quick Launch";
const wchar_t* const kTaskbarPinnedSuffix = L"\\User Pinned\\TaskBar";

// The folder of a CSIDL through its item list, with an optional suffix.
// The caller's buffer is only written when the whole path fits.
int SpecialFolder(int nCsidl, wchar_t* szPath, const wchar_t* szSuffix = nullptr)
{
    LPITEMIDLIST pidl = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, nCsidl, &pidl)) || !pidl)
        return 0;
    wchar_t szFolder[MAX_PATH] = {};
    BOOL bOk = SHGetPathFromIDListW(pidl, szFolder);
    CoTaskMemFree(pidl);
    if (!bOk)
        return 0;
    // Some shells answer a virtual folder (Documents) with a trailing
    // backslash; the suffixes and the callers' joins expect none.
    PathRemoveBackslashW(szFolder);
    if (szSuffix) {
        if (wcslen(szFolder) + wcslen(szSuffix) >= MAX_PATH)
            return 0;
        StrCatW(szFolder, szSuffix);
    }
    wcscpy(szPath, szFolder);
    return 1;
}

// A shell answer that can stand as the base of a path: not empty, not
// relative.
bool IsAbsolutePath(const wchar_t* szPath)
{
    return szPath[0] != L'\0' && !PathIsRelativeW(szPath);
}

}  // namespace

int GetDesktopFolder(wchar_t* szPath)
{
    return SpecialFolder(CSIDL_DESKTOP, szPath);
}

int GetQuickLaunchFolder(wchar_t* szPath)
{
    return SpecialFolder(CSIDL_APPDATA, szPath, kQuickLaunchSuffix);
}

int GetTaskbarPinnedFolder(wchar_t* szPath)
{
    std::wstring suffix = std::wstring(kQuickLaunchSuffix) + kTaskbarPinnedSuffix;
    return SpecialFolder(CSIDL_APPDATA, szPath, suffix.c_str());
}

int GetProgramsFolder(wchar_t* szPath)
{
    return SpecialFolder(CSIDL_PROGRAMS, szPath);
}

int GetCommonProgramsFolder(wchar_t* szPath)
{
    return SpecialFolder(CSIDL_COMMON_PROGRAMS, szPath);
}

int GetPersonalFolder(wchar_t* szPath)
{
    return SpecialFolder(CSIDL_PERSONAL, szPath);
}

int GetAppDataFolder(wchar_t* szPath)
{
    return SpecialFolder(CSIDL_APPDATA, szPath);
}

int GetDocumentsFolder(wchar_t* szPath)
{
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szPath);
    return 1;
}

std::wstring GetSystemFolder(bool bX86)
{
    wchar_t szPath[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, bX86 ? CSIDL_SYSTEMX86 : CSIDL_SYSTEM, nullptr, SHGFP_TYPE_CURRENT, szPath);
    return szPath;
}

std::wstring MakeDownloadsPath(const wchar_t* szSub, const wchar_t* szFile, int bCreate)
{
    wchar_t szPath[MAX_PATH] = {};
    // Without the Documents folder there is no path: a relative one would
    // put folders and files below whatever the current folder is.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, szPath)) ||
        !IsAbsolutePath(szPath))
        return std::wstring();
    PathRemoveFileSpecW(szPath);
    PathAppendW(szPath, L"Downloads");
    return AppendSubFolderAndFile(szPath, szSub, szFile, bCreate);
}

int GetProgramFilesPath(wchar_t* szPath, const wchar_t* szSubFolder, bool bCreate, bool b64Bit)
{
    wchar_t szFolder[MAX_PATH] = {};
    bool bHaveFolder = false;
    if (b64Bit && Is64BitWindows()) {
        DWORD cch = GetEnvironmentVariableW(L"ProgramW6432", szFolder, MAX_PATH);
        bHaveFolder = cch > 0 && cch < MAX_PATH && IsAbsolutePath(szFolder);
    }
    if (!bHaveFolder) {
        szFolder[0] = L'\0';
        bHaveFolder = SHGetSpecialFolderPathW(nullptr, szFolder, CSIDL_PROGRAM_FILES, FALSE) && IsAbsolutePath(szFolder);
    }
    // Without the folder there is no path: a relative one would create the
    // install folder below whatever the current folder is.
    if (!bHaveFolder || !PathAppendW(szFolder, szSubFolder ? szSubFolder : L"")) {
        // Never hand out (or create) Program Files itself for a sub-folder
        // that did not fit.
        szPath[0] = L'\0';
        return 0;
    }
    wcscpy(szPath, szFolder);
    if (bCreate)
        return CreateDirectoryTree(szPath);
    return 1;
}
