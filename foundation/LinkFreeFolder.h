#pragma once

// Folders and files below a trusted base folder, reached without passing
// through a link.
//
// An elevated setup writes into folders its user owns (Documents, %TEMP%).
// That user can turn any of them into a link (a junction needs no privilege)
// that sends the elevated create, append or delete somewhere else. Here each
// folder below the base is opened from its parent's handle, never by a path
// that could be resolved again, and asked not to follow a link; it is refused
// when it is a link (a reparse point tagged as a mount point or a symbolic
// link; a cloud client's placeholder folders are ordinary folders here) or
// when its final path is not the one asked for. Wine follows a Unix symbolic
// link even when asked not to and reports no reparse tag for it: there only
// the final path shows the link, and the check catches it all the same.
// Missing folders and files are created only by an exclusive create, which
// never goes through a link either.

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/FolderIdentity.h"

// A mount point (junction) or a symbolic link.
bool IsLinkReparseTag(DWORD dwTag);

// Whether an open file or folder is what its names below a folder say: it
// is no link itself (opened as itself), and its final path is the
// folder's (strFolderFinal, "\\?\C:\...") joined with strName (one name,
// or several separated by backslashes), so no link lies on the way.
bool IsChildOf(HANDLE hChild, const std::wstring& strFolderFinal, const std::wstring& strName);

// Marks an open file or folder (opened with DELETE access) for deletion: it
// goes when its last handle is closed.  A read-only file is made writable
// first, through the same handle.
bool DeleteWhenClosed(HANDLE hFile);

enum class LinkFreeCreate {
    OpenExisting,  // the file must exist
    OpenOrCreate,  // open it, or create it when there is none
    CreateNew,     // create it; fails when anything has the name
};

class LinkFreeFolder {
public:
    LinkFreeFolder() = default;
    ~LinkFreeFolder() { Close(); }
    LinkFreeFolder(const LinkFreeFolder&) = delete;
    LinkFreeFolder& operator=(const LinkFreeFolder&) = delete;

    // Opens strBase, trusted as it is (a link in its own path is followed),
    // then each folder named in strBelow (names separated by backslashes;
    // empty for the base itself) from its parent, creating a missing one
    // when bCreate. With bPin every folder of the chain, the base included,
    // stays open without delete sharing until Close, so that none of them
    // can be renamed, deleted or replaced by a link meanwhile: a path through
    // them keeps naming what was checked, for a program that opens it by
    // path. False, with nothing created below the refused folder, when a
    // folder is a link, is not a folder or cannot be opened; WasLink() then
    // tells the first case and GetLastError() the error. With pBaseIdentity
    // the base must be that folder, as the handle opened shows: another
    // folder at its path by now (it was renamed away, a link was put there)
    // gives ERROR_FILE_INVALID.
    bool Open(const std::wstring& strBase, const std::wstring& strBelow, bool bCreate, bool bPin,
              const FileIdentity* pBaseIdentity = nullptr);
    // Creates a new folder in the open one (failing when the name is taken)
    // with the given security descriptor (null: inherited) and continues in
    // it, pinned when the chain is.
    bool CreateNewFolder(const std::wstring& strName, PSECURITY_DESCRIPTOR pSecurity);
    void Close();

    bool IsOpen() const { return m_hFolder != INVALID_HANDLE_VALUE; }
    bool WasLink() const { return m_bWasLink; }
    // The open folder's path as it was asked for (base and names joined).
    const std::wstring& Path() const { return m_strPath; }
    std::wstring PathOf(const std::wstring& strName) const { return m_strPath + L"\\" + strName; }
    // The open folder's final path ("\\?\C:\..."): the base's links
    // followed, and no link below it.
    const std::wstring& FinalPath() const { return m_strFinalPath; }

    // Opens or creates a file of the open folder by its name. Refused (with
    // INVALID_HANDLE_VALUE) when the name is a link, when the file has a
    // second name (a hard link: writing or reading it would reach a file
    // elsewhere) or when its final path is not in this folder. dwAccess gets
    // SYNCHRONIZE and FILE_READ_ATTRIBUTES added; the handle works with
    // ReadFile and WriteFile like one of CreateFileW.
    HANDLE OpenFile(const std::wstring& strName, DWORD dwAccess, DWORD dwShare, LinkFreeCreate eCreate);
    // Deletes a file of the open folder that is not a link; false when there
    // is none, it is a link or it cannot be deleted. With pIdentity only
    // that very file is deleted: another one at its name stays
    // (ERROR_FILE_INVALID).
    bool DeleteFile(const std::wstring& strName, const FileIdentity* pIdentity = nullptr);
    // Deletes the file at a name of the open folder with one open and no
    // look at its tag, for many files the caller put there itself: what is
    // at the name goes only when its final path is that name in this
    // folder, so a link the system opens as itself goes as itself, and one
    // it follows stays.  False when nothing went (then DeleteFile tells why).
    bool DeleteOwnFile(const std::wstring& strName);
    // Removes an empty folder of the open folder that is not a link: the
    // very folder that was checked is removed, by its handle, so a link put
    // at its name meanwhile is never followed. False when there is none, it
    // is a link, it holds anything or it cannot be removed; with pIdentity
    // also when it is another folder than that one.
    bool RemoveEmptyFolder(const std::wstring& strName, const FileIdentity* pIdentity = nullptr);
    // Opens an entry of the open folder, a file or a folder, to move it by
    // its handle (MoveInto): with DELETE access, sharing all, a link opened
    // as itself. strHeldName gets its name as the folder holds it, whatever
    // case strName gives it. Refused (INVALID_HANDLE_VALUE) when the name
    // leads anywhere but to an entry of this folder (Wine follows a Unix
    // link even when asked not to): what it leads to is not moved.
    HANDLE OpenToMove(const std::wstring& strName, std::wstring& strHeldName);
    // Moves an open file into the open folder under a new name, by the
    // file's own handle (opened with DELETE access), so that whatever its
    // old name leads to by now is not touched; the folder must be on the
    // file's volume.  False when the name is taken (ERROR_ALREADY_EXISTS)
    // or the file cannot be moved.
    bool MoveInto(HANDLE hFile, const std::wstring& strName);
    // The identity of the open folder.
    bool GetIdentity(FileIdentity& identity) const;

    // The names in the open folder ("." and ".." left out), read through a
    // second handle of the very folder. False when it cannot be listed.
    bool ListNames(std::vector<std::wstring>& vecNames);
    // Deletes an entry of the open folder with everything below it. Each
    // part is reached through a handle opened from its parent's and held
    // while it is emptied, so a rename or a link put in its place meanwhile
    // leads nowhere else: a read-only file is made writable first, a folder
    // is emptied and then removed, and a link, wherever it is found, is
    // removed as itself and never entered (Wine cannot remove its Unix
    // links: they stay). What cannot be deleted is skipped and the walk
    // goes on; the names of what stays, relative to the open folder, are
    // appended to vecLeft. True when the entry is gone (or was not there).
    bool DeleteTree(const std::wstring& strName, std::vector<std::wstring>& vecLeft);
    // DeleteTree of each of the names, a few at a time: a delete spends most
    // of its time waiting on the system, and the entries' deletes do not
    // wait on one another.  vecLeft gets what stays in the order of the
    // names.  True when every entry is gone.
    bool DeleteTrees(const std::vector<std::wstring>& vecNames, std::vector<std::wstring>& vecLeft);

    DWORD GetLastError() const { return m_dwError; }

private:
    bool Fail(DWORD dwError, bool bLink = false);
    // Whether an opened child is what its name in the open folder says.
    bool IsChildAsNamed(HANDLE hChild, const std::wstring& strName);
    void Descend(HANDLE hChild, const std::wstring& strName);
    // Opens a child (a file or a folder, by nKind) for deletion without
    // following a link and deletes it when it is what its name says.
    bool DeleteChild(const std::wstring& strName, ULONG nKind, const FileIdentity* pIdentity);
    // Takes the status (an NTSTATUS) of opening a child folder: moves into
    // it when it opened and is no link, otherwise closes it and fails.
    bool EnterChild(LONG nStatus, HANDLE hChild, const std::wstring& strName);

    HANDLE m_hFolder = INVALID_HANDLE_VALUE;
    std::vector<HANDLE> m_vecPinned;  // the chain above m_hFolder, when pinned
    bool m_bPin = false;
    std::wstring m_strPath;
    std::wstring m_strFinalPath;
    bool m_bWasLink = false;
    DWORD m_dwError = ERROR_SUCCESS;
};

// Splits a file path into its trusted base folder, the folders below it and
// the file's name: the base is the user's Documents folder when the path
// lies below it (Documents itself may be redirected by its user's choice),
// else the path's root (a drive or a share), so that every folder of the
// path is checked. False for a path without a root or a file name.
bool SplitBelowTrustedBase(const std::wstring& strPath, std::wstring& strBase, std::wstring& strBelow,
                           std::wstring& strName);

// Splits a folder path into its root ("C:\", "\\server\share\", or the
// folder a volume is mounted in, "C:\Mount\") and the names below it,
// separated by backslashes. False for a path without a root.
bool SplitAtRoot(const std::wstring& strFolder, std::wstring& strRoot, std::wstring& strBelow);
