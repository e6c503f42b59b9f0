#pragma once

// The relaunch of a setup started without a mode switch: this is how Windows
// starts the installed uninstaller.  The program copies itself into the
// temporary folder and starts the copy elevated as the uninstall dialog, so
// that the uninstall can delete the installed folder, the started file
// included.

#include <string>
#include <vector>

// One argument written so that the system's command-line splitting gives it
// back unchanged: quoted when it holds a blank, a tab or a double quote (or
// is empty), with backslashes and quotes escaped as the splitting expects.
std::wstring QuoteArgument(const std::wstring& strArg);

// "/uninstall /file" followed by the quoted own path, then every argument
// except "/uninstall", each after one blank.
std::wstring BuildRelaunchParameters(const std::wstring& strOwnPath,
                                     const std::vector<std::wstring>& vecArgs);

// Copies strSource to strTarget (creating the target's folders) and checks
// that the copy has every byte of the source.  Logs and returns false on any
// failure.
bool WriteUninstallerCopy(const std::wstring& strSource, const std::wstring& strTarget);

// %TEMP%\<product>\<new GUID>\uninstall.exe, with the GUID folder created.
std::wstring MakeRelaunchTargetPath();

// The whole relaunch: copy, then start the copy with "runas", hidden.
// Returns true when the copy was started; every failure is logged.
bool RelaunchAsUninstaller();
