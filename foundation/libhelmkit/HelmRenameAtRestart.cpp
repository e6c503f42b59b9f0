#include "foundation/libhelmkit/HelmRenameAtRestart.h"

#include "foundation/libhelmkit/HelmConvert.h"
#include "foundation/libhelmkit/HelmWinVersion.h"
#include "foundation/libhelmkit/HelmWininit.h"

namespace libhelmkit {

namespace {

bool IsMissingError(DWORD dwError)
{
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
}

}  // namespace

int DeleteFileOrSchedule(const char* pszPath)
{
    if (!pszPath || !*pszPath)
        return FileRemovalFailed;
    if (DeleteFileA(pszPath))
        return FileRemovalDeleted;
    if (IsMissingError(GetLastError()))
        return FileRemovalMissing;
    bool bScheduled = IsWindowsNT() ? MoveFileExA(pszPath, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE
                                    : ScheduleDeleteInWininit(pszPath) != 0;
    return bScheduled ? FileRemovalScheduled : FileRemovalFailed;
}

int DeleteFileOrScheduleW(const wchar_t* pszPath)
{
    if (!pszPath || !*pszPath)
        return FileChangeFailed;
    if (DeleteFileW(pszPath) || IsMissingError(GetLastError()))
        return FileChangeDone;
    if (!IsWindowsNT())
        return FileChangeFailed;
    return MoveFileExW(pszPath, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? FileChangeScheduled : FileChangeFailed;
}

int DeleteFileOrScheduleUtf8(const std::string& strPath)
{
    return DeleteFileOrScheduleW(Utf8ToUtf16(strPath).c_str());
}

int MoveFileOrSchedule(const char* pszOld, const char* pszNew)
{
    if (!pszOld || !pszNew || !*pszOld || !*pszNew)
        return FileChangeFailed;
    if (MoveFileA(pszOld, pszNew))
        return FileChangeDone;
    bool bScheduled = IsWindowsNT() ? MoveFileExA(pszOld, pszNew,
                                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE
                                    : ScheduleMoveInWininit(pszOld, pszNew) != 0;
    return bScheduled ? FileChangeScheduled : FileChangeFailed;
}

// Outside the NT family nothing is scheduled, and the result says so.
int MoveFileOrScheduleW(const wchar_t* pszOld, const wchar_t* pszNew)
{
    if (!pszOld || !pszNew || !*pszOld || !*pszNew)
        return FileChangeFailed;
    if (MoveFileW(pszOld, pszNew))
        return FileChangeDone;
    if (!IsWindowsNT())
        return FileChangeFailed;
    return MoveFileExW(pszOld, pszNew, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT)
               ? FileChangeScheduled
               : FileChangeFailed;
}

int MoveFileOrScheduleUtf8(const std::string& strOld, const std::string& strNew)
{
    return MoveFileOrScheduleW(Utf8ToUtf16(strOld).c_str(), Utf8ToUtf16(strNew).c_str());
}

}  // namespace libhelmkit
