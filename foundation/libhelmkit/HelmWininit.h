#pragma once
// The "[rename]" section of "wininit.ini", which Windows systems outside the
// NT family carry out at the next start: "NUL=<path>" deletes a file,
// "<new>=<old>" moves one. Paths are written in their 8.3 form.

#include <cstddef>
#include <string>

namespace libhelmkit {

// "<Windows folder>/wininit.ini", with '/' as separator; false when the
// Windows folder cannot be read or the path does not fit.
bool GetWininitPath(char* pszOut, size_t nSize);
// 1 when the entry was written, else 0.
int ScheduleDeleteInWininit(const char* pszPath);
int ScheduleMoveInWininit(const char* pszOld, const char* pszNew);
// Appends "<key>=<value>" to the "[rename]" section of the file, opening the
// section at the end when the file has none. 1 when it was written.
int AppendRenameEntry(const char* pszIniPath, const std::string& strKey, const std::string& strValue);

}  // namespace libhelmkit
