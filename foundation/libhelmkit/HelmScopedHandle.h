#pragma once
// Owners of Win32 handles: each closes its handle once, with the function
// that belongs to it, and hands out the status of that close.

#include <windows.h>

namespace libhelmkit {

template <BOOL(WINAPI* Closer)(HANDLE)>
class ScopedWinHandle {
public:
    explicit ScopedWinHandle(HANDLE hHandle = INVALID_HANDLE_VALUE) : m_hHandle(hHandle) {}
    ~ScopedWinHandle() { Close(); }
    ScopedWinHandle(const ScopedWinHandle&) = delete;
    ScopedWinHandle& operator=(const ScopedWinHandle&) = delete;

    // Both null and INVALID_HANDLE_VALUE stand for "no handle": the Win32
    // functions disagree on which one reports a failure.
    bool IsValid() const { return m_hHandle && m_hHandle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_hHandle; }

    // TRUE when there was nothing to close.
    BOOL Close()
    {
        if (!IsValid())
            return TRUE;
        BOOL bClosed = Closer(m_hHandle);
        m_hHandle = INVALID_HANDLE_VALUE;
        return bClosed;
    }

    // Closes what it holds and takes hHandle instead.
    void Reset(HANDLE hHandle = INVALID_HANDLE_VALUE)
    {
        Close();
        m_hHandle = hHandle;
    }

private:
    HANDLE m_hHandle;
};

// Kernel objects: files, processes, devices, tokens.
using ScopedHandle = ScopedWinHandle<CloseHandle>;
// FindFirstFile enumerations.
using ScopedFindHandle = ScopedWinHandle<FindClose>;

}  // namespace libhelmkit
