#include "foundation/RunProgram.h"

#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "foundation/libhelmkit/HelmSystemLibrary.h"
#include "foundation/WinVersion.h"

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

typedef BOOL(WINAPI* CreateProcessWithTokenWFn)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                                 LPSTARTUPINFOW, LPPROCESS_INFORMATION);

// How long a program ended at its time-out may take to go.
constexpr DWORD kTerminateWaitMs = 5000;

// Loaded once and kept for the life of the process.
HMODULE g_hAdvapi32 = nullptr;

CreateProcessWithTokenWFn LookUpCreateProcessWithToken()
{
    if (!g_hAdvapi32)
        g_hAdvapi32 = libhelmkit::LoadSystemLibrary(L"advapi32.dll");
    if (!g_hAdvapi32)
        return nullptr;
    return reinterpret_cast<CreateProcessWithTokenWFn>(
        reinterpret_cast<void*>(GetProcAddress(g_hAdvapi32, "CreateProcessWithTokenW")));
}

bool ShellExecuteSucceeded(HINSTANCE hResult)
{
    return reinterpret_cast<INT_PTR>(hResult) > 32;
}

bool StartWithShellToken(const wchar_t* szProgram, const wchar_t* szParameters, const wchar_t* szFolder)
{
    HANDLE hToken = GetShellUserToken();
    if (!hToken)
        return false;
    bool bStarted = false;
    if (CreateProcessWithTokenWFn pfnCreate = LookUpCreateProcessWithToken()) {
        // The started program reads its own name from the first token of
        // the command line, so a named program leads it; the line must also
        // be writable for the CreateProcess family.
        std::wstring line;
        if (szProgram && *szProgram)
            line = L"\"" + std::wstring(szProgram) + L"\" ";
        line += szParameters ? szParameters : L"";
        std::vector<wchar_t> commandLine(line.begin(), line.end());
        commandLine.push_back(L'\0');
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        bStarted = pfnCreate(hToken, LOGON_WITH_PROFILE, szProgram, commandLine.data(), NORMAL_PRIORITY_CLASS,
                             nullptr, szFolder, &startup, &info) != FALSE;
        if (bStarted) {
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
    }
    CloseHandle(hToken);
    return bStarted;
}

}  // namespace

bool IsRunAsAdmin()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID pAdmins = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                  0, 0, 0, &pAdmins))
        return false;
    BOOL bMember = FALSE;
    if (!CheckTokenMembership(nullptr, pAdmins, &bMember))
        bMember = FALSE;
    FreeSid(pAdmins);
    return bMember != FALSE;
}

HANDLE GetShellUserToken()
{
    HWND hTray = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!hTray)
        return nullptr;
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hTray, &dwProcessId);
    if (!dwProcessId)
        return nullptr;
    HANDLE hProcess = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, dwProcessId);
    if (!hProcess)
        return nullptr;
    HANDLE hShellToken = nullptr;
    HANDLE hPrimary = nullptr;
    if (OpenProcessToken(hProcess, TOKEN_DUPLICATE, &hShellToken)) {
        if (!DuplicateTokenEx(hShellToken, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary,
                              &hPrimary))
            hPrimary = nullptr;
        CloseHandle(hShellToken);
    }
    CloseHandle(hProcess);
    return hPrimary;
}

bool RunAsShellUser(const wchar_t* szProgram, const wchar_t* szParameters, const wchar_t* szFolder, int nShowCmd)
{
    if (!IsVistaOrLater() || !IsRunAsAdmin())
        return ShellExecuteSucceeded(ShellExecuteW(nullptr, L"open", szProgram, szParameters, szFolder, nShowCmd));
    return StartWithShellToken(szProgram, szParameters, szFolder);
}

bool RunElevated(const wchar_t* szProgram, const wchar_t* szParameters, const wchar_t* szFolder, int nShowCmd)
{
    std::wstring params(szParameters ? szParameters : L"");
    if (IsVistaOrLater() && !IsRunAsAdmin())
        params += L" -Admin";
    return ShellExecuteSucceeded(ShellExecuteW(nullptr, L"runas", szProgram, params.c_str(), szFolder, nShowCmd));
}

bool ShellExecuteRunAs(SHELLEXECUTEINFOW& info, const wchar_t* szProgram, const wchar_t* szParameters, int nShowCmd,
                       ULONG fExtraMask)
{
    info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | fExtraMask;
    info.lpVerb = L"runas";
    info.lpFile = szProgram;
    info.lpParameters = szParameters;
    info.nShow = nShowCmd;
    return ShellExecuteExW(&info) != FALSE;
}

TimedRun RunElevatedHiddenWithTimeout(const wchar_t* szProgram, const wchar_t* szParameters, DWORD dwTimeoutMs)
{
    SHELLEXECUTEINFOW info;
    // A hidden run has nobody to answer the shell's error box.
    if (!ShellExecuteRunAs(info, szProgram, szParameters, SW_HIDE, SEE_MASK_FLAG_NO_UI))
        return {TimedRun::Outcome::NotStarted, GetLastError()};
    // The shell handed the file to something other than a new process.
    if (!info.hProcess)
        return {TimedRun::Outcome::NotStarted, ERROR_INVALID_HANDLE};
    libhelmkit::ScopedHandle process(info.hProcess);
    if (WaitForSingleObject(process.Get(), dwTimeoutMs) == WAIT_TIMEOUT) {
        TerminateProcess(process.Get(), kTimedOutExitCode);
        WaitForSingleObject(process.Get(), kTerminateWaitMs);
        return {TimedRun::Outcome::TimedOut, kTimedOutExitCode};
    }
    DWORD dwExitCode = 0;
    if (!GetExitCodeProcess(process.Get(), &dwExitCode))
        dwExitCode = GetLastError();  // never 0 after a failure
    return {TimedRun::Outcome::Exited, dwExitCode};
}

std::string DescribeTimedRun(const TimedRun& run)
{
    switch (run.outcome) {
    case TimedRun::Outcome::NotStarted:
        return "could not start (error " + std::to_string(run.code) + ")";
    case TimedRun::Outcome::TimedOut:
        return "ended at its time-out";
    case TimedRun::Outcome::Exited:
    default:
        return "exited with code " + std::to_string(run.code);
    }
}

bool RunElevatedAndWait(const wchar_t* szProgram, const wchar_t* szParameters, int nShowCmd)
{
    SHELLEXECUTEINFOW info;
    if (!ShellExecuteRunAs(info, szProgram, szParameters, nShowCmd) || !info.hProcess)
        return false;
    // The handle tells the end; the exit code cannot, since a program may
    // exit with the code STILL_ACTIVE (259) itself.
    libhelmkit::ScopedHandle process(info.hProcess);
    DWORD dwExitCode = STILL_ACTIVE;
    return WaitForSingleObject(process.Get(), INFINITE) == WAIT_OBJECT_0 &&
           GetExitCodeProcess(process.Get(), &dwExitCode) && dwExitCode == 0;
}
