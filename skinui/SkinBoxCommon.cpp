#include "skinui/SkinBoxCommon.h"

#include <cwchar>

HFONT CreateBoxFont(HWND hwnd, int nPixels, int nWeight, const wchar_t* szFace)
{
    LOGFONTW lf = {};
    HDC hdc = GetDC(hwnd);
    lf.lfHeight = -MulDiv(nPixels, hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96, 96);
    if (hdc)
        ReleaseDC(hwnd, hdc);
    lf.lfWeight = nWeight;
    wcsncpy(lf.lfFaceName, szFace, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}
