#pragma once

// The links of one product: what the after-install step asks the shortcut
// code to create.

#include <windows.h>

#include <string>

struct ShortcutInfo
{
    std::wstring folder;    // install folder: the links' target and working folder
    std::wstring exeName;   // the main executable's file name
    std::wstring linkName;  // link name and name of the Start-menu sub-folder
    std::wstring onlineUrl; // the product's online page
    BYTE desktop = 1;       // create the desktop link
    BYTE startMenu = 1;     // uninstall and online links in the user's Start menu
    BYTE commonMenu = 1;    // the same in the all-users Start menu
};
