/* A stand-in for a system DLL, planted beside setup.exe under the name of
 * the DLL it replaces: whichever process loads it leaves an empty file
 * "<its own path>.loaded" beside it. It exports nothing; the test only asks
 * whether it was loaded. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved)
{
    (void)pReserved;
    if (dwReason == DLL_PROCESS_ATTACH) {
        WCHAR szPath[MAX_PATH + 8];
        DWORD nLength = GetModuleFileNameW(hInstance, szPath, MAX_PATH);
        if (nLength > 0 && nLength < MAX_PATH) {
            lstrcatW(szPath, L".loaded");
            HANDLE hFile = CreateFileW(szPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
            if (hFile != INVALID_HANDLE_VALUE)
                CloseHandle(hFile);
        }
    }
    return TRUE;
}
