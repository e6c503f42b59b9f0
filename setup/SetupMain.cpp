#include <windows.h>

#include "setup/SetupEntry.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int)
{
    return RunSetup(hInstance);
}
