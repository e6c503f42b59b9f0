#include "foundation/UiFont.h"

namespace {

LOGFONTW MakeLogFont(int nSize, int nUnitsPerInch, HWND hWnd, const wchar_t* szFaceName)
{
    LOGFONTW font = {};
    HDC hdc = GetDC(hWnd);
    const int nLogPixelsY = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96;
    if (hdc)
        ReleaseDC(hWnd, hdc);
    font.lfHeight = -MulDiv(nSize, nLogPixelsY, nUnitsPerInch);
    // lstrcpynW keeps the terminator inside the 32-character field.
    lstrcpynW(font.lfFaceName, szFaceName ? szFaceName : L"", LF_FACESIZE);
    return font;
}

} // namespace

std::wstring GetDefaultFontFace()
{
    return L"ArialMT";
}

HFONT CreateUiFont(int nSize, bool bBold, HWND hWnd, const wchar_t* szFaceName)
{
    LOGFONTW font = MakeLogFont(nSize, 96, hWnd, szFaceName);
    font.lfWeight = bBold ? FW_BOLD : 0;
    return CreateFontIndirectW(&font);
}

HFONT CreateScaledFont(int nSize, int nUnitsPerInch, HWND hWnd, const wchar_t* szFaceName, bool bUnderline)
{
    LOGFONTW font = MakeLogFont(nSize, nUnitsPerInch, hWnd, szFaceName);
    font.lfUnderline = bUnderline ? TRUE : FALSE;
    return CreateFontIndirectW(&font);
}
