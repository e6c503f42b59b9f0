#pragma once
// Where the files of an extraction land.  A folder below the output folder
// can be swapped for a link (a junction, or under Wine a Unix link) while
// the engine writes: a file created or a folder made through it would land
// outside.  Each file the engine creates is checked by its own handle
// before a byte of it is written, and each folder it makes before anything
// is made in it: it must be at the name the engine gave it, below the
// output folder, with no link on the way.

#include <windows.h>

#include <string>

class OutputFolderCheck {
public:
    // Forgets the last run's folder; the folder's final path is read when
    // the first item is checked, once the engine has made the folder.
    void Reset(const std::wstring& strFolder);

    // True when the file or folder, open by hFile, is at strPath (the
    // engine's full path of it) and that path lies below the folder.
    // Otherwise strLanded gets where it is (its final path, empty when
    // unknown), for the log.
    bool IsInFolder(const std::wstring& strPath, HANDLE hFile, std::wstring& strLanded);

private:
    std::wstring m_strFolder;      // as the engine names it (ComparablePath)
    std::wstring m_strFolderFinal; // "\\?\C:\...", its links followed
};
