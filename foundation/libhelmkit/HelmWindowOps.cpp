#include "foundation/libhelmkit/HelmWindowOps.h"

namespace libhelmkit {

void SleepMs(DWORD dwMilliseconds)
{
    Sleep(dwMilliseconds);
}

BOOL MakeWindowTopmost(HWND hWnd)
{
    return SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool SwitchToWindow(HWND hWnd)
{
    using SwitchToThisWindowFn = void(WINAPI*)(HWND, BOOL);
    // user32 is loaded with every window; the address is looked up once.
    static SwitchToThisWindowFn s_pfn = reinterpret_cast<SwitchToThisWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SwitchToThisWindow")));
    if (!s_pfn)
        return false;
    s_pfn(hWnd, TRUE);
    return true;
}

}  // namespace libhelmkit
