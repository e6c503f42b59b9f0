#include "foundation/libhelmkit/HelmPrivileges.h"

#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "foundation/libhelmkit/HelmSystemLibrary.h"
#include "foundation/libhelmkit/HelmWinVersion.h"

namespace libhelmkit {

namespace {

constexpr DWORD kEnabledAttributes =
    SE_PRIVILEGE_ENABLED | SE_PRIVILEGE_ENABLED_BY_DEFAULT | SE_PRIVILEGE_USED_FOR_ACCESS;

// AdjustTokenPrivileges succeeds even when the token lacks the privilege;
// only the last error (ERROR_NOT_ALL_ASSIGNED) tells.
bool AdjustOnePrivilege(HANDLE hProcess, const char* pszPrivilege, DWORD dwAttributes)
{
    HANDLE hRawToken = nullptr;
    if (!pszPrivilege || !OpenProcessToken(hProcess, TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hRawToken))
        return false;
    ScopedHandle token(hRawToken);
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = dwAttributes;
    if (!LookupPrivilegeValueA(nullptr, pszPrivilege, &privileges.Privileges[0].Luid))
        return false;
    SetLastError(ERROR_SUCCESS);
    if (!AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr))
        return false;
    return GetLastError() == ERROR_SUCCESS;
}

}  // namespace

int SetPrivilege(HANDLE hProcess, const char* pszPrivilege, bool bEnable)
{
    return AdjustOnePrivilege(hProcess, pszPrivilege, bEnable ? kEnabledAttributes : 0) ? 1 : 0;
}

bool AcquireShutdownPrivilege()
{
    return AdjustOnePrivilege(GetCurrentProcess(), "SeShutdownPrivilege", SE_PRIVILEGE_ENABLED);
}

BOOL ShutdownOrRestart(bool bShutdown)
{
    if (IsWindowsNT())
        AcquireShutdownPrivilege();
    return ExitWindowsEx((bShutdown ? EWX_SHUTDOWN : EWX_REBOOT) | EWX_FORCE, 0);
}

BOOL SuspendSystem(bool bHibernate, bool bForce, bool bDisableWakeEvents)
{
    if (GetOSName(nullptr, 0) < OsWinXp64)
        return FALSE;
    if (IsWindowsNT())
        AcquireShutdownPrivilege();
    using SetSuspendStateFn = BOOLEAN(WINAPI*)(BOOLEAN, BOOLEAN, BOOLEAN);
    SystemLibrary powrprof(L"powrprof.dll");
    auto pfnSetSuspendState = powrprof.Proc<SetSuspendStateFn>("SetSuspendState");
    if (!pfnSetSuspendState)
        return FALSE;
    return pfnSetSuspendState(bHibernate, bForce, bDisableWakeEvents) ? TRUE : FALSE;
}

BOOL Hibernate()
{
    return SuspendSystem(true, true, false);
}

}  // namespace libhelmkit
