#pragma once
#include <windows.h>

// A memory device context like the screen's, or like a window's, deleted
// with the object; texts are measured in it (and controls drawn into it
// only to be measured).  The window's own context is released at once.
// Null when none can be made.
class MemoryDc
{
public:
    MemoryDc() : m_hdc(CreateCompatibleDC(nullptr)) {}
    explicit MemoryDc(HWND hWnd)
    {
        HDC window = GetDC(hWnd);
        if (!window)
            return;
        m_hdc = CreateCompatibleDC(window);
        ReleaseDC(hWnd, window);
    }
    ~MemoryDc()
    {
        if (m_hdc)
            DeleteDC(m_hdc);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    HDC Get() const { return m_hdc; }

private:
    HDC m_hdc = nullptr;
};
