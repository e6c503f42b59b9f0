#pragma once

// A window's reason for holding back the end of the session, which the
// system shows the user while it waits for the window to let the session
// end.  Only the thread that made the window may set or remove it.
//
// The calls are looked up in user32 when first used: a system without them
// (or with stubs that report the call as not implemented) shows no reason,
// and the window's answer to the session's end still holds the session
// back; both count as done here.

#include <windows.h>

class ShutdownBlockReason
{
public:
    ShutdownBlockReason() = default;
    ~ShutdownBlockReason() { Destroy(); }
    ShutdownBlockReason(const ShutdownBlockReason&) = delete;
    ShutdownBlockReason& operator=(const ShutdownBlockReason&) = delete;

    // Sets the window's reason (replacing one it has); the Win32 status,
    // with the last error set when it fails.
    BOOL Create(HWND window, const wchar_t* reason);
    // Removes the reason set here, if any; the Win32 status.
    BOOL Destroy();
    bool IsCreated() const { return m_hWnd != nullptr; }

private:
    HWND m_hWnd = nullptr;
};
