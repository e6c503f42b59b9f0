#include "foundation/libhelmkit/HelmDiscLayout.h"

#include <cstring>
#include <string>

#include "foundation/libhelmkit/HelmFolders.h"

namespace libhelmkit {

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool CopyText(const std::string& strText, char* pszOut, size_t nSize)
{
    if (!pszOut || nSize == 0)
        return false;
    pszOut[0] = '\0';
    if (strText.size() >= nSize)
        return false;
    std::memcpy(pszOut, strText.c_str(), strText.size() + 1);
    return true;
}

// The path without one trailing separator.
std::string WithoutTrailingSeparator(const std::string& strPath)
{
    if (!strPath.empty() && IsSeparator(strPath.back()))
        return strPath.substr(0, strPath.size() - 1);
    return strPath;
}

// The last part of the path, a trailing separator ignored.
std::string LastPart(const std::string& strPath)
{
    std::string strTrimmed = WithoutTrailingSeparator(strPath);
    size_t nSep = strTrimmed.find_last_of("/\\");
    return nSep == std::string::npos ? strTrimmed : strTrimmed.substr(nSep + 1);
}

// Where the disc folder's own "VIDEO_TS" or "BDMV" part starts, or npos. The
// name must be a whole part: "XBDMV" is an ordinary folder.
size_t FindLayoutPart(const std::string& strTrimmed, const char* pszPart)
{
    const size_t nPart = std::strlen(pszPart);
    if (strTrimmed.size() < nPart)
        return std::string::npos;
    const size_t nStart = strTrimmed.size() - nPart;
    if (_stricmp(strTrimmed.c_str() + nStart, pszPart) != 0)
        return std::string::npos;
    if (nStart > 0 && !IsSeparator(strTrimmed[nStart - 1]))
        return std::string::npos;
    return nStart;
}

}  // namespace

void GetFolderNameBefore(const char* pszPath, char* pszName, size_t nNameSize)
{
    std::string strName = LastPart(pszPath ? pszPath : "");
    // A drive is no folder name.
    if (strName.size() == 2 && strName[1] == ':')
        strName.clear();
    CopyText(strName, pszName, nNameSize);
}

int FindDiscFolder(char* pszPath, size_t nPathSize, bool bCut, char* pszName, size_t nNameSize)
{
    if (pszName && nNameSize > 0)
        pszName[0] = '\0';
    if (!pszPath || nPathSize == 0)
        return DiscLayoutNone;
    const std::string strPath = pszPath;
    const bool bTrailing = !strPath.empty() && IsSeparator(strPath.back());
    const std::string strTrimmed = WithoutTrailingSeparator(strPath);

    static const struct {
        const char* pszPart;
        int nLayout;
    } kLayouts[] = {{"BDMV", DiscLayoutBluRay}, {"VIDEO_TS", DiscLayoutDvd}};

    for (const auto& layout : kLayouts)
    {
        size_t nStart = FindLayoutPart(strTrimmed, layout.pszPart);
        if (nStart == std::string::npos)
            continue;
        // The folder that holds the layout folder, without its separator.
        const std::string strDisc = strTrimmed.substr(0, nStart > 0 ? nStart - 1 : 0);
        GetFolderNameBefore(strDisc.c_str(), pszName, nNameSize);
        if (bCut)
            CopyText(bTrailing ? strTrimmed.substr(0, nStart) : strDisc, pszPath, nPathSize);
        return layout.nLayout;
    }

    GetFolderNameBefore(strPath.c_str(), pszName, nNameSize);
    for (const auto& layout : kLayouts)
    {
        const std::string strSub =
            bTrailing ? strPath + layout.pszPart + "/" : strPath + "/" + layout.pszPart;
        if (!FolderExists(strSub.c_str()))
            continue;
        if (!bCut && strSub.size() < nPathSize)
            CopyText(strSub, pszPath, nPathSize);
        return layout.nLayout;
    }
    return DiscLayoutNone;
}

}  // namespace libhelmkit
