#pragma once
// The path and folder of the executable (or of a module), written with '/'.

#include <windows.h>

#include <cstddef>
#include <string>

namespace libhelmkit {

// GetModuleFileNameA of the executable; empty and false on failure.
bool GetExePath(char* pszOut, size_t nSize);
// The module's file (null: the executable). The ANSI name is taken when that
// file exists, else the wide name in the CRT locale's encoding; empty and
// false when neither names an existing file or fits the buffer.
bool GetModuleFilePath(HMODULE hModule, char* pszOut, size_t nSize);
// The executable's folder with its trailing '/'.
bool GetModuleFolder(char* pszOut, size_t nSize);
// That folder as UTF-8.
bool GetModuleFolderUtf8(std::string& strOut);
// The executable's path as UTF-8; empty and false when it does not fit.
bool GetModulePathUtf8(char* pszOut, size_t nSize);
// The executable's folder as UTF-8, with its trailing '/'.
bool GetModuleFolderUtf8Buffer(char* pszOut, size_t nSize);

}  // namespace libhelmkit
