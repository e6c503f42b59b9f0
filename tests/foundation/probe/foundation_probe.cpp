// Test-only console program: a process the foundation tests can start, find
// and stop, and a way to call foundation services inside a prepared Wine
// prefix (Windows version, desktop-user start, machine identifier).
//
//   foundation_probe sleep <seconds>
//   foundation_probe touch <file>
//   foundation_probe exitcode <n>    (ends with exit code n)
//   foundation_probe echo <words>    (prints the words on one line)
//   foundation_probe winver
//   foundation_probe runasshell <program> <parameters>
//   foundation_probe adapters        (one "<name> <mac>" line per adapter)
//   foundation_probe machineid
//   foundation_probe shortpath <path>  (the short 8.3 form the system gives it)
#include "foundation/MachineId.h"
#include "foundation/RunProgram.h"
#include "foundation/WinVersion.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

int Sleeper(const wchar_t* szSeconds)
{
    Sleep(static_cast<DWORD>(_wtoi(szSeconds)) * 1000);
    return 0;
}

int Touch(const wchar_t* szFile)
{
    HANDLE hFile = CreateFileW(szFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(hFile);
    return 0;
}

int Echo(int argc, wchar_t** argv)
{
    for (int i = 2; i < argc; ++i)
        printf(i > 2 ? " %ls" : "%ls", argv[i]);
    printf("\n");
    return 0;
}

int WinVer()
{
    DWORD major = 0, minor = 0, build = 0;
    GetWindowsVersion(major, minor, build);
    printf("%lu.%lu.%lu %s\n", static_cast<unsigned long>(major), static_cast<unsigned long>(minor),
           static_cast<unsigned long>(build & 0xFFFF), GetWindowsVersionName().c_str());
    return 0;
}

int RunAsShell(const wchar_t* szProgram, const wchar_t* szParameters)
{
    bool bStarted = RunAsShellUser(szProgram, szParameters, nullptr, SW_SHOWNORMAL);
    printf("admin=%d started=%d\n", IsRunAsAdmin() ? 1 : 0, bStarted ? 1 : 0);
    return bStarted ? 0 : 1;
}

int Adapters()
{
    std::vector<NetAdapter> adapters;
    if (!ReadAdapterList(adapters))
        return 1;
    for (const NetAdapter& adapter : adapters)
        printf("%s %s\n", adapter.strName.c_str(), FormatMacText(adapter.byMac).c_str());
    return 0;
}

// The short (8.3) form the system gives the path, as a script would use it.
int ShortPath(const wchar_t* szPath)
{
    wchar_t szShort[MAX_PATH] = {};
    const DWORD nLength = GetShortPathNameW(szPath, szShort, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH)
        return 1;
    printf("%ls\n", szShort);
    return 0;
}

int MachineId()
{
    printf("%s\n", GetMachineId().c_str());
    return 0;
}

}  // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return 2;
    std::wstring command = argv[1];
    int result = 2;
    if (command == L"sleep" && argc == 3)
        result = Sleeper(argv[2]);
    else if (command == L"touch" && argc == 3)
        result = Touch(argv[2]);
    else if (command == L"exitcode" && argc == 3)
        result = _wtoi(argv[2]);
    else if (command == L"echo")
        result = Echo(argc, argv);
    else if (command == L"winver")
        result = WinVer();
    else if (command == L"adapters")
        result = Adapters();
    else if (command == L"shortpath" && argc == 3)
        result = ShortPath(argv[2]);
    else if (command == L"machineid")
        result = MachineId();
    else if (command == L"runasshell" && argc == 4)
        result = RunAsShell(argv[2], argv[3]);
    fflush(stdout);
    LocalFree(argv);
    return result;
}
