#pragma once

// The account whose desktop the program runs on.  An elevated program may
// run as another account than that (an administrator's, typed in at the
// elevation prompt): its own folders and environment are then that
// account's, while the user at the desktop keeps their files in their own.

#include <windows.h>

#include <string>
#include <vector>

// The token of the shell's process, which runs as the desktop user, opened
// for reading that user's folders and environment (TOKEN_QUERY,
// TOKEN_IMPERSONATE, TOKEN_DUPLICATE); null when there is no shell window
// or its token cannot be opened.  The caller closes it.
HANDLE OpenDesktopUserToken();

// The user's temporary folders as the user's own environment names them
// (%TEMP% and %TMP%, expanded), whatever this process's environment says;
// empty when the token is null or the environment cannot be made.
std::vector<std::wstring> GetUserTemporaryFolders(HANDLE token);
