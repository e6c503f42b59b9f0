// Test tool: stands in for powershell.exe (Wine's is a stub).  Appends its
// command line to the file named by FAKE_PS_LOG and exits with the code in
// FAKE_PS_EXIT (0 when unset); a command line that contains the text of
// FAKE_PS_HANG never ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main()
{
    char szLog[MAX_PATH] = {};
    if (GetEnvironmentVariableA("FAKE_PS_LOG", szLog, MAX_PATH) > 0) {
        if (FILE* f = std::fopen(szLog, "ab")) {
            std::fprintf(f, "%s\n", GetCommandLineA());
            std::fclose(f);
        }
    }
    char szHang[256] = {};
    if (GetEnvironmentVariableA("FAKE_PS_HANG", szHang, sizeof(szHang)) > 0 &&
        std::strstr(GetCommandLineA(), szHang))
        Sleep(INFINITE);
    char szExit[32] = {};
    if (GetEnvironmentVariableA("FAKE_PS_EXIT", szExit, sizeof(szExit)) > 0)
        return std::atoi(szExit);
    return 0;
}
