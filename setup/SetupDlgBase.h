#pragma once

// The types the main dialog is built from.  While the skinned UI and the
// package reader are being brought in, a minimal stand-in keeps the dialog
// compiling; each stand-in goes away as soon as its real header exists.

#include <windows.h>

#include <cstring>

#if __has_include("skinui/CommonDlg.h")
#include "skinui/CommonDlg.h"
#else
class CommonDlg
{
public:
    virtual ~CommonDlg() = default;
    virtual int OnInitDialog(HWND hwnd) { m_hWnd = hwnd; return 1; }
    virtual INT_PTR DialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
    virtual int OnMessage(UINT, WPARAM, LPARAM) { return 0; }
    virtual int OnCommand(WPARAM, LPARAM) { return 0; }
    virtual int OnReserved(int, int) { return 0; }
    virtual void OnPaint() {}
    virtual void OnCreate() {}
    virtual int GetDpi() { return 96; }
    virtual int Scale(int v) { return v; }
    virtual int FillSolid(HDC, const RECT*, COLORREF) { return 0; }
    HWND m_hWnd = nullptr;
    int m_bFixedSize = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nEndFlags = 3;
};
#endif

#if __has_include("skinui/WndShadow.h")
#include "skinui/WndShadow.h"
#else
class CWndShadow
{
public:
    virtual ~CWndShadow() = default;
    void Create(HWND, bool) {}
};
#endif

#if __has_include("skinui/BMData.h")
#include "skinui/BMData.h"
#else
class BMData
{
public:
    virtual ~BMData() = default;
    HBITMAP hBitmap = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    BYTE* pPixels = nullptr;
};
#endif

#if __has_include("package/PackageHeader.h")
#include "package/PackageHeader.h"
#else
struct PackageHeader
{
    PackageHeader() { std::memset(bytes, 0, sizeof(bytes)); std::memcpy(bytes, "Quorvant", 8); }
    unsigned char bytes[4096];
};
#endif
