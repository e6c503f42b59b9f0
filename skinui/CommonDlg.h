#pragma once
#include <windows.h>

// Base of every dialog window of the setup (the main window and the skinned
// message boxes).  It turns the dialog procedure into a few virtual handlers,
// sizes and centres the window in 96-dpi units and lets the user drag the
// caption-less window by any free point of its client area.
//
// Each derived class keeps a static dialog procedure of its own that forwards
// to the current object's DialogProc.
class CommonDlg
{
public:
    // Bits of m_nEndFlags: which of the two standard commands end the dialog
    // in the base instead of reaching OnCommand.
    enum EndFlag { EndOnCancel = 0x1, EndOnOk = 0x2 };

    CommonDlg() = default;
    virtual ~CommonDlg() = default;

    // Stores the window, gives it the fixed size (when asked) and centres it
    // on the primary screen.
    virtual int OnInitDialog(HWND hwnd);
    virtual INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // First look at every message; nonzero tells the dialog manager that the
    // message was handled (and, for WM_LBUTTONDOWN, that a control took it).
    virtual int OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual int OnCommand(WPARAM wParam, LPARAM lParam);
    virtual int OnReserved(int, int);
    virtual void OnPaint();
    virtual void OnCreate();
    virtual int GetDpi();
    // A length in 96-dpi pixels converted to the screen's resolution.
    virtual int Scale(int nValue);
    virtual int FillSolid(HDC hdc, const RECT* pRect, COLORREF clr);

    // Asks the window to close (synchronously) and returns the answer.
    LRESULT Close();

    HWND GetHwnd() const { return m_hWnd; }

protected:
    HWND m_hWnd = nullptr;
    int m_bFixedSize = 0;
    int m_nWidth = 0;       // 96-dpi pixels
    int m_nHeight = 0;      // 96-dpi pixels
    int m_nEndFlags = EndOnCancel | EndOnOk;
};
