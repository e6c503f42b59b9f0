#pragma once

// The user's AppData and Documents folders as strings (empty when unknown).

#include <windows.h>

#include <string>

#include "foundation/ShellFolders.h"

inline std::wstring GetAppDataFolderPath()
{
    wchar_t path[MAX_PATH] = {};
    return GetAppDataFolder(path) ? std::wstring(path) : std::wstring();
}

inline std::wstring GetDocumentsFolderPath()
{
    wchar_t path[MAX_PATH] = {};
    return GetDocumentsFolder(path) ? std::wstring(path) : std::wstring();
}
