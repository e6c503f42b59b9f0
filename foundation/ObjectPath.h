#pragma once

// The name the system keeps for an open file or folder, as a DOS path.
// GetFinalPathNameByHandleW of the Windows layer here gives up on a path
// longer than MAX_PATH (ERROR_MORE_DATA whatever the buffer holds), while
// the object's own name still tells where it is.

#include <windows.h>

#include <string>

// "\\?\C:\..." (or "\\?\UNC\server\share\...") for the handle; empty when
// its name is none of a drive letter or a share (on Windows, whose object
// names start with a device, GetFinalPathNameByHandleW answers anyway).
std::wstring GetDosPathOfObjectName(HANDLE hFile);
