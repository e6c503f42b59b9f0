#pragma once
// Raw text of a resource of the program's own module.

#include <windows.h>

#include <string>

// Copies the resource's bytes, up to the first NUL, into strText; false when
// the resource is missing or empty.
bool LoadResourceText(UINT nId, const wchar_t* szType, std::string& strText);
