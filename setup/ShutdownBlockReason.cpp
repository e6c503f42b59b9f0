#include "setup/ShutdownBlockReason.h"

namespace {

using CreateReasonFn = BOOL(WINAPI*)(HWND, LPCWSTR);
using DestroyReasonFn = BOOL(WINAPI*)(HWND);

// Through void*: the call's own type is not FARPROC's.
void* FindInUser32(const char* name)
{
    // user32 is loaded by every program that has a window.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<void*>(GetProcAddress(user32, name)) : nullptr;
}

// A system that has only the call's name (a stub that does nothing) is one
// without the call.
bool IsDoneOrAbsent(BOOL done)
{
    return done || GetLastError() == ERROR_CALL_NOT_IMPLEMENTED;
}

} // namespace

BOOL ShutdownBlockReason::Create(HWND window, const wchar_t* reason)
{
    static const auto create = reinterpret_cast<CreateReasonFn>(FindInUser32("ShutdownBlockReasonCreate"));
    if (create && !IsDoneOrAbsent(create(window, reason)))
        return FALSE;
    m_hWnd = window;
    return TRUE;
}

BOOL ShutdownBlockReason::Destroy()
{
    if (!m_hWnd)
        return TRUE;
    static const auto destroy = reinterpret_cast<DestroyReasonFn>(FindInUser32("ShutdownBlockReasonDestroy"));
    const HWND window = m_hWnd;
    m_hWnd = nullptr;
    return !destroy || IsDoneOrAbsent(destroy(window)) ? TRUE : FALSE;
}
