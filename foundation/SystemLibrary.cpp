#include "foundation/SystemLibrary.h"

#include <delayimp.h>

#include <string>

namespace {

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFn)(DWORD);

// The full path of a DLL in the system folder, for systems whose loader does
// not know LOAD_LIBRARY_SEARCH_SYSTEM32.
HMODULE LoadByFullSystemPath(const wchar_t* szName)
{
    wchar_t szFolder[MAX_PATH];
    const UINT nLength = GetSystemDirectoryW(szFolder, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH)
        return nullptr;
    const std::wstring strPath = std::wstring(szFolder, nLength) + L"\\" + szName;
    return LoadLibraryExW(strPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The delay-load helper asks this hook before it loads a DLL that the
// program imports at first use: the DLL comes from the system folder, never
// from the helper's plain LoadLibrary.
FARPROC WINAPI LoadDelayedImport(unsigned nNotify, PDelayLoadInfo pInfo)
{
    if (nNotify != dliNotePreLoadLibrary || !pInfo || !pInfo->szDll)
        return nullptr;
    wchar_t szName[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, pInfo->szDll, -1, szName, MAX_PATH))
        return nullptr;
    return reinterpret_cast<FARPROC>(LoadSystemLibrary(szName));
}

}  // namespace

// Read by the delay-load helper of the C runtime library.
PfnDliHook __pfnDliNotifyHook2 = LoadDelayedImport;

bool RestrictDllSearchToSystemFolder()
{
    // Looked up, not imported: the program still starts on a system that
    // lacks the call.
    auto pfnSetDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (pfnSetDefaultDllDirectories && pfnSetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return true;
    return SetDllDirectoryW(L"") != FALSE;
}

HMODULE LoadSystemLibrary(const wchar_t* szName)
{
    if (!szName || !*szName)
        return nullptr;
    HMODULE hModule = LoadLibraryExW(szName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!hModule && GetLastError() == ERROR_INVALID_PARAMETER)
        hModule = LoadByFullSystemPath(szName);
    return hModule;
}
