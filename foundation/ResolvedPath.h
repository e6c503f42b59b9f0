#pragma once

// Where a path leads, as one name.  A folder is reached by many paths (a
// link or junction in a parent, a short 8.3 name, another drive letter for
// the same disk); a step that walks a path name by name, refusing links,
// must walk the one name the folder has of its own: the final path of its
// nearest part that exists, with the parts still to be made appended.

#include <windows.h>

#include <string>

struct ResolvedPath {
    // The long form of what the path leads to ("C:\..." or
    // "\\server\share\..."); the path as given when nothing of it exists,
    // not even its drive.  Empty when it cannot be told (error).
    std::wstring path;
    // ERROR_SUCCESS, or why: the error of opening a part that exists (access
    // denied, a link loop), or ERROR_BAD_PATHNAME when the path leads to no
    // folder of a drive or share.
    DWORD error = ERROR_SUCCESS;
};

// strFullPath: a full path ("C:\...", "\\server\share\..." or a device path
// of such a name) without a trailing separator.
ResolvedPath ResolvePath(const std::wstring& strFullPath);
