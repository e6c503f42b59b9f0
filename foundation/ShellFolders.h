#pragma once
// The user's and the machine's well-known folders. The buffer-filling
// lookups write into the caller's MAX_PATH buffer and return non-zero on
// success; on failure the buffer is left as it was.

#include <string>

int GetDesktopFolder(wchar_t* szPath);
// <AppData>\Microsoft\Internet Explorer\Quick Launch
int GetQuickLaunchFolder(wchar_t* szPath);
// <Quick Launch>\User Pinned\TaskBar
int GetTaskbarPinnedFolder(wchar_t* szPath);
// The user's Start-menu Programs.
int GetProgramsFolder(wchar_t* szPath);
// All users' Start-menu Programs.
int GetCommonProgramsFolder(wchar_t* szPath);
int GetPersonalFolder(wchar_t* szPath);
int GetAppDataFolder(wchar_t* szPath);
// The Documents folder; always 1.
int GetDocumentsFolder(wchar_t* szPath);

// The system folder: the 32-bit one (SysWOW64 on 64-bit Windows) with bX86.
std::wstring GetSystemFolder(bool bX86);

// <parent of Documents>\Downloads, szSub appended and created when bCreate,
// then szFile when it is not null. Empty, with nothing created, when the
// Documents folder cannot be determined.
std::wstring MakeDownloadsPath(const wchar_t* szSub, const wchar_t* szFile, int bCreate);

// The Program Files folder followed by szSubFolder. With b64Bit on 64-bit
// Windows the native folder ("ProgramW6432"), else this program's view of it.
// With bCreate the folder chain is created and the result is that of the
// creation; otherwise the result of the append. 0, with an empty path and
// nothing created, when the path would not fit in MAX_PATH or the Program
// Files folder cannot be determined.
int GetProgramFilesPath(wchar_t* szPath, const wchar_t* szSubFolder, bool bCreate, bool b64Bit);
