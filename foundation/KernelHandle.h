#pragma once
// Owns one kernel object handle (process, thread, job, event ...) and closes
// it with CloseHandle. A null handle owns nothing.

#include <windows.h>

class KernelHandle {
public:
    explicit KernelHandle(HANDLE handle = nullptr) : m_handle(handle) {}
    ~KernelHandle()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;

    HANDLE Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HANDLE m_handle;
};
