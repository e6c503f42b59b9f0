#pragma once
// The dialogs' UI font.

#include <windows.h>

#include <string>

// "ArialMT".
std::wstring GetDefaultFontFace();
// A new font of nSize pixels at 96 dpi, scaled to the window's dpi; the
// caller owns it. Face names longer than 31 characters are cut.
HFONT CreateUiFont(int nSize, bool bBold, HWND hWnd, const wchar_t* szFaceName);
