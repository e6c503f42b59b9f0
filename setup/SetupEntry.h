#pragma once

// The process's start-up and its three roles: the install dialog, the
// uninstall dialog, and the relaunch of the installed uninstaller.

#include <windows.h>

#include <memory>
#include <string>

#include "skinui/WndShadow.h"

class SetupDlg;

// Version of this setup program, as the log shows it.
constexpr char kSetupVersion[] = "1.0.7.2";

// The main dialog object.  Filled before the modal loop; afterwards dropped
// without being destroyed (it lives until the process ends).
extern std::unique_ptr<SetupDlg> g_SetupDialog;
// The drop shadow that the main window's dialog procedure attaches.
extern CWndShadow g_SetupDialogShadow;

// <Documents>\<company>\<data folder>\Log\install.log, folders created.
std::wstring MakeLogPath();

// "setup_test_mode" of the debug ini file is 1.  Once true, the file is no
// longer read.
bool IsTestMode();

void CreateSetupDialog();
void ReleaseSetupDialog();
INT_PTR CALLBACK SetupDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Everything wWinMain does: the log, the command line, then the role.
// Returns the process exit code: the install or uninstall run's outcome
// (RunOutcome), 0 for the relaunch and for a run without a role.
int RunSetup(HINSTANCE hInstance);
