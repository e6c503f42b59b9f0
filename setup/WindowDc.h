#pragma once

#include <windows.h>

// The device context of a window's client area for one paint, released
// with the object.  Null when the window gives none.
class WindowDc
{
public:
    explicit WindowDc(HWND hWnd) : m_hWnd(hWnd), m_hdc(hWnd ? GetDC(hWnd) : nullptr) {}
    ~WindowDc()
    {
        if (m_hdc)
            ReleaseDC(m_hWnd, m_hdc);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC Get() const { return m_hdc; }
    explicit operator bool() const { return m_hdc != nullptr; }

private:
    HWND m_hWnd;
    HDC m_hdc;
};
