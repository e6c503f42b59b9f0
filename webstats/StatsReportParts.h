#pragma once
// Pieces that the setup and online statistics clients' reports share.

#include <windows.h>

#include <cstdint>
#include <string>

constexpr int32_t kStatsDataVersion = 4006;
// The start report waits this long for the cookie check.
constexpr int kStatsCookieWaitTries = 60;
constexpr DWORD kStatsCookieWaitStepMs = 500;

// "true" or "false": flags go out as JSON strings.
inline const char* StatsBoolText(bool b)
{
    return b ? "true" : "false";
}

// Zips the run's install.log (and %TEMP%\devcon.log when there is one) into
// the archive beside the log (MakeLogArchivePath); returns the archive path.
std::string ZipRunLogs(const std::string& strLogPath);
