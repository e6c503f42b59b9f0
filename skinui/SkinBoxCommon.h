#pragma once
// What the two skinned message boxes share: their font, their painting
// through a memory bitmap, their dialog procedure and their modal loop.
#include <windows.h>

#include <atomic>
#include <vector>

#include "foundation/Log.h"
#include "resources/resource.h"
#include "skinui/AppInstance.h"
#include "skinui/CommonCtrl.h"

// A font of nPixels at 96 dpi, scaled to the window's screen; owned by the
// caller.
HFONT CreateBoxFont(HWND hwnd, int nPixels, int nWeight, const wchar_t* szFace);

// Paints a box: fillBackground(memory DC, client rectangle), then every
// control of the paint list in order, then the top-left nWidth x nHeight of
// the memory bitmap onto the window.  Nothing happens without a window DC.
template <class FillFn>
void PaintBox(HWND hwnd, int nWidth, int nHeight, const std::vector<CommonCtrl*>& vecPaint, FillFn fillBackground)
{
    HDC hdc = GetDC(hwnd);
    if (!hdc)
        return;
    RECT rc = {};
    GetClientRect(hwnd, &rc);
    HBITMAP hBitmap = CreateCompatibleBitmap(hdc, nWidth, rc.bottom - rc.top);
    HDC hdcMem = CreateCompatibleDC(hdc);
    if (hBitmap && hdcMem) {
        HGDIOBJ hOld = SelectObject(hdcMem, hBitmap);
        fillBackground(hdcMem, rc);
        for (CommonCtrl* pCtrl : vecPaint)
            pCtrl->Draw(hdcMem);
        BitBlt(hdc, 0, 0, nWidth, nHeight, hdcMem, 0, 0, SRCCOPY);
        SelectObject(hdcMem, hOld);
    }
    if (hdcMem)
        DeleteDC(hdcMem);
    if (hBitmap)
        DeleteObject(hBitmap);
    ReleaseDC(hwnd, hdc);
}

// The dialog procedure's body: the box comes with WM_INITDIALOG and is kept
// with its window, so each window reaches its own box even when boxes run on
// several threads at once.  Messages before WM_INITDIALOG get 0.
template <class Box>
INT_PTR ForwardToBox(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Box* pBox = nullptr;
    if (message == WM_INITDIALOG) {
        pBox = reinterpret_cast<Box*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    } else {
        pBox = reinterpret_cast<Box*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    return pBox ? pBox->DialogProc(hwnd, message, wParam, lParam) : 0;
}

// Runs the box's modal loop on the message-box template (an empty
// caption-less popup) while it is the current box.
template <class Box>
void RunBoxModal(Box* pBox, std::atomic<Box*>& current, HWND hParent, DLGPROC pfnProc, const char* szName)
{
    current.store(pBox);
    INT_PTR nResult = DialogBoxParamW(g_hInstance, MAKEINTRESOURCEW(IDD_SETUP_MESSAGE_BOX), hParent, pfnProc,
                                      reinterpret_cast<LPARAM>(pBox));
    if (nResult == -1)
        LogPrintf("%s: the box cannot be shown, error %lu.", szName, GetLastError());
    // Another thread's box may have become current meanwhile: leave it.
    Box* pExpected = pBox;
    current.compare_exchange_strong(pExpected, nullptr);
}
