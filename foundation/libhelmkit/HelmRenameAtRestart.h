#pragma once
// Deleting and moving files, with a fallback that acts at the next restart
// when the file is in use: MoveFileEx's delay on the NT family, the
// "[rename]" section of "wininit.ini" on the older systems.

#include <windows.h>

#include <string>

namespace libhelmkit {

// Results of DeleteFileOrSchedule.
enum FileRemoval : int {
    FileRemovalFailed = -1,  // neither deleted nor scheduled
    FileRemovalDeleted = 0,
    FileRemovalMissing = 1,
    FileRemovalScheduled = 2,
};

// Results of the wide and UTF-8 deletes and of every move.
enum FileChange : int {
    FileChangeDone = 0,
    FileChangeFailed = 1,
    FileChangeScheduled = 2,
};

// A missing file (or folder of it) gives FileRemovalMissing.
int DeleteFileOrSchedule(const char* pszPath);
// A missing file counts as deleted.
int DeleteFileOrScheduleW(const wchar_t* pszPath);
int DeleteFileOrScheduleUtf8(const std::string& strPath);

// The move replaces an existing target at the restart.
int MoveFileOrSchedule(const char* pszOld, const char* pszNew);
int MoveFileOrScheduleW(const wchar_t* pszOld, const wchar_t* pszNew);
int MoveFileOrScheduleUtf8(const std::string& strOld, const std::string& strNew);

}  // namespace libhelmkit
