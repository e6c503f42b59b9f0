#pragma once
// Helpers of the skinned-control tests: a DIB to draw into and read back, a
// real window that records the commands the controls send, solid bitmaps
// that tell a control's state by colour, and an exact-colour font.
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "skinui/AppInstance.h"

namespace skintest {

// The test executable carries the dialog templates and skin bitmaps of
// setup.exe: it plays the module that the entry would have stored.
inline void UseTestModule()
{
    g_hInstance = GetModuleHandleW(nullptr);
}

// A 32-bit top-down DIB section; *ppBits receives its pixels, one DWORD
// 0x00RRGGBB each (see ToDib).
inline HBITMAP CreateDib32(HDC hdc, int nWidth, int nHeight, DWORD** ppBits)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = nWidth;
    bi.bmiHeader.biHeight = -nHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(ppBits), nullptr, 0);
}

// A colour as a pixel of such a DIB.
inline DWORD ToDib(COLORREF clr)
{
    return (GetRValue(clr) << 16) | (GetGValue(clr) << 8) | GetBValue(clr);
}

// A 32-bit top-down DIB selected into a memory DC.
class DibCanvas
{
public:
    DibCanvas(int nWidth, int nHeight, COLORREF clrFill = RGB(255, 255, 255)) : m_nWidth(nWidth), m_nHeight(nHeight)
    {
        m_hdc = CreateCompatibleDC(nullptr);
        m_hBitmap = CreateDib32(m_hdc, nWidth, nHeight, &m_pBits);
        m_hOld = SelectObject(m_hdc, m_hBitmap);
        Fill(clrFill);
    }
    ~DibCanvas()
    {
        SelectObject(m_hdc, m_hOld);
        DeleteObject(m_hBitmap);
        DeleteDC(m_hdc);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC Dc() const { return m_hdc; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    void Fill(COLORREF clr)
    {
        GdiFlush();
        for (int i = 0; i < m_nWidth * m_nHeight; ++i)
            m_pBits[i] = ToDib(clr);
    }

    COLORREF Pixel(int x, int y) const
    {
        GdiFlush();
        const DWORD v = m_pBits[y * m_nWidth + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }

    // Every pixel of the rectangle that differs from clrBackground.
    std::vector<COLORREF> InkIn(const RECT& rc, COLORREF clrBackground) const
    {
        std::vector<COLORREF> ink;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                if (Pixel(x, y) != clrBackground)
                    ink.push_back(Pixel(x, y));
        return ink;
    }

    // The bounding rectangle of the pixels that differ from clrBackground
    // (empty when there are none).
    RECT InkBounds(COLORREF clrBackground) const
    {
        RECT rc = {m_nWidth, m_nHeight, 0, 0};
        for (int y = 0; y < m_nHeight; ++y)
            for (int x = 0; x < m_nWidth; ++x)
                if (Pixel(x, y) != clrBackground) {
                    rc.left = x < rc.left ? x : rc.left;
                    rc.top = y < rc.top ? y : rc.top;
                    rc.right = x + 1 > rc.right ? x + 1 : rc.right;
                    rc.bottom = y + 1 > rc.bottom ? y + 1 : rc.bottom;
                }
        if (rc.right == 0)
            rc = {0, 0, 0, 0};
        return rc;
    }

private:
    int m_nWidth, m_nHeight;
    HDC m_hdc = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOld = nullptr;
    DWORD* m_pBits = nullptr;
};

// Owns one GDI object of a test and hands out its handle.
template <class Handle>
class OwnedGdiObject
{
public:
    OwnedGdiObject(const OwnedGdiObject&) = delete;
    OwnedGdiObject& operator=(const OwnedGdiObject&) = delete;
    ~OwnedGdiObject() { DeleteObject(m_hObject); }
    operator Handle() const { return m_hObject; }

protected:
    OwnedGdiObject() = default;

    Handle m_hObject = nullptr;
};

// A bitmap of one colour (a DIB section, so that it keeps the exact colour
// on any screen).
class SolidBitmap : public OwnedGdiObject<HBITMAP>
{
public:
    SolidBitmap(int nWidth, int nHeight, COLORREF clr)
    {
        DWORD* pBits = nullptr;
        m_hObject = CreateDib32(nullptr, nWidth, nHeight, &pBits);
        for (int i = 0; i < nWidth * nHeight; ++i)
            pBits[i] = ToDib(clr);
    }
};

// A font without anti-aliasing, so that every text pixel has exactly the
// text colour.
class ExactFont : public OwnedGdiObject<HFONT>
{
public:
    explicit ExactFont(int nHeight = 18, const wchar_t* szFace = L"Tahoma", int nWeight = FW_BOLD)
    {
        LOGFONTW lf = {};
        lf.lfHeight = -nHeight;
        lf.lfWeight = nWeight;
        lf.lfQuality = NONANTIALIASED_QUALITY;
        wcsncpy(lf.lfFaceName, szFace, LF_FACESIZE - 1);
        m_hObject = CreateFontIndirectW(&lf);
    }
};

// A real top-level window (under Xvfb) that records the WM_COMMANDs that
// controls send to it and can hand its mouse messages to a handler.
class RecorderWindow
{
public:
    struct Command
    {
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Command& other) const { return wParam == other.wParam && lParam == other.lParam; }
    };

    explicit RecorderWindow(int nWidth = 300, int nHeight = 200, bool bShow = false)
    {
        static const wchar_t* kClass = L"SkinTestRecorder";
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &RecorderWindow::WndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassW(&wc);
        m_hWnd = CreateWindowExW(0, kClass, L"skin test", WS_POPUP, 40, 40, nWidth, nHeight, nullptr, nullptr,
                                 wc.hInstance, this);
        if (bShow) {
            ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
            UpdateWindow(m_hWnd);
        }
    }
    ~RecorderWindow() { DestroyWindow(m_hWnd); }
    RecorderWindow(const RecorderWindow&) = delete;
    RecorderWindow& operator=(const RecorderWindow&) = delete;

    HWND Hwnd() const { return m_hWnd; }

    std::vector<Command> commands;
    // Receives WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP.
    std::function<void(UINT, WPARAM, LPARAM)> onMouse;
    // Receives WM_PAINT (the window is validated afterwards).
    std::function<void()> onPaint;

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            auto* pCreate = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
        }
        auto* pSelf = reinterpret_cast<RecorderWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (pSelf) {
            switch (message) {
            case WM_COMMAND:
                pSelf->commands.push_back({wParam, lParam});
                return 0;
            case WM_MOUSEMOVE:
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
                if (pSelf->onMouse)
                    pSelf->onMouse(message, wParam, lParam);
                return 0;
            case WM_PAINT:
                if (pSelf->onPaint) {
                    pSelf->onPaint();
                    ValidateRect(hwnd, nullptr);
                    return 0;
                }
                break;
            default:
                break;
            }
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND m_hWnd = nullptr;
};

// Delivers every message waiting for this thread.
inline void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Copies a window's client area, as it is on the screen, into a canvas.
inline void CaptureClient(HWND hwnd, DibCanvas& canvas)
{
    HDC hdc = GetDC(hwnd);
    BitBlt(canvas.Dc(), 0, 0, canvas.Width(), canvas.Height(), hdc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, hdc);
}

// Writes the canvas as a 24-bit BMP file.
bool WriteBmp(const DibCanvas& canvas, const std::wstring& strPath);

// How many threads this process has (a thread snapshot).
int CountProcessThreads();

} // namespace skintest
