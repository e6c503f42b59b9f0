#pragma once
// Path joining, the running program's name and free disk space.

#include <string>

// strFirst with strSecond appended by PathAppendW: one backslash between the
// parts, leading backslashes of strSecond dropped. Empty when the result
// would not fit in MAX_PATH.
std::wstring PathJoin(std::wstring strFirst, std::wstring strSecond);
// The same for narrow (ANSI) paths.
std::string PathJoinA(std::string strFirst, std::string strSecond);

// The running program's file name without folder and extension, in the OEM
// code page; strName is left unchanged when the name is empty.
void GetExeBaseName(std::string& strName);

// The user's temporary folder as the system gives it (GetTempPathW), with
// its trailing separator; empty when the system gives none or it does not
// fit in MAX_PATH.
std::wstring GetTempFolder();

// Total free space of the drive chDrive in MiB (truncated), 0 when the
// query fails.
long long GetDiskFreeMB(char chDrive);
