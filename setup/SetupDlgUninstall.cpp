// The uninstall run: the start handler, the worker that stops the product,
// runs its own uninstaller and deletes what the install left, and the
// progress handler of the uninstall page.

#include "setup/SetupDlg.h"

#include <process.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/Log.h"
#include "foundation/RegValues.h"
#include "foundation/ShellIcons.h"
#include "foundation/TextConv.h"
#include "foundation/libhelmkit/HelmFolders.h"
#include "setup/ProductConfig.h"
#include "setup/ProductProcesses.h"
#include "setup/SetupOptions.h"
#include "setup/FolderJudgement.h"
#include "setup/UninstallGuards.h"
#include "foundation/ShellFolders.h"
#include "foundation/PathUtil.h"
#include "foundation/RunProgram.h"
#include "setup/UserFolders.h"
#include "foundation/SysServices.h"
#include "skinui/LangText.h"
#include "skinui/LangTextId.h"
#include "skinui/SkinMessageBox.h"
#include "skinui/UninstallMessageBox.h"
#include "skinui/ProcessCtrl.h"
#include "skinui/StaticCtrl.h"
#include "skinui/CheckButtonCtrl.h"
#include "skinui/ButtonCtrlEx.h"
#include "webstats/SetupStatsClient.h"

namespace {

constexpr int kDataFolderDeleteTries = 5;
constexpr int kStoreFolderDeleteTries = 2;
constexpr DWORD kRunningProductRetryMs = 200;
constexpr DWORD kFinishedBarMs = 200;
// The error name of an uninstall that left files behind, for the statistics.
const char* const kUninstallDeleteError = "DeleteFileError";

std::wstring FolderOf(const std::wstring& file)
{
    wchar_t buffer[MAX_PATH] = {};
    lstrcpynW(buffer, file.c_str(), MAX_PATH);
    PathRemoveFileSpecW(buffer);
    return buffer;
}

std::wstring CompanyDataFolder()
{
    std::wstring appData = GetAppDataFolderPath();
    if (appData.empty())
        return std::wstring();
    wchar_t buffer[MAX_PATH] = {};
    lstrcpynW(buffer, appData.c_str(), MAX_PATH);
    PathAppendW(buffer, GetCompanyProductFolderW().c_str());
    return buffer;
}

std::wstring JoinNames(const std::vector<std::wstring>& names)
{
    std::wstring joined;
    for (const std::wstring& name : names)
        joined += (joined.empty() ? L"" : L", ") + name;
    return joined;
}

void LogFolderStays(const std::wstring& folder, const std::string& why)
{
    LogPrintf("The product is removed; its install folder (%s) stays: %s.\n", WideToAnsi(folder).c_str(),
              why.c_str());
}

// Removes the held folder, which must be empty, and ends the hold: the
// folder's own hold would keep it, so its parent is held by a second hold,
// taken by its final path while the first still holds the whole chain, and
// the folder goes through that parent, never through a link put at its
// name.
bool RemoveHeldFolder(LinkFreeFolder& held)
{
    std::wstring parentPath, name;
    SplitParentAndName(held.FinalPath(), parentPath, name);
    LinkFreeFolder parent;
    const bool parentHeld = !parentPath.empty() && !name.empty() && parent.Open(parentPath, L"", false, true);
    held.Close();
    return parentHeld && parent.RemoveEmptyFolder(name);
}

// The install folder once the product's files, its uninstaller and (when it
// could go) its header copy are deleted: it goes now, or at the next
// restart when another process has it in use; what appeared in it
// meanwhile is not the product's and stays with it.
void RemoveEmptiedInstallFolder(InstallFolder& installFolder, const std::wstring& headerCopy)
{
    const std::wstring& folder = installFolder.Path();
    if (RemoveHeldFolder(installFolder.Held()) || GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;

    std::vector<std::wstring> still = ListFilesRecursive(folder, true);
    const bool onlyHeaderCopy =
        still.empty() || (still.size() == 1 && lstrcmpiW(still[0].c_str(), headerCopy.c_str()) == 0);
    const std::vector<std::wstring> folders = ListFoldersRecursive(folder, true);
    if (!onlyHeaderCopy || !folders.empty()) {
        still.insert(still.end(), folders.begin(), folders.end());
        LogFolderStays(folder, "it holds what appeared while it was deleted (" + WideToAnsi(JoinNames(still)) + ")");
        return;
    }
    // Nothing of the product is left but the folder itself (another process
    // may have it as its current folder) and perhaps the header copy: both
    // go at the next restart, the file before its folder.
    const std::wstring headerCopyPath = PathJoin(folder, headerCopy);
    const bool scheduled =
        (still.empty() || MoveFileExW(headerCopyPath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) &&
        MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    if (!scheduled) {
        const DWORD error = GetLastError();
        LogFolderStays(folder, "it is in use and could not be scheduled for removal at the next restart (error " +
                                   std::to_string(error) + ")");
        return;
    }
    LogPrintf("The install folder (%s) is in use: it is removed at the next restart.\n", WideToAnsi(folder).c_str());
}

template <class Control>
void SetVisible(Control* control, bool visible)
{
    if (control)
        control->SetVisible(visible);
}

} // namespace

void ClearReadOnlyTree(std::wstring folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    while (FindNextFileW(find, &data)) {
        const std::wstring path = folder + L"\\" + data.cFileName;
        if (path == folder + L"\\..")
            continue;
        // A link is never followed: what it points at is not ours, and the
        // folders cleared here are ones a user may plant a link in.
        if (libhelmkit::IsLinkEntry(data.dwFileAttributes, data.dwReserved0))
            continue;
        if (PathIsDirectoryW(path.c_str())) {
            ClearReadOnlyTree(path);
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
            SetFileAttributesW(path.c_str(), data.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        }
    }
    FindClose(find);
}

unsigned __stdcall UninstallThreadProc(void* dialog)
{
    if (!dialog)
        return static_cast<unsigned>(-1);
    static_cast<SetupDlg*>(dialog)->UninstallWorker();
    return 0;
}

void SetupDlg::StartUninstall()
{
    if (!UseLargeUninstallWindow()) {
        SetVisible(pChkKeepConfig, false);
        SetVisible(pLblKeepConfig, false);
        SetVisible(pBtnUninstall, false);
        SetVisible(pBtnCancel, false);
        SetVisible(pBtnMinimize, false);
        SetVisible(pBtnClose, false);
        if (pLblKeepConfig) {
            RECT rect = *pLblKeepConfig->GetRect()->GetRect();
            rect.left = 10;
            rect.top = 348;
            rect.bottom = 378;
            pLblKeepConfig->SetRect(&rect);
            pLblKeepConfig->SetText(GetLangText(E_Text_Uninstalling));
            pLblKeepConfig->SetVisible(true);
        }
        if (pProgress) {
            pProgress->SetPos(0);
            pProgress->SetVisible(true);
        }
        StartUninstallWorker();
        return;
    }

    bool removeConfig = false;
    if (!IsSilentOption() && !AskUninstallConfirm(m_hWnd, &removeConfig)) {
        OnBtnClose();
        return;
    }
    CollectUninstallFeedback();
    bKeepConfig = !removeConfig;
    eInstall = E_Install_Uninstalling;
    UpdateCtrlStatus(E_Install_Uninstalling);
    if (pProgress) {
        pProgress->SetPos(0);
        pProgress->SetVisible(true);
    }

    bool cancelled = false;
    if (!IsSilentOption()) {
        const std::wstring name = packageHeader.Is64Bit() ? GetMainExeName64W() : GetMainExeNameW();
        const std::wstring folder = FolderOf(strSetupFile);
        const std::wstring title = GetProductNameW() + L" " + GetLangText(E_Text_Uninstall);
        const std::wstring text =
            std::wstring(GetLangText(E_Text_ProductRunning)) + L"\n\n" + GetLangText(E_Text_CloseInstances);
        while (IsProcessRunning(name.c_str(), folder.c_str())) {
            const int answer = AskSkinMessageBox(m_hWnd, title.c_str(), text.c_str(), GetLangText(E_Text_OK),
                                                 GetLangText(E_Text_Cancel));
            if (answer != 1628 && answer != 1629) {
                cancelled = true;
                break;
            }
            Sleep(kRunningProductRetryMs);
        }
    }
    if (cancelled) {
        eInstall = E_Install_UninstallCancelled;
        UpdateCtrlStatus(E_Install_UninstallCancelled);
        return;
    }
    SetTimer(m_hWnd, TIMER_UNINSTALL_REMAINING, kSetupTimerPeriodMs, nullptr);
    StartUninstallWorker();
}

void SetupDlg::StartUninstallWorker()
{
    // Another start after an earlier one: that worker has ended or ends
    // first, so that only one deletes.
    if (hUninstallThread) {
        WaitForSingleObject(hUninstallThread, INFINITE);
        CloseHandle(hUninstallThread);
    }
    unsigned threadId = 0;
    hUninstallThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, UninstallThreadProc, this, 0, &threadId));
    nUninstallThreadId = hUninstallThread ? threadId : 0;
    if (!hUninstallThread) {
        LogPrintf("The uninstall worker could not be started.\n");
        eRunOutcome = RunOutcome::Failed;
    }
}

void SetupDlg::UninstallWorker()
{
    if (pStats)
        pStats->OnWorkStarted();
    UninstallWork();
}

UninstallVerdict SetupDlg::CheckUninstallTarget(UninstallTarget& target)
{
    UninstallTargetFacts facts;
    // The folder the command line names is the one judged, also where
    // nothing can be opened (the setup file then falls back to this
    // program's own); it is held from here on, so that what is judged is
    // what goes.
    const NamedUninstaller named = NameUninstaller(GetFileArguments());
    facts.differingFiles = named.differing;
    const bool held =
        named.differing.empty() && HoldUninstallTarget(named.file.empty() ? strSetupFile : named.file, target);
    facts.folder = target.folder.Path();
    facts.uninstallerNamed = IsSetupFileNamed(named.file, strSetupFile);
    // The header was read from the copy at initialisation; an empty header
    // is what a missing or short copy leaves.
    facts.headerCopyFound = PathFileExistsW((target.uninstaller + L".bin").c_str()) != FALSE;
    facts.headerValid = IsValidPackageHeader(packageHeader);
    if (facts.headerValid)
        facts.entry = GetUninstallEntryName();
    std::string location;
    if (!facts.entry.empty() && GetInstallLocation(facts.entry, location))
        facts.location = AnsiToWide(location);
    UninstallVerdict verdict = JudgeUninstallTarget(facts, GetProtectedFolders());
    if (verdict.allowed && !held) {
        verdict.allowed = false;
        verdict.error = "NotInstallFolderError";
        const LinkFreeFolder& unheld = target.folder.Held();
        verdict.reason = "(" + WideToAnsi(target.folder.Path()) + ") cannot be held: " +
                         (unheld.WasLink() ? std::string("it is reached through a link")
                                           : DescribeFolderError(unheld.GetLastError()));
    }
    if (!verdict.allowed)
        target.folder.Release();
    return verdict;
}

void SetupDlg::UninstallWork()
{
    const bool x64 = packageHeader.Is64Bit();
    LogPrintf("Begin Uninstall Work. x64mode = %s", x64 ? "true" : "false");
    OnUninstallProgress(0, 0, 0);
    OnUninstallProgress(3, 0, 0);

    // Nothing is stopped or deleted, here or when the window closes, unless
    // the folder is an install of this product.
    UninstallTarget target;
    const UninstallVerdict verdict = CheckUninstallTarget(target);
    if (!verdict.allowed) {
        LogPrintf("Refuse to uninstall: %s.\n", verdict.reason.c_str());
        bFromStore = 0;
        ReportUninstallEnd(false, verdict.error);
        if (IsSilentOption())
            OnCloseRequest();
        return;
    }

    bFromStore = 0;
    const std::wstring dataFolder = CompanyDataFolder();
    if (!dataFolder.empty()) {
        const std::wstring ini = PathJoin(dataFolder, L"AppInfoConfig.ini");
        if (PathFileExistsW(ini.c_str())) {
            wchar_t appFrom[MAX_PATH] = {};
            GetPrivateProfileStringW(L"General", L"app_from", L"", appFrom, MAX_PATH, ini.c_str());
            if (std::wstring(appFrom) == L"winstore")
                bFromStore = 1;
        }
    }

    const std::wstring exeName = x64 ? GetMainExeName64W() : GetMainExeNameW();
    const std::wstring& folder = target.folder.Path();
    PrepareInstall(folder, exeName);
    KillProductExes(folder);
    KillListedProcesses(folder);
    BYTE restart = 0;
    RunProductUninstall(!bKeepConfig, folder, exeName, restart);
    bRestart = restart;
    DeleteListedFiles(folder);
    KillProductExes(folder);
    KillListedProcesses(folder);

    LogPrintf("Begin delete file.(%s)", WideToAnsi(folder).c_str());
    const bool removed = DeleteInstallFolder(target);
    LogPrintf("End delete file.");

    DeleteShortcuts(AnsiToWide(MakeDisplayName(packageHeader.GetProductName())));
    RefreshShellIcons();
    LogPrintf("RefreshIcons.");
    LogPrintf("End Remove AppConfig.");

    // What could not be deleted stays registered with its uninstaller, so
    // that the user can run the uninstall again once the file is free.
    const std::string entry = GetUninstallEntryName();
    if (!removed)
        LogPrintf("Keep the uninstall entry (%s): its uninstaller is still there.\n", entry.c_str());
    else
        DeleteUninstallKey(entry);
    LogPrintf("End DeleteUninstallItem. szProgram(%s)", entry.c_str());

    ReportUninstallEnd(removed, removed ? "" : kUninstallDeleteError);

    if (bFromStore)
        RemoveDataFolders();
    if (!bKeepConfig && !GetAppDataFolderPath().empty()) {
        if (dataFolder.empty() || IsProtectedFolder(dataFolder)) {
            LogPrintf("Skip deleting the user data: protected folder.\n");
        } else {
            ClearReadOnlyTree(dataFolder);
            for (int i = 0; i < kDataFolderDeleteTries; ++i)
                DeleteDirectoryTree(dataFolder);
        }
    }
    if (IsSilentOption())
        OnCloseRequest();
}

void SetupDlg::ReportUninstallEnd(bool removed, const std::string& error)
{
    eRunOutcome = removed ? RunOutcome::Succeeded : RunOutcome::Failed;
    for (int i = 0; i < 3; ++i)
        OnUninstallProgress(1, removed ? 0 : 1, 0);
    if (pStats)
        pStats->OnWorkFinished(removed, 0, error, false);
    LogPrintf(removed ? "Uninstall work SUCCEE." : "Uninstall work FAILED.\n");
}

bool SetupDlg::DeleteInstallFolder(UninstallTarget& target)
{
    LinkFreeFolder& held = target.folder.Held();
    const std::wstring& folder = target.folder.Path();
    // The uninstaller and its header copy go last: while anything else is
    // left, they stay, so that the entry still starts an uninstall.
    const std::wstring uninstaller = PathFindFileNameW(target.uninstaller.c_str());
    const std::wstring headerCopy = uninstaller + L".bin";
    auto isUninstaller = [&](const std::wstring& name) {
        return lstrcmpiW(name.c_str(), uninstaller.c_str()) == 0 || lstrcmpiW(name.c_str(), headerCopy.c_str()) == 0;
    };
    auto logLeft = [&](const std::string& left) {
        LogPrintf("Could not delete the install folder (%s); left: %s\n", WideToAnsi(folder).c_str(), left.c_str());
    };

    // Everything is reached from the folder held since the judgement: a
    // link in it is removed as itself (or stays), never followed, and a
    // read-only file of ours is no reason to stay.
    std::vector<std::wstring> names;
    std::vector<std::wstring> left;
    if (!held.ListNames(names))
        left.push_back(L"(the folder cannot be listed)");
    names.erase(std::remove_if(names.begin(), names.end(), isUninstaller), names.end());
    held.DeleteTrees(names, left);
    // What appeared meanwhile stays too.
    held.ListNames(names);
    for (const std::wstring& name : names)
        if (!isUninstaller(name) && std::find(left.begin(), left.end(), name) == left.end())
            left.push_back(name);
    if (!left.empty()) {
        // Held open by another process, or refused to us: name what is left.
        logLeft(WideToAnsi(JoinNames(left)));
        held.Close();
        return false;
    }

    // The uninstaller before its header copy: an uninstaller that cannot go
    // keeps the header it needs.
    if (!held.DeleteTree(uninstaller, left)) {
        logLeft("the uninstaller");
        held.Close();
        return false;
    }
    held.DeleteTree(headerCopy, left);
    LogPrintf("The uninstaller in the install folder (%s) is deleted.\n", WideToAnsi(folder).c_str());
    // From here on an entry would name a missing uninstaller: the product is
    // removed, whatever keeps the folder itself.
    RemoveEmptiedInstallFolder(target.folder, headerCopy);
    return true;
}

bool SetupDlg::RunProductUninstall(bool full, const std::wstring& folder, const std::wstring& exeName,
                                   BYTE& restart)
{
    const std::wstring name = packageHeader.Is64Bit() ? GetMainExeName64W() : exeName;
    wchar_t path[MAX_PATH] = {};
    lstrcpynW(path, folder.c_str(), MAX_PATH);
    PathAppendW(path, name.c_str());
    LogPrintf("Uninstall Path (%s)\n", WideToAnsi(path).c_str());
    // Only an executable file that the configuration names is started: an
    // empty name would leave the folder itself to be "run".
    if (name.empty() || !PathFileExistsW(path) || PathIsDirectoryW(path))
        return false;

    const wchar_t* parameters = full ? L"/full_uninstall" : L"/uninstall";
    LogPrintf("Uninstall Param (%s)\n", WideToAnsi(parameters).c_str());
    const TimedRun run = RunElevatedHiddenWithTimeout(path, parameters, GetProductExeTimeout() * 1000);
    LogPrintf("Product uninstaller %s.\n", DescribeTimedRun(run).c_str());
    restart = run.outcome == TimedRun::Outcome::Exited && NeedsRestart(run.code) ? 1 : 0;
    return true;
}

void SetupDlg::DeleteListedFiles(const std::wstring& folder)
{
    for (const std::wstring& name : GetProductFiles()) {
        const std::wstring path = PathJoin(folder, name);
        if (PathFileExistsW(path.c_str()) && !DeleteFileW(path.c_str()))
            KillProcess(name.c_str(), nullptr);
    }
}

void SetupDlg::RemoveDataFolders()
{
    std::wstring name = GetCompanyNameW();
    if (name.empty())
        name = GetCompanyProductFolderW();
    const std::wstring appData = GetAppDataFolderPath();
    if (!appData.empty() && PathFileExistsW(appData.c_str())) {
        if (name.empty()) {
            LogPrintf("get appdata path fail!\n");
        } else {
            const std::wstring target = PathJoin(appData, name);
            if (!IsProtectedFolder(target)) {
                ClearReadOnlyTree(target);
                for (int i = 0; i < kStoreFolderDeleteTries; ++i)
                    DeleteDirectoryTree(target);
            }
        }
    }
    const std::wstring documents = GetDocumentsFolderPath();
    if (!documents.empty() && PathFileExistsW(documents.c_str()) && !name.empty()) {
        const std::wstring target = PathJoin(documents, name);
        if (!IsProtectedFolder(target))
            for (int i = 0; i < kStoreFolderDeleteTries; ++i)
                DeleteDirectoryTree(target);
    }
}

int SetupDlg::OnUninstallProgress(unsigned kind, unsigned value, long)
{
    switch (kind) {
    case 0:
        if (pProgress)
            pProgress->SetPos(0);
        if (pLblQuestion)
            pLblQuestion->SetText(GetLangText(E_Text_Uninstalling));
        break;
    case 1:
        // value 1: the work ended without removing everything.
        if (!UseLargeUninstallWindow()) {
            if (pProgress)
                pProgress->SetPos(100);
            Sleep(kFinishedBarMs);
            SetVisible(pProgress, false);
            SetVisible(pLblKeepConfig, false);
            if (pBtnCancel) {
                pBtnCancel->SetId(ID_BTN_FINISH);
                pBtnCancel->SetText(GetLangText(E_Text_Finish));
                pBtnCancel->SetVisible(true);
            }
            if (pLblQuestion)
                pLblQuestion->SetText(GetLangText(value ? E_Text_UninstallFailed : E_Text_UninstallComplete));
        }
        if (value)
            bUninstallFailed = 1;
        else
            bUninstallDone = 1;
        break;
    case 2:
        // No step reports a failed uninstall; a silent run must not wait on a box.
        if (IsSilentOption())
            LogPrintf("UnInstall Failed!\n");
        else
            MessageBoxW(m_hWnd, L"UnInstall Failed!", L"ERROR", MB_OK);
        break;
    case 3:
        if (value <= 100 && pProgress)
            pProgress->SetPos(static_cast<int>(value));
        break;
    default:
        break;
    }
    return 1;
}
