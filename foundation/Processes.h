#pragma once
// Finding and stopping processes by their exe name.

#include <windows.h>

#include <string>

// A snapshot entry matches when its exe name equals strExeName ignoring case
// and, when szPathPart is given, its image path (szImagePath) contains that
// part ignoring case. An image path that could not be read (null) counts as
// a match: stopping a process too many is better than leaving the product
// running.
bool ProcessEntryMatches(const wchar_t* szEntryExe, const wchar_t* szImagePath, const std::wstring& strExeName,
                         const wchar_t* szPathPart);

// True when a matching process runs.
bool IsProcessRunning(const std::wstring& strExeName, const wchar_t* szPathPart);
// Terminates the first matching process in snapshot order (exit code 0).
// 1 when it was terminated or none matched; 0 when the termination failed
// (logged) or the process list could not be read. Callers repeat the call
// when several instances may run.
int KillProcess(const std::wstring& strExeName, const wchar_t* szPathPart);
// The id of the first process with that exe name.
bool FindProcessIdByName(const std::wstring& strExeName, DWORD& dwProcessId);
// Terminates the first process with that exe name; false when none runs.
bool TerminateProcessByName(const std::wstring& strExeName);
