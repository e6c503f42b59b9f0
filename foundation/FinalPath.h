#pragma once

// The final path of an open file or folder: what its name leads to once
// every link on the way is followed.

#include <windows.h>

#include <string>

// "\\?\C:\..." (or "\\?\UNC\server\share\...") for the handle; empty when
// the system cannot tell.
std::wstring GetFinalPathOfHandle(HANDLE hFile);

// The same as a plain path: "C:\..." or "\\server\share\...", without a
// trailing separator except a drive root's ("C:\"). Empty when the system
// cannot tell, or when the handle lies on no drive or share (a volume named
// only by its GUID).
std::wstring GetFinalPlainPathOfHandle(HANDLE hFile);
