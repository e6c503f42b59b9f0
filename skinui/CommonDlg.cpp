#include "skinui/CommonDlg.h"

int CommonDlg::OnInitDialog(HWND hwnd)
{
    m_hWnd = hwnd;
    const int nScreenW = GetSystemMetrics(SM_CXSCREEN);
    const int nScreenH = GetSystemMetrics(SM_CYSCREEN);
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    if (m_bFixedSize)
        rc = {0, 0, Scale(m_nWidth), Scale(m_nHeight)};
    const int x = (nScreenW + rc.left - rc.right) / 2;
    const int y = (nScreenH + rc.top - rc.bottom) / 2;
    MoveWindow(hwnd, x, y, rc.right - rc.left, rc.bottom - rc.top, FALSE);
    return 1;
}

INT_PTR CommonDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int r = OnMessage(message, wParam, lParam);
    switch (message)
    {
    case WM_INITDIALOG:
        OnInitDialog(hwnd);
        return 1;
    case WM_CREATE:
        // Dialogs do not reliably receive WM_CREATE (Wine never sends it to
        // the dialog procedure), so nothing essential may depend on it.
        OnCreate();
        return 1;
    case WM_PAINT:
        OnPaint();
        return r;
    case WM_COMMAND:
        switch (LOWORD(wParam))
        {
        case IDOK:
            if (m_nEndFlags & EndOnOk)
            {
                EndDialog(hwnd, 0);
                return 1;
            }
            return OnCommand(wParam, lParam);
        case IDCANCEL:
            if (m_nEndFlags & EndOnCancel)
            {
                EndDialog(hwnd, 0);
                return 1;
            }
            return OnCommand(wParam, lParam);
        default:
            return OnCommand(wParam, lParam);
        }
    case WM_LBUTTONDOWN:
        if (r)
        {
            // A control took the press: keep the release coming to us even
            // when the mouse leaves the window.
            OutputDebugStringW(L"WM_LBUTTONDOWN  SetCapture\n");
            SetCapture(m_hWnd);
        }
        else if (IsWindowEnabled(hwnd))
        {
            // No control under the press: drag the window as if its caption
            // had been pressed.  A window that takes no input (a modal box
            // over it) is not moved by a press posted to it.
            POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ClientToScreen(hwnd, &pt);
            SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
        }
        return r;
    case WM_LBUTTONUP:
        OutputDebugStringW(L"WM_LBUTTONDOWN  ReleaseCapture\n");
        ReleaseCapture();
        return r;
    default:
        return r;
    }
}

int CommonDlg::OnMessage(UINT, WPARAM, LPARAM)
{
    return 0;
}

int CommonDlg::OnCommand(WPARAM, LPARAM)
{
    return 0;
}

int CommonDlg::OnReserved(int, int)
{
    return 0;
}

void CommonDlg::OnPaint()
{
}

void CommonDlg::OnCreate()
{
}

int CommonDlg::GetDpi()
{
    HDC hdc = GetDC(m_hWnd);
    const int nDpi = GetDeviceCaps(hdc, LOGPIXELSX);
    ReleaseDC(m_hWnd, hdc);
    return nDpi;
}

int CommonDlg::Scale(int nValue)
{
    return nValue * GetDpi() / 96;
}

int CommonDlg::FillSolid(HDC hdc, const RECT* pRect, COLORREF clr)
{
    HBRUSH hBrush = CreateSolidBrush(clr);
    const int nResult = FillRect(hdc, pRect, hBrush);
    DeleteObject(hBrush);
    return nResult;
}

LRESULT CommonDlg::Close()
{
    return SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
}
