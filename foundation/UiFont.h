#pragma once
// The dialogs' UI font.

#include <windows.h>

#include <string>

// "ArialMT".
std::wstring GetDefaultFontFace();
// A new font of nSize pixels at 96 dpi, scaled to the window's dpi; the
// caller owns it. Face names longer than 31 characters are cut.
HFONT CreateUiFont(int nSize, bool bBold, HWND hWnd, const wchar_t* szFaceName);
// A new font of nSize units at the window's dpi: pixels at 96 dpi when
// nUnitsPerInch is 96, points when it is 72. Only the height, the face and,
// when asked, the underline are set; the caller owns it. A window without a
// device context counts as 96 dpi.
HFONT CreateScaledFont(int nSize, int nUnitsPerInch, HWND hWnd, const wchar_t* szFaceName, bool bUnderline = false);
