#pragma once
// Starting programs: through the shell, waiting with a time-out, or as a
// hidden process whose output goes to a file. ANSI texts unless the name
// ends in Utf8.

#include <windows.h>

#include <cstddef>
#include <string>

namespace libhelmkit {

// The exit code of a program ended because it ran past its time-out, so
// that nobody who reads it later takes it for a success.
constexpr DWORD kTimedOutExitCode = ERROR_TIMEOUT;
// Room for the command line of RunWithOutputFile, terminator included.
constexpr size_t kOutputCommandLineSize = 1040;

// ShellExecute "open"; true when the shell started it.
bool OpenWithShell(const char* pszFile, const char* pszParameters, int nShowCmd);
// As OpenWithShell; false when the file is not valid UTF-8.
bool OpenWithShellUtf8(const std::string& strFile, const std::string& strParameters, int nShowCmd);

// Opens the file through the shell in its own folder and waits up to
// dwTimeoutMs for it. True when it started and ended in time, with its exit
// code in *pExitCode (may be null). A program that runs past the time-out is
// ended with kTimedOutExitCode, and the result is false.
bool RunAndWait(const char* pszFile, const char* pszParameters, int nShowCmd, DWORD dwTimeoutMs,
                DWORD* pExitCode);
// As RunAndWait; false when the file or the parameters are not valid UTF-8.
bool RunAndWaitUtf8(const std::string& strFile, const std::string& strParameters, int nShowCmd, DWORD dwTimeoutMs,
                    DWORD* pExitCode);

// Runs "<command> <arguments>" hidden, with its standard output in the file
// (created anew), and waits up to dwTimeoutMs. True when it ended in time,
// with its exit code in *pExitCode. False when the file cannot be created,
// the command line would not fit kOutputCommandLineSize, the program cannot
// start, or it ran past the time-out (it is then ended with
// kTimedOutExitCode).
bool RunWithOutputFile(const char* pszCommand, const char* pszArguments, const char* pszOutputPath,
                       DWORD dwTimeoutMs, DWORD* pExitCode);

}  // namespace libhelmkit
