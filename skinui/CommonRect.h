#pragma once
#include <windows.h>

// A rectangle in the owner's client coordinates together with its size
// rectangle {0, 0, width, height}, which is kept in step with every change.
class CommonRect
{
public:
    CommonRect(int nLeft = 0, int nTop = 0, int nRight = 0, int nBottom = 0);
    CommonRect(const CommonRect& other);
    CommonRect& operator=(const CommonRect& other);
    virtual ~CommonRect() = default;

    const RECT* GetRect() const { return &m_rc; }
    const RECT* GetSizeRect() const { return &m_rcSize; }
    int Width() const { return m_rc.right - m_rc.left; }
    int Height() const { return m_rc.bottom - m_rc.top; }

    void Set(int nLeft, int nTop, int nRight, int nBottom);
    // Moves every edge inwards by n; left and top never go below 0.
    void Deflate(int n);
    // Moves every edge outwards by n; left and top never go below 0.
    void Inflate(int n);
    void Update();

private:
    RECT m_rc;
    RECT m_rcSize;
};
