#include "setup/SetupEntry.h"

#include <objbase.h>

#include <cstring>
#include <memory>
#include <new>

#include "foundation/DebugIni.h"
#include "foundation/DocumentsPath.h"
#include "foundation/Log.h"
#include "foundation/WinVersion.h"
#include "resources/resource.h"
#include "setup/DebugInfoWindow.h"
#include "setup/InterruptedInstallFinish.h"
#include "setup/InterruptedInstalls.h"
#include "setup/ProductConfig.h"
#include "setup/Relaunch.h"
#include "setup/RunOutcome.h"
#include "setup/RillvaneDazadSetupDlg.h"
#include "setup/SetupOptions.h"
#include "setup/SingleRunLock.h"
#include "skinui/AppInstance.h"
#include "skinui/LangText.h"
#include "skinui/SkinMessageBox.h"

std::unique_ptr<SetupDlg> g_SetupDialog;
CWndShadow g_SetupDialogShadow;

namespace {

bool s_bTestMode = false;

// Set while SetupDialogProc hides the window: hiding sends the window a
// WM_SHOWWINDOW, which comes back here while the window is still visible.
bool s_bHidingWindow = false;

// Returns the exit code that the dialog's close settled.  The dialog lets
// the one-run lock go once its work is over.
int RunSetupDialog(HINSTANCE hInstance, SingleRunLock& lock)
{
    CoInitialize(nullptr);
    g_hInstance = hInstance;
    CWndShadow::Initialize(hInstance);
    CreateSetupDialog();
    g_SetupDialog->pRunLock = &lock;
    // A window that could not be made ran no work: the run failed, and the
    // log says why.
    if (DialogBoxParamW(hInstance, MAKEINTRESOURCEW(IDD_SETUP_MAIN), nullptr, SetupDialogProc, 0) == -1)
        LogPrintf("The setup window cannot be shown (error %lu).\n", GetLastError());
    const int exitCode = g_SetupDialog->nExitCode;
    ReleaseSetupDialog();
    CoUninitialize();
    LogPrintf("Exit code %d.\n", exitCode);
    return exitCode;
}

// The refusal as a run with a window tells it.  The setup window does not
// exist yet, so the box has no owner; no UI text says this, so it is in
// English.
void ShowSecondRunBox(HINSTANCE hInstance)
{
    g_hInstance = hInstance;
    const std::wstring strProduct = GetProductNameW();
    SelectLanguage(strProduct.c_str(), 0);
    const std::wstring strText = L"Another installation or uninstallation of " + strProduct +
                                 L" is in progress. Please wait until it has finished, then try again.";
    ShowSkinMessageBox(nullptr, strProduct.c_str(), strText.c_str(), GetLangText(E_Text_OK));
}

// Another install or uninstall of this product runs: this one ends before it
// writes or deletes anything.
int RefuseSecondRun(HINSTANCE hInstance, const SingleRunLock& lock)
{
    if (lock.Error())
        LogPrintf("Setup run refused: whether another install or uninstall of this product runs cannot be told "
                  "(error %lu).\n",
                  lock.Error());
    else
        LogPrintf("Setup run refused: another install or uninstall of this product is running.\n");
    if (!IsSilentOption())
        ShowSecondRunBox(hInstance);
    const int exitCode = static_cast<int>(RunOutcome::Failed);
    LogPrintf("Exit code %d.\n", exitCode);
    return exitCode;
}

// One run at a time writes or deletes: the install and the uninstall.  The
// relaunch only copies itself and starts the copy, which takes the lock in
// its turn: holding it here would refuse that copy.
int RunSetupDialogAlone(HINSTANCE hInstance)
{
    auto pLock = std::make_unique<SingleRunLock>(MakeSingleRunLockName());
    if (!pLock->IsTaken())
        return RefuseSecondRun(hInstance, *pLock);
    if (pLock->WasAbandoned())
        LogPrintf("An earlier run ended without letting go of the one-run lock; this run holds it now.\n");
    // An install cut off before its take-back had ended is finished first:
    // under the lock, and before anything judges or touches a folder.
    FinishInterruptedInstalls(InterruptedInstallsKeyPath());
    const int exitCode = RunSetupDialog(hInstance, *pLock);
    // The close lets the lock go as soon as the work is over, before the
    // final report.  A lock it kept stays until the process ends, not just
    // until the dialog does: workers that the close gave up waiting for may
    // still write until then.
    pLock.release();
    return exitCode;
}

} // namespace

std::wstring MakeLogPath()
{
    const std::wstring strSub = GetCompanyProductFolderW() + L"\\Log\\";
    return MakeDocumentsPath(strSub.c_str(), L"install.log", 1);
}

bool IsTestMode()
{
    if (!s_bTestMode)
        s_bTestMode = ReadDebugIniFlag(L"root", L"setup_test_mode");
    return s_bTestMode;
}

void CreateSetupDialog()
{
    // The dialog's members start from zero, whatever their constructors
    // leave alone.
    void* pMemory = ::operator new(sizeof(RillvaneDazadSetupDlg));
    std::memset(pMemory, 0, sizeof(RillvaneDazadSetupDlg));
    g_SetupDialog.reset(new (pMemory) RillvaneDazadSetupDlg);
}

void ReleaseSetupDialog()
{
    // Worker threads may still use the object while the process ends.
    g_SetupDialog.release();
}

INT_PTR CALLBACK SetupDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsUiVisible())
    {
        g_SetupDialogShadow.Create(hwnd, true);
    }
    else
    {
        g_SetupDialogShadow.Create(hwnd, false);
        // The dialog manager shows the window once its queue is idle; refuse
        // that show instead of hiding the window after it appeared.
        if (message == WM_WINDOWPOSCHANGING && lParam)
            reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
        if (!s_bHidingWindow)
        {
            s_bHidingWindow = true;
            ShowWindow(hwnd, SW_HIDE);
            s_bHidingWindow = false;
        }
    }
    if (!g_SetupDialog)
        return 0;
    return g_SetupDialog->DialogProc(hwnd, message, wParam, lParam);
}

int RunSetup(HINSTANCE hInstance)
{
    // No system error box: a very silent run has nobody to answer one, and a
    // known folder on a drive without its medium, or a redirected folder that
    // cannot be reached, would stop the run at "There is no disk in the
    // drive".  The calls that meet such a folder get the error instead.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

    ILog* pLog = GetLogInstance();
    pLog->Init(MakeLogPath().c_str());
    pLog->SetCallback(ForwardLogToInfoWindow);

    LogPrintf("Setup Init. Version %s", kSetupVersion);
    LogPrintf("System Mode : %s", Is64BitWindows() ? "x64" : "x86");
    if (IsTestMode())
        LogPrintf("Test Mode : true\n");

    ParseCommandLine();

    switch (GetSetupMode())
    {
    case SetupMode::Null:
        LogPrintf("Mode is NULL");
        return 0;
    case SetupMode::Relaunch: {
        // At once, whatever the copy's uninstall does: waiting for it would
        // hold open this file, which the copy deletes.  A copy that could
        // not be made or started is this run's own failure.
        const RunOutcome outcome = RelaunchAsUninstaller() ? RunOutcome::Succeeded : RunOutcome::Failed;
        LogPrintf("Exit code %d.\n", static_cast<int>(outcome));
        return static_cast<int>(outcome);
    }
    case SetupMode::Install:
    case SetupMode::Uninstall:
        return RunSetupDialogAlone(hInstance);
    default:
        return 0;
    }
}
