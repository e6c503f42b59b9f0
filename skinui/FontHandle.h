#pragma once
#include <windows.h>

#include <utility>

// Owns one GDI font and deletes it with the object.
class FontHandle
{
public:
    FontHandle() = default;
    explicit FontHandle(const LOGFONTW& logFont) : m_hFont(CreateFontIndirectW(&logFont)) {}
    ~FontHandle()
    {
        if (m_hFont)
            DeleteObject(m_hFont);
    }
    FontHandle(FontHandle&& other) noexcept : m_hFont(std::exchange(other.m_hFont, nullptr)) {}
    FontHandle& operator=(FontHandle&& other) noexcept
    {
        std::swap(m_hFont, other.m_hFont);
        return *this;
    }
    FontHandle(const FontHandle&) = delete;
    FontHandle& operator=(const FontHandle&) = delete;

    HFONT Get() const { return m_hFont; }

private:
    HFONT m_hFont = nullptr;
};
