#pragma once

// The relaunch of a setup started without a mode switch: this is how Windows
// starts the installed uninstaller.  The program copies itself into the
// system's temporary folder and starts the copy elevated as the uninstall
// dialog, so that the uninstall can delete the installed folder, the started
// file included.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/LinkFreeFolder.h"
#include "foundation/libhelmkit/HelmScopedHandle.h"

// One argument written so that the system's command-line splitting gives it
// back unchanged: quoted when it holds a blank, a tab or a double quote (or
// is empty), with backslashes and quotes escaped as the splitting expects.
std::wstring QuoteArgument(const std::wstring& strArg);

// "/uninstall /file" followed by the quoted own path, then every argument
// except "/uninstall" and any "/file", each after one blank.
std::wstring BuildRelaunchParameters(const std::wstring& strOwnPath,
                                     const std::vector<std::wstring>& vecArgs);

// The uninstaller's copy, <folder>\<new GUID>\uninstall.exe, in the
// system's temporary folder (GetUninstallerCopiesFolder). The relauncher
// runs elevated, and its copy and the copy's folder are deleted at the next
// restart by the system, before anyone signs in: no folder of those paths
// may be one the desktop user can rename or replace, as any folder of that
// user's own temporary folder is. So the GUID folder is new, made by an
// exclusive create with the Administrators as its owner and an access list
// that lets only Administrators and SYSTEM change it, in a folder only they
// can change; and the copy, once written, is held open for reading with
// nobody allowed to write, rename or delete it, checked byte for byte
// through that handle, and stays held until its start: what is started is
// what was checked.
//
// The copy is this object's until it is handed over: only the process that
// made it knows which file and folder it made, so nothing ever judges a
// copy by its path. A copy that is let go without a start (its start failed
// or was refused, or its write failed half-way) is deleted at once with its
// GUID folder; a started one is marked for removal at the next restart.
// Either way both are reached through the folders this object holds, by
// their final paths, never through a link.
class UninstallerCopy {
public:
    UninstallerCopy() = default;
    ~UninstallerCopy() { Remove(); }
    UninstallerCopy(const UninstallerCopy&) = delete;
    UninstallerCopy& operator=(const UninstallerCopy&) = delete;

    // Writes and holds the copy of strSource in a new GUID folder of
    // strFolder. Logs and returns false on any failure, with nothing of the
    // copy left.
    bool Write(const std::wstring& strSource, const std::wstring& strFolder);
    const std::wstring& Path() const { return m_strPath; }
    // Deletes the copy and its GUID folder now. False, logged, when
    // something of them stays.
    bool Remove();
    // Hands the started copy over: a running program cannot delete its own
    // file, so the copy and its GUID folder are marked for removal at the
    // next restart and let go. False, logged, when they cannot be marked.
    bool RemoveAtRestart();

private:
    bool CopyBytes(HANDLE hSource, HANDLE hTarget, int64_t nSize);
    bool HoldsSameBytes(HANDLE hSource, int64_t nSize);
    void Release();

    LinkFreeFolder m_folder;
    // Whether m_folder is the GUID folder this object made.
    bool m_bMadeFolder = false;
    libhelmkit::ScopedHandle m_hHeld;
    std::wstring m_strPath;
};

// Test seam: called with the copy's path between its check and its start,
// where a test acts as another program of the same user would. Null (the
// default) calls nothing.
using RelaunchGapHook = void (*)(const std::wstring& strCopy);
void SetRelaunchGapHook(RelaunchGapHook pfnHook);

// The folder the relaunch makes its copies' GUID folders in: the Windows
// folder's Temp as the system names it. Empty when the system names none.
std::wstring GetUninstallerCopiesFolder();

// The copy of strSource in a new GUID folder of strFolder, started with
// "runas", hidden, with strParams; once the child has started, the copy is
// marked for removal at the next restart and released, and a copy that did
// not start is deleted at once. The started process goes to phProcess when that is not
// null (the caller closes it). Returns true when the copy was started; every
// failure is logged.
bool StartUninstallerCopy(const std::wstring& strSource, const std::wstring& strFolder,
                          const std::wstring& strParams, HANDLE* phProcess);

// The whole relaunch: own path, GetUninstallerCopiesFolder, the
// parameters, then StartUninstallerCopy.
bool RelaunchAsUninstaller();
