#pragma once
// Crash dump of the running process.

#include <windows.h>

// Writes a dump (with data segments) of this process for the given exception
// into szFile; true once the file could be created.
bool WriteMiniDump(EXCEPTION_POINTERS* pExceptionPointers, const wchar_t* szFile);
