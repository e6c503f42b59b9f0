#pragma once

// Links for tests under Wine, made from the Unix side. Wine 8 makes none
// through CreateSymbolicLinkW (a stub). It shows a Unix symbolic link to a
// folder as a folder with FILE_ATTRIBUTE_REPARSE_POINT but reparse tag 0
// (in a listing and by handle alike) and follows it even when opened with
// FILE_FLAG_OPEN_REPARSE_POINT; a link to a file shows as that file, a link
// to nothing not at all. The Win32 calls do not remove such a folder link:
// DeleteFileW fails with ERROR_ACCESS_DENIED, and RemoveDirectoryW fails with
// ERROR_DIR_NOT_EMPTY while the target holds anything and, on an empty
// target, removes the target and leaves the link (which then shows as
// nothing). On Windows these stand for a junction or a symbolic link that a
// user planted.

#include <windows.h>

#include <string>

namespace unixlinks {

inline std::string UnixPathOf(const std::wstring& strWindowsPath)
{
    using UnixNameFn = char*(CDECL*)(LPCWSTR);
    auto pfnUnixName = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!pfnUnixName)
        return std::string();
    char* szUnix = pfnUnixName(strWindowsPath.c_str());
    if (!szUnix)
        return std::string();
    std::string strUnix = szUnix;
    HeapFree(GetProcessHeap(), 0, szUnix);
    return strUnix;
}

// 'text' for /bin/sh, whatever the text holds.
inline std::string ShellQuote(const std::string& strText)
{
    std::string strQuoted = "'";
    for (char c : strText)
        strQuoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return strQuoted + "'";
}

// Runs the command with /bin/sh and waits for it to succeed (Wine does not
// wait for a Unix program: the command leaves a marker file when done).
inline bool RunUnixShell(const std::string& strCommand)
{
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    static LONG s_nSerial = 0;
    const std::wstring strMarker = std::wstring(szTemp) + L"unixlinks-" + std::to_wstring(GetCurrentProcessId()) +
                                   L"-" + std::to_wstring(InterlockedIncrement(&s_nSerial)) + L".done";
    DeleteFileW(strMarker.c_str());
    const std::string strUnixMarker = UnixPathOf(strMarker);
    if (strUnixMarker.empty())
        return false;
    std::string strLine = "/bin/sh -c \"" + strCommand + " && touch " + ShellQuote(strUnixMarker) + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // Wine starts a Unix program with no process or thread handle and
    // leaves whatever its stack held in their place (often a handle of this
    // process that is still in use): they are not closed.
    if (!CreateProcessA(nullptr, &strLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    // As long as a busy machine takes to run it; the bound only ends a
    // command that never finishes.
    const ULONGLONG giveUpAt = GetTickCount64() + 120 * 1000;
    while (GetTickCount64() < giveUpAt) {
        if (GetFileAttributesW(strMarker.c_str()) != INVALID_FILE_ATTRIBUTES) {
            DeleteFileW(strMarker.c_str());
            return true;
        }
        Sleep(20);
    }
    return false;
}

// A symbolic link at strLink to strTarget (which need not exist).
inline bool MakeUnixLink(const std::wstring& strLink, const std::wstring& strTarget)
{
    const std::string strUnixLink = UnixPathOf(strLink);
    const std::string strUnixTarget = UnixPathOf(strTarget);
    return !strUnixLink.empty() && !strUnixTarget.empty() &&
           RunUnixShell("ln -s " + ShellQuote(strUnixTarget) + " " + ShellQuote(strUnixLink));
}

// Removes the link itself, from the Unix side (under Wine the Win32 calls
// leave a folder link in place; see above).
inline bool RemoveUnixLink(const std::wstring& strLink)
{
    const std::string strUnixLink = UnixPathOf(strLink);
    return !strUnixLink.empty() && RunUnixShell("rm -f " + ShellQuote(strUnixLink));
}

// Removes its link when it goes out of scope.
class ScopedUnixLink {
public:
    ScopedUnixLink(const std::wstring& strLink, const std::wstring& strTarget)
        : m_strLink(strLink), m_bMade(MakeUnixLink(strLink, strTarget))
    {
    }
    ~ScopedUnixLink()
    {
        if (m_bMade)
            RemoveUnixLink(m_strLink);
    }
    ScopedUnixLink(const ScopedUnixLink&) = delete;
    ScopedUnixLink& operator=(const ScopedUnixLink&) = delete;
    bool Made() const { return m_bMade; }

private:
    std::wstring m_strLink;
    bool m_bMade;
};

}  // namespace unixlinks
