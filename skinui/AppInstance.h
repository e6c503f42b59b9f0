#pragma once
#include <windows.h>

// Module handle of setup.exe.  The entry stores it before any window exists;
// bitmap loading and the message boxes find their resources through it.
extern HINSTANCE g_hInstance;
