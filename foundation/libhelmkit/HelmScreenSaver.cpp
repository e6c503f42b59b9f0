#include "foundation/libhelmkit/HelmScreenSaver.h"

#include <windows.h>

namespace libhelmkit {

namespace {

// -1 until the time-out has been read once.
int g_nSavedTimeout = -1;

BOOL CALLBACK CloseVisibleWindowProc(HWND hWnd, LPARAM)
{
    if (IsWindowVisible(hWnd))
        PostMessageW(hWnd, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

int SetScreenSaverTimeoutOff(bool bOff)
{
    static bool s_bRead = false;
    if (!s_bRead)
    {
        s_bRead = true;
        int nTimeout = 0;
        if (SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &nTimeout, 0))
            g_nSavedTimeout = nTimeout;
    }
    if (bOff)
        return SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, 0, nullptr, 0);
    if (g_nSavedTimeout < 0)
        return -1;
    return SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, static_cast<UINT>(g_nSavedTimeout), nullptr, 0);
}

bool CloseScreenSaver()
{
    BOOL bRunning = FALSE;
    if (!SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &bRunning, 0) || !bRunning)
        return false;
    HDESK hDesktop = OpenDesktopW(L"Screen-saver", 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_WRITEOBJECTS);
    if (!hDesktop)
    {
        PostMessageW(GetForegroundWindow(), WM_CLOSE, 0, 0);
        return true;
    }
    EnumDesktopWindows(hDesktop, CloseVisibleWindowProc, 0);
    CloseDesktop(hDesktop);
    return true;
}

}  // namespace libhelmkit
