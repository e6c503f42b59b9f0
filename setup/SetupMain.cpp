#include <windows.h>

#include "foundation/DllSearch.h"
#include "setup/SetupEntry.h"

// The C runtime's start-up, which runs the static constructors and then
// wWinMain.
extern "C" int WinMainCRTStartup();

// The executable's entry point (linked with --entry): before the C runtime
// starts and any static constructor can load a DLL, DLL lookups are confined
// to the system folder, so that no DLL beside the downloaded setup is ever
// loaded. The loader calls the entry with a 4-byte aligned stack.
extern "C" __attribute__((force_align_arg_pointer)) int SetupEntryPoint()
{
    RestrictDllSearchToSystemFolder();
    return WinMainCRTStartup();
}

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int)
{
    return RunSetup(hInstance);
}
