#pragma once

// Which folder a path leads to.  One folder has many names: another drive
// letter for the same disk (a subst or mapped drive), a link or junction in
// one of its parents, a device path ("\\?\C:\...", "\\.\C:\..."), a share of
// this machine ("\\localhost\C$\..."), a short 8.3 name, a trailing
// separator.  A guard that compares only the text is passed by any of them,
// so the guards compare what the text leads to as well.

#include <windows.h>

#include <string>

// The path's text made comparable: "/" turned into "\", a device prefix
// taken off ("\\?\C:\x" and "\\.\C:\x" are "C:\x", "\\?\UNC\s\x" is
// "\\s\x"), a share of this machine's own drive ("\\<this machine>\C$\x")
// turned into that drive's path, "." and ".." resolved, no trailing
// separator, lower case.  Empty when the text is not a full path (one that
// names its drive or share).
std::wstring FolderText(const std::wstring& path);

// A server name that reaches this machine itself: a loopback address
// ("127.a.b.c", four numbers), "localhost", or one of this machine's own
// names.  A name that only begins like an address ("127.evil.example") is
// another machine's.
bool IsThisMachine(const std::wstring& server);

// The volume and the file index of an existing file or folder: two names
// with the same identity name the same object, however they reach it (a
// share of this machine whatever its name, a hard-linked file).
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;

    bool operator<(const FileIdentity& other) const;
    bool operator==(const FileIdentity& other) const;
};

// False when the path leads to nothing that can be opened.
bool GetFileIdentity(const std::wstring& path, FileIdentity& identity);
// The identity of what an open handle stands for, whatever it was opened
// with (a handle open only for writing is opened again, by itself, to read
// it); false when it cannot be read.
bool GetHandleIdentity(HANDLE handle, FileIdentity& identity);

// A path's names and identity, worked out once, for the comparisons below.
struct FolderNames {
    // FolderText of the path; empty when it is no full path.
    std::wstring text;
    // Where the path leads, in the form of text: its nearest part that
    // exists, opened through every link on the way, with the parts still to
    // be made appended.  The text itself when nothing of the path exists.
    std::wstring final;
    // The path itself exists and this is what it is.
    bool exists = false;
    FileIdentity identity;
    // A part of the path that exists could not be opened for a reason other
    // than its absence (access denied, a link loop, a link kind the system
    // refuses): nothing tells where the path leads.  ERROR_SUCCESS otherwise.
    DWORD error = ERROR_SUCCESS;
};

FolderNames NameFolder(const std::wstring& path);

// True for a comparable path (FolderNames' text or final) that is a drive
// root ("c:") or a share root ("\\server\share"), or no full path.
bool IsRootFolderText(const std::wstring& comparable);

// True when the comparable path 'folder' is 'other' or one of its parents.
bool FolderTextEqualsOrContains(const std::wstring& folder, const std::wstring& other);
