#include "foundation/DllSearch.h"

#include "foundation/libhelmkit/HelmSystemLibrary.h"

#include <windows.h>

#include <delayimp.h>

namespace {

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFn)(DWORD);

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
    return reinterpret_cast<FARPROC>(libhelmkit::LoadSystemLibrary(szName));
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
