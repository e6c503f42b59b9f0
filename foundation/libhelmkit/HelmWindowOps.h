#pragma once
// Small window and timing operations.

#include <windows.h>

namespace libhelmkit {

void SleepMs(DWORD dwMilliseconds);
// SetWindowPos to the topmost band, keeping place and size.
BOOL MakeWindowTopmost(HWND hWnd);
// Brings the window to the front through the system's SwitchToThisWindow;
// false when the system lacks it.
bool SwitchToWindow(HWND hWnd);

}  // namespace libhelmkit
