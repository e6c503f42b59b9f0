#include "foundation/libhelmkit/HelmWininit.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "foundation/libhelmkit/HelmPathText.h"

namespace libhelmkit {

namespace {

constexpr size_t kIniLineSize = 530;

std::string ShortPathOf(const char* pszPath)
{
    char szShort[MAX_PATH] = {};
    DWORD dwLength = GetShortPathNameA(pszPath, szShort, MAX_PATH);
    if (dwLength == 0 || dwLength >= MAX_PATH)
        return std::string();
    return szShort;
}

// A move's target usually does not exist yet, so only its folder has an 8.3
// form; the name is kept as given.
std::string ShortTargetPathOf(const char* pszPath)
{
    std::string strShort = ShortPathOf(pszPath);
    if (!strShort.empty())
        return strShort;
    std::string strPath = pszPath;
    size_t nSep = strPath.find_last_of("/\\");
    if (nSep == std::string::npos)
        return std::string();
    std::string strFolder = ShortPathOf(strPath.substr(0, nSep + 1).c_str());
    return strFolder.empty() ? std::string() : strFolder + strPath.substr(nSep + 1);
}

bool HasRenameSection(std::FILE* pFile)
{
    char szLine[kIniLineSize];
    while (std::fgets(szLine, sizeof(szLine), pFile))
    {
        if (_strnicmp(szLine, "[rename]", 8) == 0)
            return true;
    }
    return false;
}

}  // namespace

bool GetWininitPath(char* pszOut, size_t nSize)
{
    if (!pszOut || nSize == 0)
        return false;
    pszOut[0] = '\0';
    char szWindows[MAX_PATH] = {};
    UINT nLength = GetWindowsDirectoryA(szWindows, MAX_PATH - 1);
    if (nLength == 0 || nLength >= MAX_PATH - 1)
        return false;
    ToForwardSlashes(szWindows);
    const char* pszSlash = szWindows[nLength - 1] == '/' ? "" : "/";
    int nWritten = std::snprintf(pszOut, nSize, "%s%swininit.ini", szWindows, pszSlash);
    if (nWritten < 0 || static_cast<size_t>(nWritten) >= nSize)
    {
        pszOut[0] = '\0';
        return false;
    }
    return true;
}

int AppendRenameEntry(const char* pszIniPath, const std::string& strKey, const std::string& strValue)
{
    if (!pszIniPath)
        return 0;
    std::FILE* pFile = std::fopen(pszIniPath, "a+");
    if (!pFile)
        return 0;
    std::rewind(pFile);
    bool bWritten = true;
    // In "a+" every write goes to the end of the file, wherever reading left
    // off; the section is opened there when the file has none.
    const bool bHasSection = HasRenameSection(pFile);
    std::fseek(pFile, 0, SEEK_END);
    if (!bHasSection)
        bWritten = std::fputs("[rename]\n", pFile) >= 0;
    bWritten = bWritten && std::fprintf(pFile, "%s=%s\n", strKey.c_str(), strValue.c_str()) > 0;
    const bool bClosed = std::fclose(pFile) == 0;
    return bWritten && bClosed ? 1 : 0;
}

int ScheduleDeleteInWininit(const char* pszPath)
{
    if (!pszPath)
        return 0;
    std::string strShort = ShortPathOf(pszPath);
    char szIni[MAX_PATH];
    if (strShort.empty() || !GetWininitPath(szIni, sizeof(szIni)))
        return 0;
    return AppendRenameEntry(szIni, "NUL", strShort);
}

int ScheduleMoveInWininit(const char* pszOld, const char* pszNew)
{
    if (!pszOld || !pszNew)
        return 0;
    std::string strOld = ShortPathOf(pszOld);
    std::string strNew = ShortTargetPathOf(pszNew);
    char szIni[MAX_PATH];
    if (strOld.empty() || strNew.empty() || !GetWininitPath(szIni, sizeof(szIni)))
        return 0;
    return AppendRenameEntry(szIni, strNew, strOld);
}

}  // namespace libhelmkit
