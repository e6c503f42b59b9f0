#pragma once
// Windows' own DLLs come from the system folder only. The setup runs
// elevated from wherever it was downloaded: its own folder, the current
// folder and the PATH may hold a DLL that anyone planted there. DLLs loaded
// by name go through libhelmkit::LoadSystemLibrary; DLLs imported at first
// use (cmake/DelayLoad.cmake) are loaded by this file's hook the same way.

// Makes the system folder the only folder that LoadLibrary and the loader's
// lookups of a DLL's own imports search, for the rest of the process
// (SetDefaultDllDirectories). The process entry calls it before anything
// else runs. On a system without that call, at least the current folder
// leaves the search (SetDllDirectoryW); false when neither worked.
bool RestrictDllSearchToSystemFolder();
