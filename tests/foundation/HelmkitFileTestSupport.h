#pragma once
// Helpers of the in-house library's file tests, which take ANSI and UTF-8
// paths written with '/'.

#include <windows.h>

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "foundation/libhelmkit/HelmConvert.h"
#include "foundation/libhelmkit/HelmPathText.h"

namespace helmkit_test {

// The scratch folder as an ANSI path with '/' and a trailing '/'.
inline std::string SlashFolder(const ScratchFolder& scratch)
{
    std::string strPath = libhelmkit::WideToAcp(scratch.Path());
    libhelmkit::ToForwardSlashes(&strPath[0]);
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

// The Unix form of a path under Wine; empty elsewhere.
inline std::string UnixPathOf(const std::string& strPath)
{
    using UnixNameFn = char*(CDECL*)(LPCWSTR);
    auto pfnUnixName = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* pszUnix = pfnUnixName ? pfnUnixName(Wide(strPath).c_str()) : nullptr;
    if (!pszUnix)
        return std::string();
    std::string strUnix = pszUnix;
    HeapFree(GetProcessHeap(), 0, pszUnix);
    return strUnix;
}

// Runs a Unix program under Wine, where Unix programs can be started like
// Windows ones; they run detached, so the caller awaits their effect. Paths
// are handed over in their Unix form.
inline bool StartUnixCommand(const char* pszProgram, const std::vector<std::string>& vecPaths)
{
    std::string strCommand = pszProgram;
    for (const std::string& strPath : vecPaths)
    {
        const std::string strUnix = UnixPathOf(strPath);
        if (strUnix.empty())
            return false;
        strCommand += " \"" + strUnix + "\"";
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

// Waits up to five seconds for the path to be a link (or, with bGone, to be
// gone).
inline bool AwaitLink(const std::string& strPath, bool bGone)
{
    for (int i = 0; i < 100 && IsLink(strPath) == bGone; ++i)
        Sleep(50);
    return IsLink(strPath) != bGone;
}

// Under Wine a Unix symbolic link is a reparse point. The Win32 calls do not
// remove it again (DeleteFileW is refused; RemoveDirectoryW fails while the
// target holds anything, and on an empty target removes the target and
// leaves the link), so the test removes it with RemoveUnixLink.
inline bool MakeUnixFolderLink(const std::string& strLink, const std::string& strTarget)
{
    return StartUnixCommand("/bin/ln -s", {strTarget, strLink}) && AwaitLink(strLink, false);
}

inline void RemoveUnixLink(const std::string& strLink)
{
    if (IsLink(strLink) && StartUnixCommand("/bin/rm", {strLink}))
        AwaitLink(strLink, true);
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
