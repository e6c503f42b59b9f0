#pragma once
// What the two skinned message boxes share: their font, their painting
// through a memory bitmap, their dialog procedure and their modal loop.
#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "foundation/Log.h"
#include "resources/resource.h"
#include "skinui/AppInstance.h"
#include "skinui/BoxRepaintThread.h"
#include "skinui/ButtonCtrlEx.h"
#include "skinui/CommonCtrl.h"
#include "skinui/CtrlMouseDispatch.h"
#include "skinui/StaticCtrl.h"

// The colour of both boxes' title band.
inline constexpr COLORREF kBoxTitleBandColor = 0xB5474A;

// The skin bitmaps a box loads for its controls: the controls only borrow
// them, so they are deleted with the box.
class BoxBitmaps
{
public:
    BoxBitmaps() = default;
    BoxBitmaps(const BoxBitmaps&) = delete;
    BoxBitmaps& operator=(const BoxBitmaps&) = delete;
    ~BoxBitmaps();

    // The skin bitmap uId, or nullptr when the skin lacks it.
    HBITMAP Load(UINT uId);

private:
    std::vector<HBITMAP> m_vecBitmaps;
};

// A font of nPixels at 96 dpi, scaled to the window's screen; owned by the
// caller.
HFONT CreateBoxFont(HWND hwnd, int nPixels, int nWeight, const wchar_t* szFace);

// The title on the title band of a box nBoxWidth wide: white, one line.
std::unique_ptr<StaticCtrl> CreateBoxTitle(HWND hwnd, int nBoxWidth, HFONT hFont, const wchar_t* szTitle);

// The close button at the right end of the title band (id 1612).
std::unique_ptr<ButtonCtrlEx> CreateBoxCloseButton(HWND hwnd, int nBoxWidth, HFONT hFont, BoxBitmaps& bitmaps);

// The message, word-wrapped in the boxes' text colour inside rc.
std::unique_ptr<StaticCtrl> CreateBoxMessage(HWND hwnd, const RECT& rc, HFONT hFont, const wchar_t* szText);

// What every bitmap button of a box shares: its id, painting by its
// bitmaps, a white caption in hFont and, unless szText is null, the caption.
void StyleBoxButton(ButtonCtrlEx& button, int nId, HFONT hFont, const wchar_t* szText);

// A box's window messages other than WM_CLOSE: WM_DESTROY stops the repaint
// loop (Esc and Enter end the dialog without WM_CLOSE), WM_ERASEBKGND is
// swallowed because the box paints every pixel, and the mouse goes to the
// click list.  Anything else gets 0.
int HandleBoxMessage(UINT message, WPARAM wParam, LPARAM lParam, BoxRepaintThread& repaint, CtrlMouseDispatch& mouse,
                     const std::vector<ButtonCtrlEx*>& vecClick);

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
