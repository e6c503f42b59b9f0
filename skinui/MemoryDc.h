#pragma once
#include <windows.h>

// A memory device context like the screen's, deleted with the object; the
// controls measure their texts in it.  Null when none can be made.
class MemoryDc
{
public:
    MemoryDc() : m_hdc(CreateCompatibleDC(nullptr)) {}
    ~MemoryDc()
    {
        if (m_hdc)
            DeleteDC(m_hdc);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    HDC Get() const { return m_hdc; }

private:
    HDC m_hdc;
};
