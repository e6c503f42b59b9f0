#include "foundation/libhelmkit/HelmDebugConsole.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace libhelmkit {

namespace {

// The console's output handle, INVALID_HANDLE_VALUE while none is open.
struct ConsoleHolder {
    HANDLE hOutput = INVALID_HANDLE_VALUE;
};

ConsoleHolder& Holder()
{
    static ConsoleHolder holder;
    return holder;
}

}  // namespace

void DebugConsole::Open()
{
    ConsoleHolder& holder = Holder();
    if (holder.hOutput != INVALID_HANDLE_VALUE)
        return;
    AllocConsole();
    char szTitle[128];
    std::snprintf(szTitle, sizeof(szTitle), "%s - Diagnostic Console", "Debug");
    SetConsoleTitleA(szTitle);
    holder.hOutput = GetStdHandle(STD_OUTPUT_HANDLE);
}

void DebugConsole::Write(const char* pszText)
{
    HANDLE hOutput = Holder().hOutput;
    if (hOutput == INVALID_HANDLE_VALUE || !pszText)
        return;
    DWORD dwWritten = 0;
    WriteFile(hOutput, pszText, static_cast<DWORD>(std::strlen(pszText)), &dwWritten, nullptr);
}

void DebugConsole::Close()
{
    ConsoleHolder& holder = Holder();
    if (holder.hOutput == INVALID_HANDLE_VALUE)
        return;
    FreeConsole();
    holder.hOutput = INVALID_HANDLE_VALUE;
}

}  // namespace libhelmkit
