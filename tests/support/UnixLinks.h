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

// Runs the command with /bin/sh and waits for it to end; true when it
// succeeded. The command runs through Wine's own spawn of Unix programs,
// which waits for it. CreateProcess does not wait for a Unix program, and the
// handles it hands back for one are not the program's but leftover values:
// closing them closes whatever else of the test program holds those values.
inline bool RunUnixShell(const std::string& strCommand)
{
    using SpawnFn = LONG(WINAPI*)(char* const* argv, int wait);
    auto pfnSpawn = reinterpret_cast<SpawnFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
    if (!pfnSpawn)
        return false;
    std::string strShell = "/bin/sh", strOption = "-c", strLine = strCommand;
    char* argv[] = {&strShell[0], &strOption[0], &strLine[0], nullptr};
    return pfnSpawn(argv, TRUE) == 0;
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

// Removes its link when it goes out of scope. The link is made before the
// constructor returns, so Made() tells whether there is one to remove.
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

// "Z:\..." for a Windows path: Wine's drive for the Unix root names every
// folder a second time, as a subst or mapped drive does on Windows.
inline std::wstring UnixDriveName(const std::wstring& strWindowsPath)
{
    const std::string strUnix = UnixPathOf(strWindowsPath);
    std::wstring strName = L"Z:";
    for (char c : strUnix)
        strName += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return strName;
}

// A share "\\<server>\<share>" that leads to a folder, as long as it is in
// scope: Wine reaches a share through a link in its prefix's
// dosdevices\unc folder.  Made() tells whether there is one.
class ScopedUnixShare {
public:
    ScopedUnixShare(const std::string& strServer, const std::string& strShare, const std::wstring& strTarget)
        : m_strServer("\"$WINEPREFIX/dosdevices/unc/\"" + ShellQuote(strServer))
    {
        const std::string strUnixTarget = UnixPathOf(strTarget);
        m_bMade = !strUnixTarget.empty() &&
                  RunUnixShell("mkdir -p " + m_strServer + " && ln -sfn " + ShellQuote(strUnixTarget) + " " +
                               m_strServer + "/" + ShellQuote(strShare));
    }
    ~ScopedUnixShare() { RunUnixShell("rm -rf " + m_strServer); }
    ScopedUnixShare(const ScopedUnixShare&) = delete;
    ScopedUnixShare& operator=(const ScopedUnixShare&) = delete;
    bool Made() const { return m_bMade; }

private:
    std::string m_strServer;  // the server's folder, for /bin/sh
    bool m_bMade = false;
};

}  // namespace unixlinks
