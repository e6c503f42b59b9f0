#include "webstats/StatsReportParts.h"

#include <shlwapi.h>

#include "foundation/TextConv.h"
#include "package/JZip.h"
#include "webstats/SetupStatsClient.h"

std::string ZipRunLogs(const std::string& strLogPath)
{
    const std::string strZipPath = MakeLogArchivePath(strLogPath);
    JZip zip;
    zip.Create(AnsiToWide(strZipPath).c_str(), nullptr);
    wchar_t szTemp[MAX_PATH] = {};
    if (GetTempPathW(MAX_PATH, szTemp) != 0) {
        wchar_t szDevcon[MAX_PATH] = {};
        lstrcpynW(szDevcon, szTemp, MAX_PATH);
        if (PathAppendW(szDevcon, L"devcon.log"))
            zip.AddFile(szDevcon, L"devcon.log");
    }
    zip.AddFile(AnsiToWide(strLogPath).c_str(), L"install.log");
    zip.Close();
    return strZipPath;
}
