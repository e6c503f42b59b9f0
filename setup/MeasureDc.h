#pragma once

#include <windows.h>

// A memory device context like a window's, into which controls are drawn
// only to measure their texts; deleted with the object.  The window's own
// context is released at once.  Null when none can be made.
class MeasureDc
{
public:
    explicit MeasureDc(HWND hWnd)
    {
        HDC window = GetDC(hWnd);
        if (!window)
            return;
        m_hdc = CreateCompatibleDC(window);
        ReleaseDC(hWnd, window);
    }
    ~MeasureDc()
    {
        if (m_hdc)
            DeleteDC(m_hdc);
    }
    MeasureDc(const MeasureDc&) = delete;
    MeasureDc& operator=(const MeasureDc&) = delete;

    HDC Get() const { return m_hdc; }

private:
    HDC m_hdc = nullptr;
};
