#pragma once
// A DLL of the system folder, loaded at run time and freed with the object.
// Only the system folder is searched, so a DLL of the same name beside the
// program (a download folder anyone can write to) is never picked up.

#include <windows.h>

namespace libhelmkit {

// The named DLL from the system folder only, or null (GetLastError tells
// why). The caller owns the reference: FreeLibrary, or keep it for the
// process's life.
HMODULE LoadSystemLibrary(const wchar_t* pszName);

class SystemLibrary {
public:
    explicit SystemLibrary(const wchar_t* pszName);
    ~SystemLibrary();
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    bool IsLoaded() const { return m_hModule != nullptr; }
    // The last error of a failed load, else ERROR_SUCCESS.
    DWORD LoadStatus() const { return m_dwStatus; }

    // The exported function, or null when the library or the name is
    // missing.
    template <class Fn>
    Fn Proc(const char* pszName) const
    {
        if (!m_hModule)
            return nullptr;
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_hModule, pszName)));
    }

private:
    HMODULE m_hModule;
    DWORD m_dwStatus;
};

}  // namespace libhelmkit
