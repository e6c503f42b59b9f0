// How every run ends: the close handler, the close worker that hands the
// outcome to the statistics service, the cookie-token check it waits for, and
// the report threads started at initialisation.
//
// Everything the close waits for shares one deadline: whatever the
// statistics service does, the window ends and the process exits.  A
// take-back that has begun is the exception: the files it returns are the
// user's, and it is waited for as long as it moves on (TakeBackWatch).

#include "setup/SetupDlg.h"

#include <process.h>
#include <shlwapi.h>

#include "foundation/Log.h"
#include "setup/CloseDeadline.h"
#include "foundation/TextConv.h"
#include "setup/ProductConfig.h"
#include "setup/SetupOptions.h"
#include "setup/SingleRunLock.h"
#include "setup/WebPage.h"
#include "skinui/LangText.h"
#include "skinui/LangTextId.h"
#include "skinui/ButtonColorCtrlEx.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/SkinMessageBox.h"
#include "webstats/SetupStatsClient.h"

namespace {

// The close handler's own wait ends a little after the common deadline, so
// that a close worker that meets the deadline still reports itself done.
constexpr DWORD kCloseGraceMs = 2 * 1000;
constexpr DWORD kCloseWaitStepMs = 200;
constexpr DWORD kTokenWaitStepMs = 500;
constexpr int kTokenWaitTries = 60;
constexpr int kResultReportTries = 10;
constexpr int kStartReportTries = 10;
constexpr int kStartInfoReportTries = 5;
constexpr DWORD kReportRetryMs = 500;
constexpr DWORD kStartInfoWaitStepMs = 300;
constexpr DWORD kStartReportWaitStepMs = 200;
constexpr DWORD kTokenCheckerWaitMs = 2000;
constexpr int kCommentChars = 780;

// True when no worker was started or it has ended; a worker that asks
// counts as ended: it closes as its last step.
bool HasWorkerEnded(HANDLE thread, unsigned threadId)
{
    return !thread || GetCurrentThreadId() == threadId || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
}

// Waits until a thread has ended, at most until the GetTickCount64 value;
// true when it has.  Messages that other threads send to this thread's
// windows are answered meanwhile: a silent uninstall's worker ends the
// dialog from its own close, which waits for the dialog's thread.
bool WaitForThread(HANDLE thread, ULONGLONG until)
{
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const ULONGLONG left = until > now ? until - now : 0;
        const DWORD waitMs = left < INFINITE ? static_cast<DWORD>(left) : INFINITE - 1;
        const DWORD result = MsgWaitForMultipleObjects(1, &thread, FALSE, waitMs, QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + 1)
            return result == WAIT_OBJECT_0;
        // Delivers the sent messages only; posted ones stay for the dialog's
        // own loop.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// A pause that still answers what other programs send this thread's
// windows (the end of the session is asked that way).
void AnswerSentMessagesFor(DWORD ms)
{
    const ULONGLONG until = GetTickCount64() + ms;
    for (ULONGLONG now = GetTickCount64(); now < until; now = GetTickCount64()) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_SENDMESSAGE) !=
            WAIT_OBJECT_0)
            return;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// The same for a worker, which may have ended (or never started): true at
// once.  A worker's own close request (a silent uninstall closes from its
// worker) never waits for itself.
bool WaitForWorker(HANDLE thread, unsigned threadId, const char* name, ULONGLONG until)
{
    if (HasWorkerEnded(thread, threadId))
        return true;
    LogPrintf("Waiting for the %s worker to finish.\n", name);
    return WaitForThread(thread, until);
}

} // namespace

void SetupDlg::OnBtnClose()
{
    if (!bInstallMode && bUninstallDone && !IsFromWinStore()) {
        std::string address = GetUninstallFeedbackUrl();
        if (!address.empty()) {
            const HINSTANCE result = OpenWebPage(AnsiToWide(AppendClickParams(address)));
            g_ShellExeReturn = static_cast<int>(reinterpret_cast<INT_PTR>(result));
        }
    }
    g_ExitReason = "botton";
    SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void SetupDlg::CloseWithReason(std::string reason)
{
    g_ExitReason = reason;
    SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void SetupDlg::CollectUninstallFeedback()
{
    strUninstallReason.clear();
    strUninstallComment.clear();
    for (const ReasonItem& item : vecReasonItems) {
        if (!item.pCheck || !item.pCheck->GetCheck())
            continue;
        // The statistics take the English text whatever language is shown.
        strUninstallReason = GetEnglishText(item.reason.nTextId);
        if ((item.reason.nFlags & UninstallReason::HasCommentBox) && item.hComment) {
            wchar_t comment[kCommentChars] = {};
            GetWindowTextW(item.hComment, comment, kCommentChars);
            strUninstallComment = comment;
        }
        break;
    }
}

int SetupDlg::OnCloseRequest()
{
    // The question's own message loop delivers a close request that comes
    // while it is open (a second WM_CLOSE): its answer decides for both.
    if (bCancelQuestionOpen) {
        LogPrintf("Close request while the cancel question is open: left to its answer.\n");
        return 0;
    }
    // Any other box of the window (a failure, a refusal, the folder dialog)
    // is answered first: a close under it would end the run while the
    // flow behind the box waits for its answer, half done.
    if (HasOpenBox()) {
        LogPrintf("Close request while a box of the window is open: left to the box.\n");
        return 0;
    }
    if (bInstallMode && !IsSilentOption() && eInstall != E_Install_Finished && eInstall != E_Install_Failed) {
        // Past its commit point the install can no longer be cancelled:
        // nothing is asked, and the run ends as the install ends.
        if (HoldInstallForQuestion()) {
            bCancelQuestionOpen = true;
            const int answer = AskSkinMessageBox(m_hWnd, GetProductNameW().c_str(),
                                                 GetLangText(E_Text_ConfirmCancel), GetLangText(E_Text_Yes),
                                                 GetLangText(E_Text_No));
            bCancelQuestionOpen = false;
            ReleaseInstallHold(answer == 1629);
            if (answer != 1629) {
                g_ExitReason = "";
                return 0;
            }
        }
    }
    // A confirmed close ends the automatic start for good, and the window
    // is closing: its install button shows that it takes no press.
    KillTimer(m_hWnd, TIMER_AUTO_START);
    if (pBtnInstall) {
        pBtnInstall->SetEnabled(false);
        InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    // A close while the install runs cuts it short: the package step stops
    // at the engine's next report instead of at the end of the process. A
    // close after the worker has passed its package step lets it finish.
    RequestInstallCancel();
    // A second close request (a button pressed while the first one waits)
    // only waits for the first.
    const bool first = StartCloseDeadline(kCloseDeadlineMs);

    // Work that is over lets the next run in before the window goes: a
    // script starts its next step as soon as it sees the window go.
    LetGoOfRunLockOnceWorkIsOver();
    ShowWindow(m_hWnd, SW_HIDE);
    bStop = 1;
    // The close worker ends by itself at the deadline; should an upload hang
    // past it, the window still ends a little later.
    const ULONGLONG hardStop = GetTickCount64() + CloseDeadlineRemainingMs() + kCloseGraceMs;
    // The result report says how the work ended: the install or uninstall
    // worker finishes first, as long as the report still keeps its own time.
    // (The uninstall page shows its finish button before the worker has
    // reported and deleted the per-user data.)
    if (!WaitForWorkers(GetTickCount64() + CloseDeadlineRemainingAfterMs(ResultReportReserveMs())))
        LogPrintf("The worker is still running; the final report goes first.\n");
    LetGoOfRunLockOnceWorkIsOver();
    if (first) {
        bReportDone = 0;
        _beginthreadex(nullptr, 0, ReportThreadProc, this, 0, nullptr);
    }
    while (!bReportDone && GetTickCount64() < hardStop)
        AnswerSentMessagesFor(kCloseWaitStepMs);
    if (!bReportDone)
        LogPrintf("Final report not finished before the close deadline.\n");
    // Nothing of the worker (its log lines, its page update, its result)
    // may run into the end of the dialog and of the process; a take-back
    // under way is never cut off at the deadline.
    const bool workersDone = WaitForWorkers(hardStop) || WaitForTakeBack();
    if (!workersDone)
        LogPrintf("The worker did not finish before the close deadline.\n");
    // A worker still running may leave its work half done: whatever it
    // would report later, the run has not succeeded.
    nExitCode = static_cast<int>(workersDone ? eRunOutcome.load() : RunOutcome::Failed);

    if (DeletesStoreFoldersAtClose())
        RemoveDataFolders();
    // A worker that is still running may still change the disk or the
    // registry: the lock then stays until the process ends.
    if (workersDone)
        LetGoOfRunLock();
    EndDialog(m_hWnd, 0);
    return 0;
}

bool SetupDlg::DeletesStoreFoldersAtClose() const
{
    return !bInstallMode && bFromStore;
}

void SetupDlg::LetGoOfRunLockOnceWorkIsOver()
{
    const bool workersEnded = HasWorkerEnded(hInstallThread, nInstallThreadId) &&
                              HasWorkerEnded(hUninstallThread, nUninstallThreadId);
    if (workersEnded && !DeletesStoreFoldersAtClose())
        LetGoOfRunLock();
}

void SetupDlg::LetGoOfRunLock()
{
    if (pRunLock && pRunLock->LetGo())
        LogPrintf("The work is over: the one-run lock is let go.\n");
}

bool SetupDlg::WaitForTakeBack()
{
    if (HasWorkerEnded(hInstallThread, nInstallThreadId) || !takeBackWatch.HoldsClose())
        return false;
    LogPrintf("The close deadline has passed while the take-back runs: the close waits for it to end.\n");
    for (;;) {
        const DWORD untilStalled = takeBackWatch.MsUntilStalled();
        if (untilStalled == 0) {
            LogPrintf("The take-back has made no progress for %u s: the close stops waiting for it.\n",
                      static_cast<unsigned>(takeBackWatch.StallBoundMs() / 1000));
            return false;
        }
        if (WaitForThread(hInstallThread, GetTickCount64() + untilStalled))
            return WaitForWorkers(GetTickCount64());
    }
}

bool SetupDlg::WaitForWorkers(ULONGLONG until)
{
    const bool installDone = WaitForWorker(hInstallThread, nInstallThreadId, "install", until);
    const bool uninstallDone = WaitForWorker(hUninstallThread, nUninstallThreadId, "uninstall", until);
    return installDone && uninstallDone;
}

int SetupDlg::ReportAndWait()
{
    bReportDone = 0;
    for (int i = 0; i < kTokenWaitTries && !bTokenDone && BeforeCloseDeadline(); ++i)
        SleepBeforeCloseDeadline(kTokenWaitStepMs);

    if (pStats) {
        if (GetSetupMode() == SetupMode::Install) {
            if (g_AutoRunApp)
                g_RunApp = 0;
            pStats->SetInstallOptions(g_AddPlan != 0, g_CreateDesktop != 0, g_AutoInstall != 0, g_RunApp != 0,
                                      g_ChangeInstallPath != 0, g_AutoRunApp != 0, IsSilentOption(),
                                      g_ShellExeReturn);
        } else {
            UninstallStatsInfo info;
            info.keep_config = bKeepConfig != 0;
            info.silent = IsSilentOption();
            info.reason = WideToOem(strUninstallReason);
            info.detail = WideToUtf8(strUninstallComment);
            info.shellexe_return = g_ShellExeReturn;
            pStats->SetUninstallInfo(info);
        }
        // A quick silent run can reach its close while the start report is
        // still on its way; ending the process then would lose it, and the
        // service would see a result without a start.  The start report's
        // profile fetch ends early enough for its upload to fit in this wait
        // (ProfileFetchTimeLeftMs); the result report keeps its own upload's
        // time.
        while (!pStats->IsStartReportDone() && CloseDeadlineRemainingAfterMs(ResultReportReserveMs()) > 0)
            SleepBeforeCloseDeadline(kStartReportWaitStepMs);
        for (int i = 0; i < kResultReportTries && BeforeCloseDeadline(); ++i) {
            if (pStats->SendResultReport())
                break;
            SleepBeforeCloseDeadline(kReportRetryMs);
        }
        while (!pStats->IsStartInfoDone() && BeforeCloseDeadline())
            SleepBeforeCloseDeadline(kStartInfoWaitStepMs);
    }
    bReportDone = 1;
    return 0;
}

int SetupDlg::CheckCookieToken()
{
    const std::wstring installPath = strInstallPath();
    if (installPath.empty())
        return 0;
    bTokenDone = 0;
    std::string folder;
    WideToAnsiString(installPath, folder);
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';

    const std::wstring checker = AnsiToWide(folder) + L"devcon.exe";
    if (!PathFileExistsW(checker.c_str())) {
        LogPrintf("TokenChecker not found,wait 2 s\n");
        Sleep(kTokenCheckerWaitMs);
        if (!PathFileExistsW(checker.c_str())) {
            LogPrintf("TokenChecker not found,%s\n", folder.c_str());
            WIN32_FIND_DATAA data;
            HANDLE find = FindFirstFileA((folder + "*.exe").c_str(), &data);
            if (find == INVALID_HANDLE_VALUE) {
                LogPrintf("get install file list not fail\n");
            } else {
                std::string names;
                do {
                    const std::string name = data.cFileName;
                    if (name != "." && name != "..")
                        names += name + "|";
                } while (FindNextFileA(find, &data));
                FindClose(find);
                if (names.empty())
                    LogPrintf("empty\n");
                else
                    LogPrintf("%s\n", names.c_str());
            }
        }
    }
    if (pStats)
        pStats->GetTokenFromCookies(folder);
    bTokenDone = 1;
    return 0;
}

unsigned __stdcall ReportThreadProc(void* dialog)
{
    if (dialog)
        static_cast<SetupDlg*>(dialog)->ReportAndWait();
    return 0;
}

unsigned __stdcall CookieTokenThreadProc(void* dialog)
{
    if (dialog)
        static_cast<SetupDlg*>(dialog)->CheckCookieToken();
    return 0;
}

unsigned __stdcall StartReportThreadProc(void* statsClient)
{
    auto* stats = static_cast<SetupStatsClient*>(statsClient);
    if (!stats)
        return 0;
    for (int i = 0; i < kStartReportTries; ++i) {
        if (stats->SendStartReport())
            break;
        Sleep(kReportRetryMs);
    }
    stats->SetStartReportDone();
    return 0;
}

unsigned __stdcall StartInfoReportThreadProc(void* statsClient)
{
    auto* stats = static_cast<SetupStatsClient*>(statsClient);
    if (!stats)
        return 0;
    for (int i = 0; i < kStartInfoReportTries; ++i) {
        if (stats->SendStartInfoReport())
            break;
        Sleep(kReportRetryMs);
    }
    stats->SetStartInfoDone();
    return 0;
}
