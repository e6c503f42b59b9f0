#pragma once

// The one window object of a setup run: the main window in both the install
// and the uninstall role.  It holds all state of the run and exposes the
// install and uninstall steps as virtual operations so that a product variant
// can replace single steps.  The order of the virtual operations is fixed:
// products derive from this class and override by slot.

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "package/PackageError.h"
#include "package/PackageHeader.h"
#include "setup/InstallFolder.h"
#include "setup/InstallJournal.h"
#include "setup/InstallTakeBack.h"
#include "setup/InstallTarget.h"
#include "setup/PaintSurface.h"
#include "setup/ReplacedFiles.h"
#include "setup/Ripple.h"
#include "setup/RunOutcome.h"
#include "setup/SetupDlgItems.h"
#include "setup/ShutdownBlockReason.h"
#include "setup/TakeBackWatch.h"
#include "skinui/CommonDlg.h"
#include "skinui/SkinBitmap.h"
#include "skinui/WndShadow.h"

class CommonCtrl;
class ButtonCtrlEx;
class ButtonColorCtrlEx;
class StaticCtrl;
class CheckButtonCtrl;
class CheckButtonCtrlEx;
class HyLinkCtrlEx;
class ProcessCtrl;
class SetupStatsClient;
class SingleRunLock;
struct UninstallEntry;
class WindowDc;
struct ShortcutInfo;
struct FailurePageDownload;
struct UninstallVerdict;
struct UninstallTarget;

// The page state of the main window.
enum InstallState
{
    E_Install_Welcome = 0,
    E_Install_Installing = 1,
    E_Install_Finished = 2,
    E_Install_Failed = 3,
    E_Install_UninstallWelcome = 4,
    E_Install_Uninstalling = 5,
    E_Install_UninstallDone = 6,
    E_Install_UninstallCancelled = 7,
    // The result page of an uninstall that did not remove the product.
    E_Install_UninstallFailed = 8,
};

// Command ids of the main window's controls.
enum SetupCommandId
{
    ID_OPTION_ITEM = 1000,
    ID_BTN_CLOSE = 1612,
    ID_BTN_MINIMIZE = 1613,
    ID_BTN_INSTALL = 1614,
    ID_BTN_CUSTOM = 1615,
    ID_CHK_ACCEPT = 1616,
    ID_LINK_LICENSE = 1617,
    ID_BTN_BROWSE = 1619,
    ID_CHK_DESKTOP = 1620,
    ID_CHK_JOIN_PLAN = 1622,
    ID_LINK_PLAN = 1623,
    ID_CHK_KEEP_CONFIG = 1624,
    ID_BTN_UNINSTALL = 1625,
    ID_BTN_CANCEL = 1626,
    ID_BTN_FINISH = 1627,
    ID_CHK_RUN_AFTER_INSTALL = 1631,
    ID_LINK_ITEM = 2000,
};

// Private message posted by the options panel: put the caret at the end of
// the install-path edit box.
constexpr UINT WM_SETUP_PATH_CARET_END = 1624;
// Private message posted by the install worker: the window's reason for
// holding back the end of the session is set or removed to match.
constexpr UINT WM_SETUP_SESSION_END_HOLD = 1625;
// Private message posted by the install worker once a failed install has
// been taken back: the window tells the failure in its box.
constexpr UINT WM_SETUP_INSTALL_FAILED = 1626;

// Timers of the main window (all 1000 ms).
enum SetupTimerId
{
    TIMER_AUTO_START = 1,
    TIMER_UNINSTALL_REMAINING = 100,
    TIMER_PROGRESS_MEMORY = 101,
};
constexpr UINT kSetupTimerPeriodMs = 1000;

// Looks up the install state of the product on this machine: 0 new,
// 1 leftover data, 2 installed.  Holds no data.
class InstallStateChecker
{
public:
    int GetInstallState() const;
};

class SetupDlg : public CommonDlg
{
public:
    SetupDlg();

    // Slots 0 to 10 (the dialog base's).
    ~SetupDlg() override;
    int OnInitDialog(HWND hWnd) override;
    int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnCreate() override;

    // Slots 11 to 40.
    virtual void CreateShortcuts(const ShortcutInfo& info);
    virtual void DeleteShortcuts(const std::wstring& linkName);
    virtual bool RunProductInstall(const std::wstring& folder, const std::wstring& exeName, bool isNew,
                                   BYTE& restart);
    virtual bool RunProductUninstall(bool full, const std::wstring& folder, const std::wstring& exeName,
                                     BYTE& restart);
    virtual HRESULT InstallPackage(std::wstring setupFile, std::wstring installPath);
    virtual void UninstallWork();
    virtual void OnTimer(UINT_PTR timerId);
    virtual bool HasRegistryInstallPath();
    virtual int OnCloseRequest();
    virtual int ReportAndWait();
    virtual int CheckCookieToken();
    virtual bool MoveLockedFilesAside(const InstallFolder& folder, BYTE& restart);
    virtual void DeleteListedFiles(const std::wstring& folder);
    virtual void AfterInstall(int isNew, bool isOld);
    virtual std::string MakeUninstallKeyName(const std::string& name);
    virtual std::string MakeDisplayName(const std::string& name);
    virtual std::string GetPackageProductName();
    virtual std::string FindOldInstallPath();
    virtual int ShowFinishWebPage(int isNew, bool isOld);
    virtual void LaunchProduct(std::wstring parameters);
    virtual void PrepareInstall(const std::wstring& folder, const std::wstring& exeName);
    virtual bool IsNewInstall(const std::wstring& folder);
    virtual bool NeedsRestart(DWORD exitCode);
    virtual bool FindInstalledVariant();
    virtual bool CanInstall();
    virtual bool IsOsSupported();
    virtual std::wstring GetDefaultInstallPath();
    virtual std::string GetUserIdentity();
    virtual int GetDisplayProgress(int progress);
    virtual void WriteUninstallEntry();

    // Initialisation.  PrepareAnimation is both halves below:
    // PrepareWelcomePictures, what the welcome page shows, and
    // PrepareAnimationFrames, the other pages' pictures and the animation's
    // buffers, which OnInitDialog leaves to its helper thread.
    void PrepareAnimation();
    void PrepareWelcomePictures();
    void PrepareAnimationFrames();
    void ReadPackageInfo();
    bool GetVersionInfo(std::string& version, std::string& label);
    void ChooseInstallPath();

    // Name of the product's uninstall entry: the configuration's name (with
    // " (x64)" for a 64-bit package) or the one made from the package's
    // product name; empty when neither gives a name.
    std::string GetUninstallEntryName();
    // The values WriteUninstallEntry writes, under that name.
    UninstallEntry MakeUninstallEntry();

    // Command handlers.  A command that stands for a press of one of the
    // window's controls has its handler here; any other has none.
    using ControlCommand = void (*)(SetupDlg& dialog, LPARAM lParam);
    static ControlCommand FindControlCommand(WPARAM wParam);
    void OnBtnClose();
    void OnBtnMinimize();
    void OnBtnInstall();
    void OnBtnCustom();
    void OnBtnAccept();
    void OnLicenseLink();
    void OnBtnBrower();
    // A close request while the folder dialog is open is held until the
    // dialog has its answer (the window is the dialog's owner: ending it
    // would leave the process with the dialog alone); true when held.
    bool HoldCloseForFolderDialog();
    // At the end of the run: the folders made for the folder dialog that no
    // install took over go (those still empty, reached without links).
    void TakeBackFolderDialogFolders();
    void OnBtnDesktop();
    void OnBtnJoinPlan();
    void OnPlanLink();
    void OnBtnRunAfterInstall();
    void OnOptionItem(int id);
    void OnLinkItem(int id);
    void OnKeepConfigToggled();

    // Mouse dispatch and timers.
    int DispatchLButtonDown(int x, int y);
    int DispatchLButtonUp(int x, int y);
    void DispatchMouseMove(int x, int y);
    void OnAutoStartTick();
    // Whether a box of this window is open: a question, a refusal or an
    // error box, from this thread or a worker's.
    bool HasOpenBox() const;
    // Whether the window's controls act on a click or on a command that
    // stands for one: only while the window takes input and no box of it is
    // open.  A disabled window gets no pointer input, but messages posted to
    // it still arrive.
    bool TakesInput() const;
    // Every control that takes the mouse, in dispatch order.
    std::vector<ButtonCtrlEx*> GetMouseTargets() const;
    void OnUninstallTick();

    // Install flow.
    bool CheckInstallTarget();
    // Whether an install may go into the folder: never where its uninstall
    // would delete anything but the product (InstallTarget.h).
    InstallTargetVerdict JudgeInstallFolder(const InstallFolder& folder);
    // What a failed install takes back: what it writes into the folder and
    // the folders made for it (made), in an earlier install's folder as in
    // a new one.
    void RecordTakeBack(const InstallFolder& folder, CreatedFolders& made);
    void ReleaseInstallFolder();
    // The install worker's default folder in place of a chosen folder that
    // has gone; the statistics' error name when it is refused, else empty.
    std::string FallBackToDefaultFolder();
    // A refused silent target or a broken package: the result report says
    // the run failed and names the reason (error, with the package's error
    // code when the package is at fault).
    void ReportRefusedInstall(const std::string& error, int errorCode = 0);
    // A package that cannot be installed as it is: the run fails before
    // anything is written, reported as a package step that failed would be
    // (with errorCode, the package error that step would give).
    bool RefuseBrokenPackage(int errorCode = static_cast<int>(PackageError::SetupFileError));
    // The end of an install that did not finish: what it wrote into a folder
    // found empty is taken back with the folders made for it, the finished page shows the failure, the
    // statistics learn the error and the run ends failed (cancelled when a
    // close cut it short, not when it failed by itself meanwhile).
    void EndFailedInstall(int errorCode, const std::string& errorName, bool cancelled);
    void TakeBackFailedInstall();
    // The window's thread: "Install Failed!" in the system's box, once the
    // failed install has been taken back.  Nobody is told in a silent run,
    // a cancelled one or one whose window a close has hidden meanwhile.
    void TellInstallFailed();
    // The install has succeeded: the files it replaced go.
    void DiscardReplacedFiles();
    // Before the first file moves: the journal from which a later run
    // finishes this one, should it be cut off before its take-back or its
    // discard has ended.
    void BeginInstallJournal(const InstallFolder& chosen, const std::wstring& asideBelow);
    // The discard of a successful install has ended: the journal goes.
    void EndInstallJournal();
    // Starts InstallWorker on a thread of its own, whose handle a close
    // waits on.
    void StartInstallWorker();
    void InstallWorker();
    // The hand-over between a close and the install worker: a close cancels
    // the install only until the worker has passed the end of its package
    // step; from there on the install finishes and is reported as finished.
    // RequestInstallCancel: true when the close cancelled the install.
    // PassInstallCancelPoint (the worker's): false when it was cancelled.
    bool RequestInstallCancel();
    bool PassInstallCancelPoint();
    // The cancel question and the install worker: while the question is
    // open the worker holds at its next step (a report of the package step,
    // or the point where it commits), so that "Yes" still finds something
    // to cancel.  HoldInstallForQuestion: false when the worker is past that
    // point, where a "Yes" could not be honoured.  ReleaseInstallHold: the
    // answer, cancelling or not.  WaitWhileInstallHeld: the worker's side.
    bool HoldInstallForQuestion();
    void ReleaseInstallHold(bool cancel);
    void WaitWhileInstallHeld();
    int OnInstallProgress(int kind, unsigned value, long extra);
    // The progress the page shows and, with "/output_progress", the caller
    // reads.
    void SetInstallProgress(int progress);
    // The end of the session while the package step or its take-back
    // changes the folder.  HoldSessionEnd (the worker's): from the step's
    // start until its take-back has ended or, once the step has succeeded,
    // until the replaced files are removed and the uninstall entry is
    // written, the session may not end.  ShowSessionEndReason (the window's thread):
    // the reason the user sees goes and comes with that hold.
    // AnswerSessionEndQuery: the answer to the query, true when it may end.
    // OnSessionEnd: the session ends (ending) or goes on.
    void HoldSessionEnd(bool hold);
    void ShowSessionEndReason();
    bool AnswerSessionEndQuery();
    void OnSessionEnd(bool ending);

    // Uninstall flow.
    void StartUninstall();
    void StartUninstallWorker();
    void UninstallWorker();
    // Works out the one folder of the "/file" uninstaller into target,
    // holds it, and judges whether it is an install of this product that
    // the run may stop and delete; with the reason when not.
    UninstallVerdict CheckUninstallTarget(UninstallTarget& target);
    // The end of the uninstall work: the page, the statistics, the log and
    // the run's outcome learn whether the product was removed (error: the
    // statistics' name of what went wrong).
    void ReportUninstallEnd(bool removed, const std::string& error);
    // Deletes the held install folder tree through its hold, the uninstaller
    // last; an empty folder that cannot be removed now is removed at the
    // next restart.  False, with what is left in the log, while anything of
    // the product keeps the uninstaller there.  True once the uninstaller is
    // gone: the product is removed, and what keeps the folder itself is
    // logged with the reason.  The hold ends here.
    bool DeleteInstallFolder(UninstallTarget& target);
    void RemoveDataFolders();
    int OnUninstallProgress(unsigned kind, unsigned value, long extra);

    // Closing.
    void CloseWithReason(std::string reason);
    // A close waits until the install or uninstall worker has finished its
    // last step, at most until the GetTickCount64 value; true when it has
    // (or none runs).
    bool WaitForWorkers(ULONGLONG until);
    // Past the close's deadline: waits for an install worker whose
    // take-back has begun, for as long as it moves on (TakeBackWatch); true
    // when the worker has ended.
    bool WaitForTakeBack();
    // Lets another install or uninstall start: this run's work, and any
    // take-back of it, has made its last change.
    void LetGoOfRunLock();
    // The same, when the workers have ended and nothing is left to delete
    // at the close.
    void LetGoOfRunLockOnceWorkIsOver();
    // An uninstall of a store install deletes the store's data folders once
    // more when its window closes, after the final report.
    bool DeletesStoreFoldersAtClose() const;
    void CollectUninstallFeedback();

    // Progress mapping.
    bool OpenProgressMemory(std::wstring name);
    void WriteProgressMemory(std::string text);
    std::string ReadProgressMemory();
    void OnProgressMemoryTick();
    void CloseProgressMemory();

    // Page controls, painting and animation.
    void CreateMainControls();
    void UpdateCtrlStatus(int page);
    void CreateOptionsPanel();
    void RelayoutOptions(bool open);
    void CreateFeedbackPage();
    void CreateSurveyPage();
    void ShowFeedbackPage(bool show);
    void ShowSurveyPage(bool show);
    void ShowResultPage(bool show);
    void LayoutReasonItems();
    // The layouts that CreateMainControls builds, and the page display of
    // the install layout.
    void CreateInstallLayout();
    void CreateSmallUninstallLayout();
    void CreateLargeUninstallFrame();
    void ShowInstallPage(int page);
    // The install button's rectangle on the welcome page.
    RECT GetInstallButtonRect() const;
    void ToOemString(std::string& out, const wchar_t* text);

    // Page painting: OnPaint picks one painter by the page state.
    void PaintWelcomePage();
    void PaintInstallingPage();
    void PaintFinishedPage();
    void PaintFailedPage();
    void PaintUninstallPage();
    void PaintUninstallProgressPage();

    // Progress animation: the frame producer and its renderers, each of
    // which builds one frame in pComposePixels.
    void RenderLoop();
    void RenderStartFrame();
    void RenderRippleFrame();
    void RenderFinishFrame();
    void RenderWelcomeFrame();
    void DrawProgressSector();
    // Makes what every frame needs once: false when memory is short.
    bool PrepareRenderBuffers();

    // Shortcuts: the clean-up of earlier links, the creation and the
    // shell's icon refresh of the after-install step.
    void ReplaceShortcuts(const ShortcutInfo& info);
    // The links' record for the install folder, executable, display name
    // and online page: which links the run's options and boxes ask for.
    ShortcutInfo MakeShortcutInfo(const std::wstring& folder, const std::wstring& exeName,
                                  const std::wstring& linkName, const std::wstring& onlineUrl);

    // Tracking links.
    std::string AppendTrackingParams(std::string address, bool popup, int suffixKind, std::string extra);
    std::string AppendAppFromParam(std::string address);
    std::string AppendClientParams(std::string address);
    // A click's address on the uninstall pages: the client, tracking and
    // origin parameters, then "&v=" and the package version.  Everything
    // appended is ASCII, so the address keeps the encoding it came in.
    std::string AppendClickParams(std::string address);

    // Small helpers.
    COLORREF GetPageBackgroundColor() const;
    std::wstring GetUiFontFace() const;

public:
    std::atomic<BYTE> bStop{0};
    std::atomic<int> bInstallOk{1};
    ButtonColorCtrlEx* pBtnInstall = nullptr;
    ButtonCtrlEx* pBtnClose = nullptr;
    ButtonCtrlEx* pBtnMinimize = nullptr;
    StaticCtrl* pLblStatus = nullptr;
    StaticCtrl* pImgLogo = nullptr;
    StaticCtrl* pLblProductName = nullptr;
    StaticCtrl* pImgLogoFinished = nullptr;
    StaticCtrl* pImgProduct = nullptr;
    StaticCtrl* pLblVersion = nullptr;
    std::vector<CommonCtrl*> vecClickCtrls;
    std::vector<CommonCtrl*> vecPaintCtrls;
    CheckButtonCtrlEx* pChkCustom = nullptr;
    CheckButtonCtrlEx* pChkAccept = nullptr;
    HyLinkCtrlEx* pLinkLicense = nullptr;
    HWND hPathEdit = nullptr;
    RECT rcPathEdit{};
    ButtonCtrlEx* pBtnBrowse = nullptr;
    CheckButtonCtrlEx* pChkDesktop = nullptr;
    CheckButtonCtrlEx* pChkRunAfterInstall = nullptr;
    CheckButtonCtrlEx* pChkJoinPlan = nullptr;
    HyLinkCtrlEx* pLinkPlan = nullptr;
    StaticCtrl* pLblQuestion = nullptr;
    StaticCtrl* pImgUninstall = nullptr;
    CheckButtonCtrl* pChkKeepConfig = nullptr;
    StaticCtrl* pLblKeepConfig = nullptr;
    ButtonCtrlEx* pBtnUninstall = nullptr;
    ButtonCtrlEx* pBtnCancel = nullptr;
    ButtonCtrlEx* pBtnFinish = nullptr;
    ProcessCtrl* pProgress = nullptr;
    StaticCtrl* pLblAppsTitle = nullptr;
    StaticCtrl* pLblResult = nullptr;
    StaticCtrl* pLblUninstalling = nullptr;
    StaticCtrl* pLblRemaining = nullptr;
    std::vector<ReasonItem> vecReasonItems;
    std::vector<LinkItem> vecLinkItems;
    std::atomic<int> nWriteFrame{0};
    std::atomic<int> nShowFrame{0};
    std::atomic<int> bFrameReady[2]{{0}, {0}};
    std::atomic<int> nPhase{0};
    std::atomic<int> eInstall{E_Install_Welcome};
    int nSectorPercent = 0;
    std::wstring strSetupFile;
    // The install folder's path: the folder offered (shown in the path edit
    // box) until the install's check accepts one, then the folder accepted.
    // It is the path of installFolder, which names either; a copy, as the
    // token checker reads it from its own thread while the folder may be
    // named anew.
    std::wstring strInstallPath() const { return installFolder.PathCopy(); }
    // What the install folder held when the check accepted it, for a failed
    // install to take back what it wrote.
    InstallTakeBack installTakeBack;
    // The files of an earlier install that the package step replaces, moved
    // aside for a failed install to put back.
    ReplacedFiles replacedFiles;
    // What a later run needs to finish this install, from the first file
    // moved until the take-back or the discard has ended.
    InstallJournal installJournal;
    // The install folder, named once by the check that accepted it, and
    // held open with every folder of its path from then until the package
    // step and its take-back are over: none of them can be renamed away and
    // replaced by a link that would send the step's writes into someone
    // else's folder.
    InstallFolder installFolder;
    // The folders the folder dialog made for the folder the user chose: the
    // install they are kept for takes them back should it fail; those no
    // install took over go when the window does.
    CreatedFolders browseMadeFolders;
    // Set while the folder dialog is open; a close request meanwhile sets
    // bCloseAfterFolderDialog and is made again once the dialog is closed.
    bool bFolderDialogOpen = false;
    bool bCloseAfterFolderDialog = false;
    int bInstallMode = 0;
    PackageHeader packageHeader;
    // The header was read from the setup file (install mode); one that
    // could not be read fails the package step with its own error.
    bool bPackageHeaderRead = false;
    // The package's longest item path, relative to the install folder, as
    // the check listed it: the folder that takes the install, the chosen
    // one or the default one after it, must have room for it.
    std::wstring strPackageLongestItem;
    // The package's items, names below the install folder in their order,
    // as the check listed them: the journal's plan names them.
    std::vector<std::wstring> vecPackageItems;
    CWndShadow shadow;
    BMData bmProduct;
    BMData bmProductWhite;
    BMData bmProductAlt;
    BMData bmProductRing;
    BMData bmProductGrey;
    BMData bmKeyed;
    BMData bmDot;
    BMData bmFinishedBg;
    BMData bmWelcomeBg;
    COLORREF clrSecondary[4]{};
    POINT ptSprite{};
    int nSpriteDist = 0;
    POINT ptCenter{};
    int nCornerDist = 0;
    int nRevealRadius = 0;
    std::atomic<int> nProgress{0};
    BYTE* pBgPixels = nullptr;
    BYTE* pFramePixels[2]{nullptr, nullptr};
    BYTE* pRevealPixels = nullptr;
    double* pDistTable = nullptr;
    COLORREF* pRingColors = nullptr;
    HFONT fontBig = nullptr;
    HFONT fontSmall = nullptr;
    FailurePageDownload* pFailureDownload = nullptr;
    BYTE* pComposePixels = nullptr;
    std::vector<Ripple> vecRipples;
    int bMousePressed = 0;
    std::string strInstallId;
    int nCfgFlag = -1;
    BYTE bThankYouShown = 0;
    std::string strVersion;
    SetupStatsClient* pStats = nullptr;
    std::string strOption;
    std::string strSource;
    std::string strAppFrom;
    HANDLE hProgressMapping = nullptr;
    void* pProgressView = nullptr;
    RECT rcReasonArea{};
    BYTE bRestart = 0;
    std::atomic<BYTE> bKeepConfig{1};
    int nUninstallSeconds = 0;
    // The number the uninstall countdown shows next; taken from
    // nUninstallSeconds on the countdown's first tick, never reset.
    int nUninstallSecondsLeft = 0;
    bool bUninstallCountdownStarted = false;
    std::atomic<BYTE> bUninstallDone{0};
    // Set when the uninstall work ended without removing the product.
    std::atomic<BYTE> bUninstallFailed{0};
    std::wstring strUninstallReason;
    std::wstring strUninstallComment;
    // Set while the cancel question is open: a close request meanwhile is
    // left to its answer instead of asking again.
    std::atomic<bool> bCancelQuestionOpen{false};
    std::atomic<BYTE> bReportDone{1};
    std::atomic<BYTE> bTokenDone{1};
    InstallStateChecker installState;
    std::atomic<BYTE> bFromStore{0};
    // Set when a close cuts a running install short: the package step stops
    // at the engine's next report (or the payload copy's next step) and the
    // after-install step is skipped.
    std::atomic<BYTE> bCancelInstall{0};
    // The install worker's thread (null before the first install); a close
    // waits on it, so that nothing of the worker runs into the end of the
    // process.
    HANDLE hInstallThread = nullptr;
    unsigned nInstallThreadId = 0;
    // The uninstall worker's thread (null before the uninstall starts), kept
    // for the same reason: its last steps come after the finish button.
    HANDLE hUninstallThread = nullptr;
    unsigned nUninstallThreadId = 0;
    // Guards bCancelInstall's setting and bInstallCommitted: the worker is
    // past its package step and the install finishes whatever a close says.
    std::mutex mtxInstallCancel;
    bool bInstallCommitted = false;
    // Set while the cancel question holds the install worker (guarded by
    // mtxInstallCancel, signalled through cvInstallHold).
    bool bInstallHeld = false;
    std::condition_variable cvInstallHold;
    // How the work ended, written where its end is decided; until then a
    // close cancels the run.
    std::atomic<RunOutcome> eRunOutcome{RunOutcome::Cancelled};
    // Whether the take-back of a failed or cancelled install has begun and
    // when it last moved on: a close waits for it past its deadline.
    TakeBackWatch takeBackWatch;
    // The package step has reported its failure to a window that tells it:
    // the box comes once the take-back has ended.
    std::atomic<bool> bFailureBoxDue{false};
    // Set while the package step or its take-back changes the folder: the
    // session may not end meanwhile.  The reason the window gives for it
    // is set and removed on the window's thread.
    std::atomic<bool> bSessionEndHeld{false};
    ShutdownBlockReason sessionEndReason;
    // The one-run lock of this process (null when there is none, as in
    // tests): the close lets it go once the work is over.
    SingleRunLock* pRunLock = nullptr;
    // The process's exit code, settled once by the close: a worker that
    // outlives the close must not change what the caller is told.  A window
    // that never closed through it has not done its work.
    int nExitCode = static_cast<int>(RunOutcome::Failed);

    // Painting state: the lock that OnPaint holds throughout (the UI thread
    // and the repaint thread paint at once) and the memory image it
    // composes in.
    std::mutex mtxPaint;
    // The thread that holds mtxPaint through a PaintLock (0: none), so that
    // the same thread does not take it twice.
    std::atomic<DWORD> dwPaintOwner{0};
    PaintSurface paintSurface;
    // pDistTable truncated to whole pixels, made by the render loop on its
    // first round: the per-pixel ring lookup then needs no conversion.
    WORD* pDistIndex = nullptr;

private:
    // Marks the folder dialog open for its lifetime; a close request held
    // meanwhile is posted again when it ends.
    class FolderDialogHold
    {
    public:
        explicit FolderDialogHold(SetupDlg& dialog);
        ~FolderDialogHold();
        FolderDialogHold(const FolderDialogHold&) = delete;
        FolderDialogHold& operator=(const FolderDialogHold&) = delete;

    private:
        SetupDlg& m_dialog;
    };

    void DrawPaintList(HDC hdc);
    bool BeginPage(const WindowDc& window, const BYTE* pixels, HDC& hdc, RECT& client);
    const BYTE* PageBackground(const BMData& picture);
    void FillBottomBand(const RECT& client);
    BYTE* BgPixels();
    void DrawRevealCircle(int radius);
    // UpdateCtrlStatus (1) from the render thread, only while the page is
    // the installing page.
    void ShowInstallingControls();
    // Places the reason items; the caller holds the paint lock.  The comment
    // boxes' new rectangles come back, to be moved after the lock is
    // released (moving a window sends messages).
    std::vector<std::pair<HWND, RECT>> PlaceReasonItems();
};

// Thread procedures of the dialog's flows; each receives the dialog.
unsigned __stdcall InstallThreadProc(void* dialog);
unsigned __stdcall UninstallThreadProc(void* dialog);
unsigned __stdcall ReportThreadProc(void* dialog);
unsigned __stdcall CookieTokenThreadProc(void* dialog);
unsigned __stdcall RepaintLoop(void* dialog);
unsigned __stdcall RenderThreadProc(void* dialog);
// These two receive the statistics client.
unsigned __stdcall StartReportThreadProc(void* statsClient);
unsigned __stdcall StartInfoReportThreadProc(void* statsClient);

// Clears the read-only attribute of every file below the folder, so that a
// deletion of the folder can remove them.
void ClearReadOnlyTree(std::wstring folder);

// Install folder of an earlier install registered under the name (with
// " (x64)" for the 64-bit entry); empty when there is none.
std::string FindInstallPathByName(const std::string& name, bool x64);

// Test seam: the user identity that GetUserIdentity keeps for the rest of
// the process is forgotten, so that the next lookup reads the registry.
void ForgetUserIdentity();

// Process-wide outcome of the run, reported by the close worker.
extern BYTE g_AddPlan;
extern BYTE g_CreateDesktop;
extern BYTE g_AutoInstall;
extern BYTE g_RunApp;
extern BYTE g_ChangeInstallPath;
extern BYTE g_AutoRunApp;
extern int g_ShellExeReturn;
extern std::string g_ExitReason;
extern HANDLE g_RenderThread;
// The number the automatic-start countdown shows next.
extern int g_AutoStartSeconds;

// The folder dialog's callback: selects the folder whose path is in data.
int CALLBACK BrowseFolderCallback(HWND hWnd, UINT message, LPARAM lParam, LPARAM data);

// Mixes two colours: x of a and (1 - x) of b, byte by byte.
COLORREF BlendColor(COLORREF a, COLORREF b, float x);
