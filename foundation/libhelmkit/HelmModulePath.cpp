#include "foundation/libhelmkit/HelmModulePath.h"

#include <cstring>

#include "foundation/libhelmkit/HelmConvert.h"
#include "foundation/libhelmkit/HelmFiles.h"
#include "foundation/libhelmkit/HelmPathParts.h"
#include "foundation/libhelmkit/HelmPathText.h"

namespace libhelmkit {

namespace {

// Copies the text with its terminator when it fits; else the output is left
// empty.
bool CopyOut(const std::string& strText, char* pszOut, size_t nSize)
{
    if (!pszOut || nSize == 0)
        return false;
    pszOut[0] = '\0';
    if (strText.empty() || strText.size() >= nSize)
        return false;
    std::memcpy(pszOut, strText.c_str(), strText.size() + 1);
    return true;
}

// GetModuleFileName cuts a long name to the buffer; such a name is no path.
std::string ModuleFileNameAnsi(HMODULE hModule)
{
    char szPath[MAX_PATH] = {};
    DWORD dwLength = GetModuleFileNameA(hModule, szPath, MAX_PATH);
    return dwLength == 0 || dwLength >= MAX_PATH ? std::string() : std::string(szPath, dwLength);
}

std::wstring ModuleFileNameWide(HMODULE hModule)
{
    wchar_t szPath[MAX_PATH] = {};
    DWORD dwLength = GetModuleFileNameW(hModule, szPath, MAX_PATH);
    return dwLength == 0 || dwLength >= MAX_PATH ? std::wstring() : std::wstring(szPath, dwLength);
}

bool CopyWithSlashes(std::string strPath, char* pszOut, size_t nSize)
{
    ToForwardSlashes(&strPath[0]);
    return CopyOut(strPath, pszOut, nSize);
}

}  // namespace

bool GetExePath(char* pszOut, size_t nSize)
{
    return CopyWithSlashes(ModuleFileNameAnsi(nullptr), pszOut, nSize);
}

bool GetModuleFilePath(HMODULE hModule, char* pszOut, size_t nSize)
{
    std::string strPath = ModuleFileNameAnsi(hModule);
    if (strPath.empty() || !PathExists(strPath.c_str()))
    {
        // A name outside the ANSI code page comes back with '?' in it.
        strPath = WideToLocale(ModuleFileNameWide(hModule));
        if (strPath.empty() || !PathExists(strPath.c_str()))
            return CopyOut(std::string(), pszOut, nSize);
    }
    return CopyWithSlashes(strPath, pszOut, nSize);
}

bool GetModuleFolder(char* pszOut, size_t nSize)
{
    char szPath[MAX_PATH];
    if (!GetModuleFilePath(nullptr, szPath, sizeof(szPath)))
        return CopyOut(std::string(), pszOut, nSize);
    char szFolder[MAX_PATH];
    GetFolderOfPath(szPath, szFolder, sizeof(szFolder));
    return CopyOut(szFolder, pszOut, nSize);
}

bool GetModuleFolderUtf8(std::string& strOut)
{
    char szFolder[MAX_PATH];
    if (!GetModuleFolder(szFolder, sizeof(szFolder)))
        return false;
    strOut = AcpToUtf8(szFolder);
    return true;
}

bool GetModulePathUtf8(char* pszOut, size_t nSize)
{
    std::wstring strWide = ModuleFileNameWide(nullptr);
    if (strWide.empty())
        return CopyOut(std::string(), pszOut, nSize);
    std::string strPath = Utf16ToUtf8(strWide);
    return CopyOut(Utf8PathToSlashes(strPath), pszOut, nSize);
}

bool GetModuleFolderUtf8Buffer(char* pszOut, size_t nSize)
{
    char szPath[4 * MAX_PATH];
    if (!GetModulePathUtf8(szPath, sizeof(szPath)))
        return CopyOut(std::string(), pszOut, nSize);
    std::string strFolder(szPath, GetFolderOfPath(szPath, nullptr, 0));
    return CopyOut(strFolder, pszOut, nSize);
}

}  // namespace libhelmkit
