#include "foundation/UiFont.h"

std::wstring GetDefaultFontFace()
{
    return L"ArialMT";
}

HFONT CreateUiFont(int nSize, bool bBold, HWND hWnd, const wchar_t* szFaceName)
{
    LOGFONTW font = {};
    HDC hdc = GetDC(hWnd);
    font.lfHeight = -MulDiv(nSize, GetDeviceCaps(hdc, LOGPIXELSY), 96);
    ReleaseDC(hWnd, hdc);
    font.lfWeight = bBold ? FW_BOLD : 0;
    // lstrcpynW keeps the terminator inside the 32-character field.
    lstrcpynW(font.lfFaceName, szFaceName ? szFaceName : L"", LF_FACESIZE);
    return CreateFontIndirectW(&font);
}
