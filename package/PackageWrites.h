#pragma once
// What the package step writes, told while it writes it: a failed install
// takes back exactly these, never what someone else put beside them, even
// under a name the package uses.

#include <windows.h>

#include <string>

class IPackageWrites {
public:
    virtual ~IPackageWrites() = default;
    // A file the step has just created; hFile is the step's own handle of
    // it, open for writing while the call lasts.
    virtual void OnFileCreated(const std::wstring& strPath, HANDLE hFile) = 0;
    // The same file once the step has written it whole: its length and
    // times are final, and hFile (the step's handle, closed right after the
    // call) tells which file it is.  The handle must not be kept.
    virtual void OnFileWritten(const std::wstring& strPath, HANDLE hFile) = 0;
    // A folder the step has just made.
    virtual void OnFolderMade(const std::wstring& strPath) = 0;
};
