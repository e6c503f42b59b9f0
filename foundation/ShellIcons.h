#pragma once
// Shell-side registry helpers: the icon refresh after shortcuts changed and a
// file-type association writer.

#include <string>

// Makes the shell redraw its icons: bumps HKCU "Shell Icon Size" by one,
// broadcasts the icon-metrics change, waits 200 ms and restores the size.
void RefreshShellIcons();

// Test seam: called right after each write of the icon size, while the
// value just written is the stored one. Null (the default) calls nothing.
using ShellIconSizeWrittenHook = void (*)();
void SetShellIconSizeWrittenHook(ShellIconSizeWrittenHook pfnHook);

// HKLM SOFTWARE\Classes: ".ext" -> "extfile", its DefaultIcon and its
// shell\open\command ("<command> %1"). 1 when every key was written, 0 as
// soon as one cannot be created (earlier writes stay).
int RegisterFileType(const std::string& strExtension, const std::string& strIcon, const std::string& strCommand);
