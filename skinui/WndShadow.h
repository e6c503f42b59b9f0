#pragma once
#include <windows.h>
#include <cstdint>

// Soft drop shadow of a caption-less top-level window: a layered,
// click-through popup owned by the parent, larger than the parent by a margin
// on every side, whose per-pixel-alpha image is computed from the parent's
// shape.  It follows the parent by subclassing the parent's window procedure.
class CWndShadow
{
public:
    CWndShadow() = default;
    virtual ~CWndShadow() = default;

    CWndShadow(const CWndShadow&) = delete;
    CWndShadow& operator=(const CWndShadow&) = delete;

    // Once per process, before any shadow is created.  False when layered
    // windows are not available (then no shadow is ever shown) or when it
    // already succeeded before.
    static bool Initialize(HINSTANCE hInstance);

    // Attaches the shadow to hParent.  Only the first call on an object acts.
    void Create(HWND hParent, bool bShow);
    void Show(HWND hParent);
    // Recomputes the image from the parent's current rectangle and shape.
    void Update(HWND hParent);

    // Fills pShadBits, a zeroed bottom-up 32-bit image of the parent's size
    // plus the margin on each side, with premultiplied ARGB pixels.
    void MakeShadow(uint32_t* pShadBits, HWND hParent, const RECT* pParentRect) const;

    // Colour scaled by alpha, in the byte order of a 32-bit DIB pixel.
    static uint32_t PreMultiply(COLORREF clr, unsigned char nAlpha);

protected:
    enum StatusBit : unsigned char
    {
        SS_ENABLED = 0x1,           // a shadow window exists
        SS_VISIBLE = 0x2,           // the shadow is shown
        SS_PARENTVISIBLE = 0x4,
        SS_DISABLEDBYAERO = 0x8,    // desktop composition draws shadows itself
    };

    static LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleParentMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool IsActive() const { return (m_Status & SS_ENABLED) && !(m_Status & SS_DISABLEDBYAERO); }

    HWND m_hWnd = static_cast<HWND>(INVALID_HANDLE_VALUE);
    WNDPROC m_OriParentProc = nullptr;
    unsigned char m_Status = 0;
    unsigned char m_nDarkness = 30;     // alpha of the solid part
    unsigned char m_nSharpness = 30;    // width of the soft edge
    signed char m_nSize = 30;           // margin added on each side
    signed char m_nxOffset = 0;
    signed char m_nyOffset = 0;
    LPARAM m_WndSize = 50;              // LPARAM of the last WM_SIZE
    bool m_bUpdate = false;             // recompute at the next WM_PAINT
    COLORREF m_Color = RGB(0x32, 0x32, 0x32);
    int m_bCreated = 0;

private:
    // What the last Update put on the screen: the parent's rectangle it was
    // made for, while the shadow window has shown it since.  An Update for
    // the same rectangle would put the same image at the same place again.
    bool IsUpToDate(HWND hParent, const RECT& rcParent) const;
    void ForgetImage() { m_bImageShown = false; }
    bool m_bImageShown = false;
    RECT m_rcImageParent = {};
};
