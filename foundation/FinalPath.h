#pragma once

// The final path of an open file or folder: what its name leads to once
// every link on the way is followed.

#include <windows.h>

#include <string>

// "\\?\C:\..." (or "\\?\UNC\server\share\...") for the handle; empty when
// the system cannot tell.
std::wstring GetFinalPathOfHandle(HANDLE hFile);
