#pragma once
// Starting programs as the desktop user or elevated, and the administrator
// check.

#include <windows.h>
#include <shellapi.h>

#include <string>

// True when the process token is a member of the built-in Administrators group.
bool IsRunAsAdmin();

// A primary token of the desktop shell's user (the owner of the
// "Shell_TrayWnd" window), or null. The caller closes it.
HANDLE GetShellUserToken();

// Starts a program de-elevated: with the desktop shell's token when this
// process is an administrator on Vista or later (szProgram may then be null
// and szParameters the whole command line; nShowCmd is not used), otherwise
// through ShellExecuteW "open". True when the program was started.
bool RunAsShellUser(const wchar_t* szProgram, const wchar_t* szParameters, const wchar_t* szFolder, int nShowCmd);

// ShellExecuteW "runas"; " -Admin" is appended to the parameters when this
// process is not yet an administrator on Vista or later.
bool RunElevated(const wchar_t* szProgram, const wchar_t* szParameters, const wchar_t* szFolder, int nShowCmd);

// Starts the program elevated and waits for it; true only when it started
// and exited with code 0.
bool RunElevatedAndWait(const wchar_t* szProgram, const wchar_t* szParameters, int nShowCmd);

// ShellExecuteExW "runas" of the program, keeping its process handle in
// info.hProcess (the caller closes it); info also tells what started.
// fExtraMask adds SEE_MASK_* flags. True when ShellExecuteExW succeeded.
bool ShellExecuteRunAs(SHELLEXECUTEINFOW& info, const wchar_t* szProgram, const wchar_t* szParameters, int nShowCmd,
                       ULONG fExtraMask = 0);

// How a program run by RunElevatedHiddenWithTimeout ended.
struct TimedRun {
    enum class Outcome {
        NotStarted,  // code: the start's error (GetLastError)
        Exited,      // code: the program's exit code
        TimedOut,    // ended by us at the time-out; code: kTimedOutExitCode
    };
    Outcome outcome;
    DWORD code;

    bool ExitedCleanly() const { return outcome == Outcome::Exited && code == 0; }
};

// The exit code a program ended at its time-out is given: never 0, so that
// nothing that reads it later takes the run for a success.
constexpr DWORD kTimedOutExitCode = ERROR_TIMEOUT;

// Starts the program elevated and hidden and waits up to dwTimeoutMs for it,
// ending it when it takes longer.
TimedRun RunElevatedHiddenWithTimeout(const wchar_t* szProgram, const wchar_t* szParameters, DWORD dwTimeoutMs);

// The log line's words for a run ("exited with code 3", "could not start
// (error 2)", "ended at its time-out").
std::string DescribeTimedRun(const TimedRun& run);
