#pragma once
// Token privileges, shutdown and restart, suspend and hibernate.

#include <windows.h>

namespace libhelmkit {

// Enables (with the enabled, enabled-by-default and used-for-access flags)
// or disables the named privilege in the process's token. 1 when the token
// took the change in full, else 0.
int SetPrivilege(HANDLE hProcess, const char* pszPrivilege, bool bEnable);
// SeShutdownPrivilege enabled in the own process's token.
bool AcquireShutdownPrivilege();
// Forced shutdown (bShutdown) or restart; ExitWindowsEx's result.
BOOL ShutdownOrRestart(bool bShutdown);
// SetSuspendState's result; FALSE without doing anything on systems before
// Windows XP 64-Bit (OS code below 10) or when the power library is missing.
BOOL SuspendSystem(bool bHibernate, bool bForce, bool bDisableWakeEvents);
BOOL Hibernate();

}  // namespace libhelmkit
