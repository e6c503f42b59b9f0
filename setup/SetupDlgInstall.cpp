// The install run: the install button and the target checks on the UI
// thread, the install worker, the package step and its progress handler,
// the preparation and the after-install steps.

#include "setup/SetupDlg.h"

#include <process.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "foundation/FileWorkProgress.h"
#include "foundation/Folders.h"
#include "foundation/Identifiers.h"
#include "foundation/Log.h"
#include "foundation/RegValues.h"
#include "foundation/TextConv.h"
#include "foundation/WinVersion.h"
#include "foundation/ShellFolders.h"
#include "foundation/PathUtil.h"
#include "foundation/RunProgram.h"
#include "foundation/SysServices.h"
#include "package/PackageError.h"
#include "package/PackageUnpacker.h"
#include "package/PayloadItems.h"
#include "setup/CreatedFolders.h"
#include "setup/FolderJudgement.h"
#include "setup/FreeSpaceRule.h"
#include "setup/InstallFolder.h"
#include "setup/InstallPathRoom.h"
#include "setup/InstallTarget.h"
#include "setup/InterruptedInstallFinish.h"
#include "setup/InterruptedInstalls.h"
#include "setup/ProductConfig.h"
#include "setup/ShortcutInfo.h"
#include "setup/ProductProcesses.h"
#include "setup/ProgressText.h"
#include "setup/Relaunch.h"
#include "setup/SetupOptions.h"
#include "setup/TakeBackProgress.h"
#include "setup/TakeBackSequence.h"
#include "setup/UninstallEntryValues.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/LangText.h"
#include "skinui/LangTextId.h"
#include "skinui/SkinMessageBox.h"
#include "skinui/StaticCtrl.h"
#include "webstats/SetupStatsClient.h"

namespace {

// The items' names below the install folder, in the package's order.
std::vector<std::wstring> ItemNames(const PayloadItems& payload)
{
    std::vector<std::wstring> names;
    names.reserve(payload.items.size());
    for (const PayloadItem& item : payload.items)
        names.push_back(item.strPath);
    return names;
}

constexpr DWORD kReportPauseMs = 200;

enum UnpackNotify
{
    kUnpackStarted = 0,
    kUnpackSucceeded = 1,
    kUnpackFailed = 2,
    kProgressFromMemory = 3,
    kEngineProgress = 100,
};

bool IsChecked(CheckButtonCtrlEx* box)
{
    return box && box->GetCheck();
}

std::wstring ReadWindowText(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

// The install steps work below the folder: it must be a full path with room
// for the deepest folder they make themselves.
bool HasRoomForInstallSteps(const std::wstring& folder)
{
    return !MakeAsideFolderPath(folder, AnsiToWide(CreateGuidString())).empty();
}

// The worker's own close request is posted, never sent: the close waits for
// the worker, which must not wait for the close. A close already under way
// (it waits for the worker too) keeps its reason.
void RequestCloseFromWorker(SetupDlg& dialog, const char* reason)
{
    if (dialog.bStop)
        return;
    g_ExitReason = reason;
    if (HWND window = dialog.GetHwnd())
        PostMessageW(window, WM_CLOSE, 0, 0);
}

} // namespace

unsigned __stdcall InstallThreadProc(void* dialog)
{
    if (!dialog)
        return static_cast<unsigned>(-1);
    static_cast<SetupDlg*>(dialog)->InstallWorker();
    return 0;
}

void SetupDlg::OnBtnInstall()
{
    KillTimer(m_hWnd, TIMER_AUTO_START);
    LogPrintf("SetupDlg::OnBtnInstall, eInstall(%d).\n", eInstall.load());
    const int state = eInstall;
    if (state == E_Install_Finished) {
        g_RunApp = 1;
        LaunchProduct(L" --installmode");
        SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return;
    }
    if (state != E_Install_Welcome && state != E_Install_Failed) {
        LogPrintf("OnBtnInstall(what ?\?\?)");
        return;
    }
    if (!CheckInstallTarget()) {
        // Nobody is there to choose another folder: the run has failed. A
        // user may choose one, or close the window, which cancels the run.
        if (IsSilentOption()) {
            eRunOutcome = RunOutcome::Failed;
            CloseWithReason("silent");
        }
        return;
    }
    LogPrintf("OnBtnInstall(OnInstall)");
    RelayoutOptions(false);
    if (pChkCustom)
        pChkCustom->SetVisible(false);
    if (pLblVersion)
        pLblVersion->SetVisible(false);
    if (!IsSilentOption()) {
        nCfgFlag = 0;
        if (IsChecked(pChkDesktop))
            nCfgFlag |= 1;
        if (IsChecked(pChkJoinPlan))
            nCfgFlag |= 2;
    }
    if (state == E_Install_Failed)
        UpdateCtrlStatus(E_Install_Installing);
    eInstall = E_Install_Installing;
    nPhase = 0;
    if (!g_RenderThread)
        g_RenderThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RenderThreadProc, this, 0, nullptr));
    StartInstallWorker();
}

void SetupDlg::StartInstallWorker()
{
    // Another try after a failed install: the earlier worker has ended.
    if (hInstallThread) {
        WaitForSingleObject(hInstallThread, INFINITE);
        CloseHandle(hInstallThread);
    }
    {
        std::lock_guard<std::mutex> lock(mtxInstallCancel);
        bInstallCommitted = false;
    }
    takeBackWatch.Rearm();
    bFailureBoxDue = false;
    unsigned threadId = 0;
    hInstallThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, InstallThreadProc, this, 0, &threadId));
    nInstallThreadId = hInstallThread ? threadId : 0;
    if (!hInstallThread) {
        LogPrintf("The install worker could not be started.\n");
        eRunOutcome = RunOutcome::Failed;
    }
}

namespace {

// The cancel itself; the caller holds the dialog's cancel lock.
bool CancelInstallLocked(SetupDlg& dialog)
{
    if (!dialog.bInstallMode || dialog.eInstall != E_Install_Installing || dialog.bCancelInstall)
        return false;
    if (dialog.bInstallCommitted) {
        LogPrintf("Close request after the package step: the install finishes first.\n");
        return false;
    }
    dialog.bCancelInstall = 1;
    LogPrintf("Install cancelled by the close request.\n");
    return true;
}

} // namespace

bool SetupDlg::RequestInstallCancel()
{
    std::lock_guard<std::mutex> lock(mtxInstallCancel);
    return CancelInstallLocked(*this);
}

bool SetupDlg::PassInstallCancelPoint()
{
    std::unique_lock<std::mutex> lock(mtxInstallCancel);
    // A question still open may yet cancel the install: it is not committed
    // to while its answer is outstanding.
    if (bInstallHeld)
        LogPrintf("The install holds before it commits: the cancel question is open.\n");
    cvInstallHold.wait(lock, [this] { return !bInstallHeld; });
    if (bCancelInstall)
        return false;
    bInstallCommitted = true;
    return true;
}

bool SetupDlg::HoldInstallForQuestion()
{
    std::lock_guard<std::mutex> lock(mtxInstallCancel);
    if (bInstallCommitted && eInstall == E_Install_Installing)
        return false;
    // Also before an install has started: one started behind the question
    // holds at its first step.
    bInstallHeld = true;
    return true;
}

void SetupDlg::ReleaseInstallHold(bool cancel)
{
    {
        std::lock_guard<std::mutex> lock(mtxInstallCancel);
        // Cancelled before the worker is let go: it cannot slip past its
        // commit point between the answer and the cancel.
        if (cancel)
            CancelInstallLocked(*this);
        bInstallHeld = false;
    }
    cvInstallHold.notify_all();
}

void SetupDlg::WaitWhileInstallHeld()
{
    std::unique_lock<std::mutex> lock(mtxInstallCancel);
    if (bInstallHeld)
        LogPrintf("The install holds at its next step: the cancel question is open.\n");
    cvInstallHold.wait(lock, [this] { return !bInstallHeld; });
}

bool SetupDlg::CheckInstallTarget()
{
    const std::wstring title = AnsiToWide(packageHeader.GetProductName());
    // The folder offered until now; a refused candidate leaves it offered.
    const std::wstring offered = strInstallPath();
    // A silent run has nobody to press a button: the reason goes to the log,
    // the result report says the run failed and why, and the run closes
    // itself.
    auto refuse = [&](int textId, const char* error, const std::string& reason) {
        installFolder.Name(offered);
        LogPrintf("Install target refused: %s.\n", reason.c_str());
        if (IsSilentOption())
            ReportRefusedInstall(error);
        else
            ShowSkinMessageBox(m_hWnd, title.c_str(), GetLangText(textId), GetLangText(E_Text_OK));
        return false;
    };

    // The product would be installed under an entry that cannot be made, or
    // one key further down: nothing could ever remove it.
    const std::string entry = GetUninstallEntryName();
    if (bPackageHeaderRead && !IsUninstallKeyName(entry)) {
        LogPrintf("Broken package: its product name (%s) cannot name an uninstall entry.\n", entry.c_str());
        return RefuseBrokenPackage();
    }
    // The folder is judged against the items the extraction writes, read by
    // the handler that extracts them: a package that handler cannot list
    // would fail the step, so nothing is made for it.
    strPackageLongestItem.clear();
    vecPackageItems.clear();
    PayloadItems payload;
    if (!strSetupFile.empty()) {
        payload = ListPayloadItems(strSetupFile);
        if (!payload.bListed) {
            LogPrintf("Broken package: its items cannot be listed.\n");
            return RefuseBrokenPackage(static_cast<int>(payload.eError));
        }
        strPackageLongestItem = payload.LongestItem();
        vecPackageItems = ItemNames(payload);
    }
    if (packageHeader.Is64Bit() && !Is64BitWindows()) {
        LogPrintf("OnBtnInstall(MySkinMessagxBox)");
        return refuse(E_Text_Need64BitOs, "Need64BitOsError", "64-bit Windows required");
    }
    if (!IsOsSupported()) {
        LogPrintf("OnBtnInstall(MySkinMessagxBox)");
        return refuse(E_Text_OsNotSupported, "OsNotSupportedError", "Windows version not supported");
    }
    if (!CanInstall()) {
        LogPrintf("OnBtnInstall(MySkinMessagxBox)");
        return refuse(E_Text_OsNotSupported, "InstallNotAllowedError", "install not allowed");
    }

    std::wstring candidate = offered;
    if (!IsSilentOption() && hPathEdit)
        candidate = ReadWindowText(hPathEdit);
    // A path is refused whole rather than cut to a folder nobody chose.
    if (candidate.size() >= MAX_PATH) {
        LogPrintf("Install Path Info : %u characters, a folder path holds fewer than %d.",
                  static_cast<unsigned>(candidate.size()), MAX_PATH);
        return refuse(E_Text_InvalidPath, "InvalidPathError", "install folder path too long");
    }
    std::string candidateText;
    WideToAnsiString(candidate, candidateText);
    LogPrintf("Install Path Info : %s .", candidateText.c_str());
    // From here on the folder has one name: the one that is judged is the
    // one that is made, installed into, recorded and later deleted.
    InstallFolder& folder = installFolder;
    const std::string unnamed = folder.Resolve(candidate);
    if (!folder.Named().empty() && folder.Named() != candidate) {
        WideToAnsiString(folder.Named(), candidateText);
        LogPrintf("Install folder in its full form: (%s).\n", candidateText.c_str());
    }
    if (!unnamed.empty())
        return refuse(E_Text_InvalidPath, "InvalidPathError", unnamed);
    const std::wstring& named = folder.Named();
    if (folder.Path() != named) {
        WideToAnsiString(folder.Path(), candidateText);
        LogPrintf("Install folder as it is reached: (%s).\n", candidateText.c_str());
    }
    // Before anything is created: what the install writes below the folder
    // must be removable again by its path.
    const std::string overflow = DescribeInstallPathOverflow(folder.Path(), strPackageLongestItem);
    if (!overflow.empty())
        return refuse(E_Text_InvalidPath, "InvalidPathError", overflow);
    // Before anything is created: the uninstall deletes this folder whole.
    const InstallTargetVerdict verdict = JudgeInstallFolder(folder);
    if (!verdict.allowed)
        return refuse(E_Text_InvalidPath, verdict.error.c_str(), verdict.reason);
    // Before anything is changed: the package writes nothing through a link
    // in an earlier install's folder.
    const std::string linked = DescribeLinkOnItemPaths(folder.Path(), payload.items);
    if (!linked.empty())
        return refuse(E_Text_InvalidPath, "InvalidPathError", linked);

    // Folders made for a target that is then refused are taken back.
    CreatedFolders created;
    created.Create(folder.Path());
    if (!PathFileExistsW(folder.Path().c_str()))
        return refuse(E_Text_InvalidPath, "InvalidPathError", "install folder cannot be created");

    // Held as soon as it is made: from here on its path leads to the
    // folder judged and made, whatever is renamed or linked meanwhile.
    const std::string unheld = folder.Hold();
    if (!unheld.empty())
        return refuse(E_Text_InvalidPath, "InvalidPathError", unheld);

    // The files in the folder (an earlier install's) stay on the drive until
    // the install has succeeded: the payload goes beside them in full. Its
    // items are counted as the folder's volume allocates them.
    const bool keepsFiles = HoldsAnything(folder.Path(), GetProductFiles());
    const uint64_t clusterBytes = GetClusterBytes(folder.Path());
    LogPrintf("FreeSpace Count : %u items in clusters of %llu bytes .", static_cast<unsigned>(payload.items.size()),
              static_cast<unsigned long long>(clusterBytes));
    const uint64_t requiredMB = GetRequiredSpaceForItemsMB(packageHeader.GetPayloadSize(), payload.items,
                                                           clusterBytes, keepsFiles, folder.Path());
    LogPrintf("FreeSpace Need : %llu MB%s .", static_cast<unsigned long long>(requiredMB),
              keepsFiles ? " beside the folder's files, which stay until the install has succeeded" : "");
    // Measured on the folder itself: a share, a device path or a volume
    // mounted in a folder of another drive has room of its own.
    const long long freeMB = GetDiskFreeMB(folder.Path());
    LogPrintf("FreeSpace Info : %lld MB in %s .", freeMB, candidateText.c_str());
    if (!HasEnoughSpace(freeMB, requiredMB))
        return refuse(E_Text_NotEnoughSpace, "NotEnoughSpaceError", "not enough free space");

    // From here on the folders made are the install's, with those the
    // folder dialog made on the way to it: a failed or cancelled install
    // takes them back.
    created.TakeOverOnPathOf(browseMadeFolders, folder.Path());
    RecordTakeBack(folder, created);
    // The folder the user named, by the name given or by the one it is
    // reached by: another name of the folder offered is no change.
    if (named != offered && folder.Path() != offered)
        g_ChangeInstallPath = 1;
    return true;
}

InstallTargetVerdict SetupDlg::JudgeInstallFolder(const InstallFolder& chosen)
{
    const std::wstring& folder = chosen.Path();
    InstallTargetFacts facts;
    facts.folder = folder;
    facts.named = chosen.Named();
    std::string own;
    if (GetInstallLocation(GetUninstallEntryName(), own))
        facts.ownLocation = AnsiToWide(own);
    facts.oldLocation = AnsiToWide(FindOldInstallPath());
    // An install there would hold the copy its uninstall runs from.
    facts.setupFolders = GetSetupOwnFolders();
    // The folder is walked by its text and by where it leads: a link in a
    // parent or another drive letter shows another folder's content there.
    const std::vector<std::wstring> movedNames = GetProductFiles();
    facts.holdsAnything = [&](const FolderNames& names) {
        return HoldsAnything(folder, movedNames) || HoldsAnything(names.final, movedNames);
    };
    return JudgeInstallTarget(facts, GetProtectedFolders());
}

std::string SetupDlg::FallBackToDefaultFolder()
{
    const std::wstring fallback = GetDefaultInstallPath();
    // The chosen folder is no longer the install's: the default takes its
    // place as it stands, and is resolved and judged below.
    InstallFolder& folder = installFolder;
    folder.Name(fallback);
    // A default folder without room for the install steps fails the package
    // step itself, as any such folder does.
    if (!HasRoomForInstallSteps(fallback)) {
        installTakeBack.Forget();
        return std::string();
    }
    const std::string unnamed = folder.Resolve(fallback);
    if (!unnamed.empty()) {
        folder.Name(fallback);
        LogPrintf("Install target refused: %s.\n", unnamed.c_str());
        installTakeBack.Forget();
        return "InvalidPathError";
    }
    const std::string overflow = DescribeInstallPathOverflow(folder.Path(), strPackageLongestItem);
    if (!overflow.empty()) {
        LogPrintf("Install target refused: %s.\n", overflow.c_str());
        installTakeBack.Forget();
        return "InvalidPathError";
    }
    const InstallTargetVerdict verdict = JudgeInstallFolder(folder);
    if (!verdict.allowed) {
        LogPrintf("Install target refused: %s.\n", verdict.reason.c_str());
        installTakeBack.Forget();
        return verdict.error;
    }
    // Made here rather than by the package step, so that a failure takes
    // back the folders this install made.
    CreatedFolders created;
    created.Create(folder.Path());
    const std::string unheld = folder.Hold();
    if (!unheld.empty()) {
        LogPrintf("Install target refused: %s.\n", unheld.c_str());
        installTakeBack.Forget();
        return "InvalidPathError";
    }
    RecordTakeBack(folder, created);
    return std::string();
}

void SetupDlg::ReleaseInstallFolder()
{
    installFolder.Release();
}

void SetupDlg::RecordTakeBack(const InstallFolder& folder, CreatedFolders& made)
{
    // Only what the step writes is taken back: in an earlier install's
    // folder its files are put back afterwards (ReplacedFiles), and a folder
    // this run had to make again, even one an entry names, goes as any new
    // one does.
    installTakeBack.Record(folder, made);
}

void SetupDlg::ReportRefusedInstall(const std::string& error, int errorCode)
{
    if (!pStats)
        return;
    pStats->OnWorkStarted();
    pStats->OnWorkFinished(false, errorCode, error, false);
}

bool SetupDlg::RefuseBrokenPackage(int errorCode)
{
    SetPackageErrorCode(errorCode);
    LogPrintf("Install failed: package error %d (%s).\n", GetPackageErrorCode(), GetPackageErrorName().c_str());
    // Nothing was written: there is nothing to take back first.
    TellInstallFailed();
    // Choosing again changes nothing: the run has failed, whoever runs it.
    eRunOutcome = RunOutcome::Failed;
    ReportRefusedInstall(GetPackageErrorName(), GetPackageErrorCode());
    return false;
}

namespace {

// What the run's own take-back says of each stage, and how the run's
// journal ends with it.
class FailedInstallReport final : public TakeBackReport
{
public:
    FailedInstallReport(InstallJournal& journal, std::string folderText, size_t replaced)
        : m_journal(journal), m_folderText(std::move(folderText)), m_replaced(replaced)
    {
    }

    void PutBack(bool allBack, const std::vector<std::wstring>& notBack,
                 const std::vector<std::wstring>& atRestart) override
    {
        for (const std::wstring& path : atRestart)
            LogPrintf("In use, removed at the next restart: (%s).\n", WideToAnsi(path).c_str());
        if (allBack) {
            if (m_replaced != 0)
                LogPrintf("Put back the %u files that the failed install had replaced in (%s).\n",
                          static_cast<unsigned>(m_replaced), m_folderText.c_str());
            return;
        }
        LogPrintf("Could not put back %u of the %u files that the failed install had replaced in (%s); they stay in "
                  "its folder %s.\n",
                  static_cast<unsigned>(notBack.size()), static_cast<unsigned>(m_replaced), m_folderText.c_str(),
                  WideToAnsi(kAsideFolderName).c_str());
        for (const std::wstring& name : notBack)
            LogPrintf("Not put back: (%s).\n", WideToAnsi(name).c_str());
    }

    void WrittenTakenBack(bool clean) override
    {
        if (clean)
            LogPrintf("Took back what the failed install wrote into (%s).\n", m_folderText.c_str());
        else
            LogPrintf("Could not take back all that the failed install wrote into (%s).\n", m_folderText.c_str());
    }

    bool EndRecord(std::vector<std::wstring>& madeFoldersLeft) override
    {
        // Without a journal the take-back removed the made folders itself.
        if (m_journal.IsOpen())
            madeFoldersLeft = m_journal.End(true);
        for (const std::wstring& folder : madeFoldersLeft)
            LogPrintf("A folder the failed install made stays, as it is not empty or no longer the folder made: "
                      "(%s).\n",
                      WideToAnsi(folder).c_str());
        return true;
    }

    void KeepRecord(const std::vector<std::wstring>&) override
    {
        if (!m_journal.IsOpen())
            return;
        m_journal.Keep();
        LogPrintf("The install's journal stays: the next run finishes its take-back.\n");
    }

private:
    InstallJournal& m_journal;
    const std::string m_folderText;
    const size_t m_replaced;
};

} // namespace

void SetupDlg::TakeBackFailedInstall()
{
    FailedInstallReport report(installJournal, WideToAnsi(strInstallPath()), replacedFiles.Count());
    TakeBackInstall(installTakeBack, replacedFiles, installFolder, report);
    installTakeBack.Forget();
}

void SetupDlg::BeginInstallJournal(const InstallFolder& chosen, const std::wstring& asideBelow)
{
    const bool begun = installJournal.Begin(chosen, asideBelow, InterruptedInstallsKeyPath());
    // Told even when it could not be made: no earlier file moves without
    // its entry on the disk, so the step then fails at the first one,
    // before anything moved.
    installTakeBack.SetJournal(&installJournal);
    replacedFiles.SetJournal(&installJournal);
    if (!begun) {
        LogPrintf("The install's journal could not be made in (%s) (error %lu): should this run be cut off, the "
                  "next one cannot finish it.\n",
                  WideToAnsi(chosen.Path()).c_str(), installJournal.LastError());
        return;
    }
    // Every name the step may replace, with its place aside, goes to the
    // disk with the one flush before the first move; only a move it does
    // not foresee costs a flush of its own.
    // As the check listed them; a run that did not pass the check lists
    // them here.
    if (vecPackageItems.empty() && !strSetupFile.empty())
        vecPackageItems = ItemNames(ListPayloadItems(strSetupFile));
    replacedFiles.Plan(vecPackageItems);
    if (!installJournal.Publish())
        LogPrintf("The install's journal could not be named on the machine (error %lu): should this run be cut "
                  "off, the next one cannot find it.\n",
                  installJournal.LastError());
}

void SetupDlg::EndInstallJournal()
{
    if (installJournal.IsOpen())
        installJournal.End(false);
}

void SetupDlg::DiscardReplacedFiles()
{
    const size_t count = replacedFiles.Count();
    std::vector<std::wstring> atRestart;
    replacedFiles.Discard(atRestart);
    if (count != 0)
        LogPrintf("Removed the %u files that the install replaced.\n", static_cast<unsigned>(count));
    for (const std::wstring& path : atRestart)
        LogPrintf("In use, removed at the next restart: (%s).\n", WideToAnsi(path).c_str());
}

void SetupDlg::EndFailedInstall(int errorCode, const std::string& errorName, bool cancelled)
{
    if (takeBackWatch.Begin()) {
        {
            // Each file and folder it reaches shows the close that it moves
            // on, and counts the page's progress back as the files return.
            const int from = nProgress;
            const size_t items = installTakeBack.Count() + replacedFiles.Count();
            const FileWorkWatch steps(takeBackWatch.LastStep(), [this, from, items](size_t done) {
                SetInstallProgress(TakeBackProgress(from, items, done));
            });
            TakeBackFailedInstall();
        }
        takeBackWatch.End();
    } else {
        LogPrintf("The run ends before its take-back began: what the install changed is left to the next run.\n");
    }
    HoldSessionEnd(false);
    ReleaseInstallFolder();
    // The page state goes before the controls: a late start frame that is
    // hiding the installing page's controls reads the state afterwards and
    // puts the finished page's back.
    bInstallOk = 0;
    eRunOutcome = cancelled ? RunOutcome::Cancelled : RunOutcome::Failed;
    eInstall = E_Install_Finished;
    UpdateCtrlStatus(E_Install_Finished);
    // Told only now, by the window's thread: the folder is as it was, and
    // nothing waits for the person who answers the box.
    if (bFailureBoxDue.exchange(false) && m_hWnd)
        PostMessageW(m_hWnd, WM_SETUP_INSTALL_FAILED, 0, 0);
    if (pStats)
        pStats->OnWorkFinished(false, errorCode, errorName, false);
}

void SetupDlg::TellInstallFailed()
{
    if (IsSilentOption() || bCancelInstall || bStop)
        return;
    MessageBoxW(m_hWnd, L"Install Failed!", L"ERROR", MB_OK);
}

void SetupDlg::InstallWorker()
{
    if (pStats)
        pStats->OnWorkStarted();
    if (!strSetupFile.empty()) {
        std::string setupText;
        WideToAnsiString(strSetupFile, setupText);
        LogPrintf("Do Install File : %s", setupText.c_str());
        // The chosen folder has gone since the check: the default folder
        // takes its place and meets the same check.
        if (!PathFileExistsW(installFolder.Path().c_str())) {
            const std::string refusal = FallBackToDefaultFolder();
            if (!refusal.empty()) {
                EndFailedInstall(0, refusal, bCancelInstall != 0);
                if (IsSilentOption())
                    RequestCloseFromWorker(*this, "silent");
                return;
            }
        }
        HRESULT result = E_FAIL;
        bool isOld = false;
        bool isNew = false;
        const std::wstring& folder = installFolder.Path();
        std::string folderText;
        WideToAnsiString(strInstallPath(), folderText);
        // An empty folder (the chosen one gone and Program Files unknown),
        // a relative one, or one whose step paths overflow would make the
        // steps below work in the current folder: the package step ends as
        // for a folder that cannot be written, before anything is touched.
        if (!HasRoomForInstallSteps(folder)) {
            LogPrintf("Install folder \"%s\" is empty, not a full path or too long: nothing is installed.\n",
                      folderText.c_str());
            SetPackageErrorCode(PackageError::DirWriteError);
            OnInstallProgress(UnpackFailed, static_cast<unsigned>(PackageError::DirWriteError), 0);
        } else {
            KillListedProcesses(folder);
            const std::wstring exeName = packageHeader.Is64Bit() ? GetMainExeName64W() : GetMainExeNameW();
            PrepareInstall(folder, exeName);
            LogPrintf("Install Path : %s", folderText.c_str());
            isOld = FindInstalledVariant();
            isNew = IsNewInstall(folder);
            KillListedProcesses(folder);
            LogPrintf("Begin depack file.\n");
            HoldSessionEnd(true);
            BYTE restart = 0;
            if (!MoveLockedFilesAside(installFolder, restart))
                LogPrintf("process Before Install Error.\n");
            bRestart = restart;
            WaitWhileInstallHeld();
            result = bCancelInstall ? E_ABORT : InstallPackage(strSetupFile, folder);
        }
        // Here a close's cancel and the worker meet: either the cancel came
        // first and nothing after the package step runs, or the worker is
        // past this point and the install ends as it ends, whatever a later
        // close says. Either way the close waits for this thread.
        // A package step that failed by itself has failed, whatever a
        // cancel that came meanwhile says: the cancel stopped nothing.
        const bool failedByItself = FAILED(result) && result != E_ABORT;
        if (!PassInstallCancelPoint() && !failedByItself) {
            LogPrintf("Install cancelled: the package step stopped, nothing after it runs.\n");
            EndFailedInstall(GetPackageErrorCode(), GetPackageErrorName(), true);
            return;
        }
        if (FAILED(result)) {
            LogPrintf("Install File FAILED error code = %0X, last error = %d.\n", static_cast<unsigned>(result),
                      GetPackageErrorCode());
            LogPrintf("Install failed: package error %d (%s).\n", GetPackageErrorCode(),
                      GetPackageErrorName().c_str());
            EndFailedInstall(GetPackageErrorCode(), GetPackageErrorName(), false);
            // Nobody waits on the finished page of a silent run: it closes
            // and sends its result report.
            if (IsSilentOption())
                RequestCloseFromWorker(*this, "silent");
            return;
        }
        // From here on a later run only removes what is aside and writes the
        // uninstall entry the journal carries: the install has succeeded.
        installJournal.NoteSucceeded(MakeUninstallEntry());
        // An earlier install cut off in this folder that no run could finish
        // is replaced by this one: what it left aside goes, before a cut in
        // the long removal below could leave it to a later run's take-back.
        EndInterruptedInstallsOf(InterruptedInstallsKeyPath(), installFolder, installJournal.ValueName());
        installTakeBack.Forget();
        DiscardReplacedFiles();
        ReleaseInstallFolder();
        nProgress = kProgressMax;
        AfterInstall(isNew ? 1 : 0, isOld);
        // The entry is written: nothing is left for a later run, and the
        // session may end.
        EndInstallJournal();
        HoldSessionEnd(false);
        LogPrintf("UpdateCtrlStatus(AfterInstall)");
        eInstall = E_Install_Finished;
        UpdateCtrlStatus(E_Install_Finished);
        CoUninitialize();
    }
    ReleaseInstallFolder();

    nPhase = 3;
    eRunOutcome = RunOutcome::Succeeded;
    UpdateCtrlStatus(E_Install_Finished);
    LogPrintf("Finish(AfterInstall)");
    if (pStats)
        pStats->OnWorkFinished(true, GetPackageErrorCode(), GetPackageErrorName(), bThankYouShown != 0);

    if (IsSilentOption()) {
        g_AutoRunApp = 0;
        if (IsRunAppOption())
            LaunchProduct(L" --installmode --runapp");
        RequestCloseFromWorker(*this, "silent");
    } else if (IsChecked(pChkRunAfterInstall)) {
        g_AutoRunApp = 1;
        LaunchProduct(L" --installmode --runapp");
        RequestCloseFromWorker(*this, "auto_run_app");
    } else {
        g_AutoRunApp = 0;
    }
}

HRESULT SetupDlg::InstallPackage(std::wstring setupFile, std::wstring installPath)
{
    (void)setupFile; // the same text as strSetupFile, which is what is unpacked
    // The folder as it is, whatever its length: the step refuses one whose
    // path does not fit rather than install into a folder cut short.
    UnpackCallback callback = [this](int kind, unsigned value, long extra) {
        return OnInstallProgress(kind, value, extra);
    };
    // The take-back learns what the step writes as it writes it: only that
    // is its to remove should the install fail.
    const HRESULT result = UnpackPackage(strSetupFile.c_str(), callback, installPath.c_str(), true, WritesUninstaller(),
                                         &installTakeBack, &replacedFiles);
    // The folders its last move held stay in nobody's way: neither the
    // take-back's nor the removal of what was moved aside.
    replacedFiles.EndOfStep();
    LogPrintf("Install File Result %0X", static_cast<unsigned>(result));
    return result;
}

int SetupDlg::OnInstallProgress(int kind, unsigned value, long)
{
    // The package step's reports are where an open cancel question holds
    // it; the window's own progress tick never waits for the question it
    // runs under.
    if (kind != kProgressFromMemory)
        WaitWhileInstallHeld();
    switch (kind) {
    case kUnpackStarted:
        nProgress = 0;
        break;
    case kUnpackSucceeded:
        nProgress = kProgressMax;
        bInstallOk = 1;
        Sleep(kReportPauseMs);
        break;
    case kUnpackFailed:
        // A silent run has nobody to close the box, and a cancelled one has
        // closed its window: the failure goes to the log only.  Otherwise
        // the box comes once what the step changed has been taken back.
        if (IsSilentOption() || bCancelInstall)
            LogPrintf("Install Failed! (%u)\n", value);
        else
            bFailureBoxDue = true;
        bInstallOk = 0;
        Sleep(kReportPauseMs);
        break;
    case kProgressFromMemory:
        if (value <= static_cast<unsigned>(kProgressMax))
            nProgress = static_cast<int>(value);
        break;
    case kEngineProgress: {
        const long long progress = static_cast<long long>(static_cast<int>(value)) * 10;
        nProgress = progress < 0 ? 0 : static_cast<int>(progress);
        break;
    }
    default:
        break;
    }
    if (IsOutputProgressOption())
        WriteProgressMemory(MakeProgressText(nProgress));
    // The engine's reports, and before them the steps of the payload's copy
    // to its temporary archive, are where a cancelled install stops.
    if (bCancelInstall && (kind == EngineProgress || kind == EngineEvent || kind == PayloadCopy))
        return UnpackAbort;
    return 1;
}

void SetupDlg::SetInstallProgress(int progress)
{
    if (nProgress.exchange(progress) != progress && IsOutputProgressOption())
        WriteProgressMemory(MakeProgressText(progress));
}

// A hook run before the package step; this product has nothing to prepare.
void SetupDlg::PrepareInstall(const std::wstring&, const std::wstring&) {}

bool SetupDlg::MoveLockedFilesAside(const InstallFolder& chosen, BYTE& restart)
{
    restart = 0;
    const std::wstring& folder = chosen.Path();
    // Never a relative folder: an empty or overflowing path would move the
    // files into the current folder.
    const std::wstring guid = AnsiToWide(CreateGuidString());
    const std::wstring target = MakeAsideFolderPath(folder, guid);
    if (target.empty()) {
        LogPrintf("No folder for the files in use: the install folder is empty, not a full path or too long.\n");
        return false;
    }
    DeleteDirectoryTree(target);
    // The folder of this run's files moved aside: the listed files here, the
    // files the package step replaces later.  It goes when they are put
    // back, with the folders made for it.
    CreatedFolders made;
    made.Create(target);
    const std::wstring asideBelow = std::wstring(kAsideFolderName) + L"\\" + guid;
    // A file the step wrote itself (a package may name one file twice) is
    // never taken for one of the earlier install's.
    replacedFiles.AskWrittenBy(&installTakeBack);
    replacedFiles.Begin(chosen, asideBelow, made);
    installTakeBack.MoveHeldFilesInto(asideBelow);
    BeginInstallJournal(chosen, asideBelow);
    LogPrintf("Begin move file of delay remove.\n");
    const std::vector<std::wstring> files = GetProductFiles();
    LogPrintf("move file %d\n", static_cast<int>(files.size()));
    for (const std::wstring& name : files) {
        const std::wstring source = PathJoin(folder, name);
        const std::wstring destination = PathJoin(target, name);
        if (source.empty() || destination.empty()) {
            LogPrintf("File in use not moved, its path is too long: %s\n", WideToAnsi(name).c_str());
            continue;
        }
        if (!PathFileExistsW(source.c_str()))
            continue;
        if (!replacedFiles.MoveAside(source)) {
            LogPrintf("MoveFileEx error : %lu. old=%s, new=%s\n", GetLastError(), WideToAnsi(source).c_str(),
                      WideToAnsi(destination).c_str());
        }
    }
    LogPrintf("end move file of delay remove.\n");
    return true;
}

void SetupDlg::AfterInstall(int isNew, bool isOld)
{
    const std::wstring folder = GetPackageInstallPath();
    const std::wstring exeName = packageHeader.Is64Bit() ? GetMainExeName64W() : GetMainExeNameW();
    const std::wstring linkName = AnsiToWide(MakeDisplayName(GetProductName()));
    const std::wstring onlineUrl = AnsiToWide(GetShortcutComment() + packageHeader.GetVersion());

    CoInitialize(nullptr);
    if (CreatesShortcuts()) {
        LogPrintf("Create Icons for %s", packageHeader.Is64Bit() ? "x64" : "x86");
        ReplaceShortcuts(MakeShortcutInfo(folder, exeName, linkName, onlineUrl));
    } else {
        LogPrintf("Skip shortcut creation for addon installer.");
    }
    strInstallId = CreateRandomId();
    if (IsFromWinStore())
        bThankYouShown = 0;
    else
        bThankYouShown = ShowFinishWebPage(isNew, isOld) != 0 ? 1 : 0;
    LogPrintf("New : %d\n", isNew);
    if (pStats)
        pStats->OnWorkFinished(true, GetPackageErrorCode(), GetPackageErrorName(), bThankYouShown != 0);
    BYTE restart = 0;
    RunProductInstall(folder, exeName, isNew != 0, restart);
    bRestart = restart;
    WriteUninstallEntry();
}

bool SetupDlg::RunProductInstall(const std::wstring& folder, const std::wstring& exeName, bool isNew,
                                 BYTE& restart)
{
    const std::wstring path = PathJoin(folder, exeName);
    LogPrintf("Run MainExe.exe /install");
    if (!PathFileExistsW(path.c_str())) {
        LogPrintf("Run exe failed. main exe con't found\n.");
        return false;
    }
    std::wstring parameters;
    if (!IsSilentOption()) {
        parameters = L"/install";
        if (IsChecked(pChkJoinPlan))
            parameters += L" /add_plan";
        if (!strInstallId.empty())
            parameters += L" /ID:" + AnsiToWide(strInstallId);
    } else {
        parameters = IsAddPlanOption() ? L"/install  /add_plan" : L"/install";
    }
    if (isNew)
        parameters += L" /new ";
    parameters += strAppFrom.empty() ? L" --app-from official" : L" --app-from " + AnsiToWide(strAppFrom);
    if (!strOption.empty()) {
        const std::wstring option = AnsiToWide(strOption);
        for (const wchar_t* key : {L" /option:", L" /uimodule=", L" --module=", L" --ui-module="})
            parameters += key + option;
    }
    if (!strSource.empty()) {
        const std::wstring source = AnsiToWide(strSource);
        for (const wchar_t* key : {L" /source:", L" /source=", L" --source="})
            parameters += key + source;
    }
    LogPrintf("Run Install Params: %s.\n", WideToAnsi(parameters).c_str());

    const TimedRun run = RunElevatedHiddenWithTimeout(path.c_str(), parameters.c_str(), GetProductExeTimeout() * 1000);
    LogPrintf("Product installer %s.\n", DescribeTimedRun(run).c_str());
    restart = run.outcome == TimedRun::Outcome::Exited && NeedsRestart(run.code) ? 1 : 0;
    return true;
}

bool SetupDlg::NeedsRestart(DWORD)
{
    return false;
}

bool SetupDlg::CanInstall()
{
    return true;
}

void SetupDlg::ToOemString(std::string& out, const wchar_t* text)
{
    WideCharsToOem(text, out);
}
