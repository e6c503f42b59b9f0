#pragma once
// Helpers of the in-house library's file tests, which take ANSI and UTF-8
// paths written with '/'.

#include <windows.h>

#include <string>

#include "ScratchFolder.h"
#include "foundation/libhelmkit/HelmConvert.h"

namespace helmkit_test {

// The scratch folder as an ANSI path with '/' and a trailing '/'.
inline std::string SlashFolder(const ScratchFolder& scratch)
{
    std::string strPath = libhelmkit::WideToAcp(scratch.Path());
    for (char& c : strPath)
    {
        if (c == '\\')
            c = '/';
    }
    return strPath + "/";
}

inline std::wstring Wide(const std::string& strAnsi)
{
    return libhelmkit::AcpToWide(strAnsi);
}

inline bool Exists(const std::string& strPath)
{
    return GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void WriteText(const std::string& strPath, const std::string& strText)
{
    WriteWholeFile(Wide(strPath), strText);
}

inline std::string ReadText(const std::string& strPath)
{
    return ReadWholeFile(Wide(strPath));
}

inline bool IsLink(const std::string& strPath)
{
    DWORD dwAttributes = GetFileAttributesA(strPath.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Under Wine a Unix symbolic link is a reparse point, and Unix programs can
// be started like Windows ones; they run detached, so the link is awaited.
inline bool MakeUnixFolderLink(const std::string& strLink, const std::string& strTarget)
{
    using UnixNameFn = char*(CDECL*)(LPCWSTR);
    auto pfnUnixName = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!pfnUnixName)
        return false;
    char* pszLink = pfnUnixName(Wide(strLink).c_str());
    char* pszTarget = pfnUnixName(Wide(strTarget).c_str());
    std::string strCommand;
    if (pszLink && pszTarget)
        strCommand = std::string("/bin/ln -s \"") + pszTarget + "\" \"" + pszLink + "\"";
    HeapFree(GetProcessHeap(), 0, pszLink);
    HeapFree(GetProcessHeap(), 0, pszTarget);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (strCommand.empty() ||
        !CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    for (int i = 0; i < 100 && !IsLink(strLink); ++i)
        Sleep(50);
    return IsLink(strLink);
}

// A directory link at strLink pointing to strTarget; false where the system
// cannot make one.
inline bool MakeFolderLink(const std::string& strLink, const std::string& strTarget)
{
    using CreateSymbolicLinkAFn = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
    auto pfn = reinterpret_cast<CreateSymbolicLinkAFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkA")));
    if (pfn && pfn(strLink.c_str(), strTarget.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && IsLink(strLink))
        return true;
    return MakeUnixFolderLink(strLink, strTarget);
}

}  // namespace helmkit_test
