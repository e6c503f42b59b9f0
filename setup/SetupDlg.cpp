#include "setup/SetupDlg.h"

#include <windowsx.h>

#include "foundation/Log.h"
#include "foundation/UiFont.h"
#include "skinui/CheckButtonCtrl.h"
#include "skinui/CtrlMouseDispatch.h"

BYTE g_AddPlan = 1;
BYTE g_CreateDesktop = 1;
BYTE g_AutoInstall = 0;
BYTE g_RunApp = 0;
BYTE g_ChangeInstallPath = 0;
BYTE g_AutoRunApp = 1;
int g_ShellExeReturn = -1;
std::string g_ExitReason;
HANDLE g_RenderThread = nullptr;

namespace {
constexpr int kMainWidth = 622;
constexpr int kMainHeight = 405;
// A point no control of the window covers.
constexpr int kOffWindow = -10000;
}

SetupDlg::SetupDlg()
{
    // IDOK and IDCANCEL (Enter and Esc) must reach OnCommand instead of
    // ending the dialog: the window only ends through its close handler.
    m_bFixedSize = 1;
    m_nWidth = kMainWidth;
    m_nHeight = kMainHeight;
    m_nEndFlags = 0;
}

SetupDlg::~SetupDlg()
{
    delete[] pComposePixels;
    delete[] pRevealPixels;
    delete[] pDistIndex;
    pFailureDownload = nullptr;
    CloseProgressMemory();
    if (hInstallThread)
        CloseHandle(hInstallThread);
    if (hUninstallThread)
        CloseHandle(hUninstallThread);
}

void SetupDlg::OnCreate()
{
    shadow.Create(m_hWnd, true);
}

int SetupDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int x = LOWORD(lParam);
    const int y = GET_Y_LPARAM(lParam);
    if (CtrlMouseDispatch::IsMouseMessage(message) && !TakesInput()) {
        // A press under way is dropped too: its release, whenever it comes,
        // clicks nothing.
        DispatchLButtonDown(kOffWindow, kOffWindow);
        bMousePressed = 0;
        return 0;
    }
    switch (message) {
    case WM_CLOSE:
        if (HoldCloseForFolderDialog())
            return 0;
        return OnCloseRequest();
    case WM_DESTROY:
        TakeBackFolderDialogFolders();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_MOUSEMOVE:
        if ((wParam & MK_LBUTTON) || bMousePressed)
            DispatchLButtonDown(x, y);
        else
            DispatchLButtonUp(x, y);
        DispatchMouseMove(x, y);
        return 0;
    case WM_LBUTTONDOWN: {
        OutputDebugStringW(L"SetupDlg::WM_LBUTTONDOWN\n");
        const int r = DispatchLButtonDown(x, y);
        if (r)
            bMousePressed = 1;
        return r;
    }
    case WM_LBUTTONUP:
        OutputDebugStringW(L"SetupDlg::WM_LBUTTONUP\n");
        bMousePressed = 0;
        return DispatchLButtonUp(x, y);
    case WM_QUERYENDSESSION:
        // A dialog's answer goes through its result slot.
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, AnswerSessionEndQuery() ? TRUE : FALSE);
        return 1;
    case WM_ENDSESSION:
        OnSessionEnd(wParam != FALSE);
        return 0;
    case WM_SETUP_SESSION_END_HOLD:
        ShowSessionEndReason();
        return 1;
    case WM_SETUP_INSTALL_FAILED:
        TellInstallFailed();
        return 1;
    case WM_SETUP_PATH_CARET_END:
        if (hPathEdit) {
            const int length = GetWindowTextLengthW(hPathEdit);
            SendMessageW(hPathEdit, EM_SETSEL, length, length);
        }
        return 1;
    default:
        return CommonDlg::OnMessage(message, wParam, lParam);
    }
}

int SetupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const ControlCommand command = FindControlCommand(wParam);
    if (!command)
        return CommonDlg::OnCommand(wParam, lParam);
    // Another program can post a press of any of our controls; it counts
    // only when a click there would.  The controls' own presses come from
    // the click dispatch, which has already passed the same rule.
    if (!TakesInput()) {
        LogPrintf("Command %u ignored: the window takes no input.\n", static_cast<unsigned>(wParam));
        return 1;
    }
    command(*this, lParam);
    return 1;
}

SetupDlg::ControlCommand SetupDlg::FindControlCommand(WPARAM wParam)
{
    // The whole wParam is compared: a notification code in the high word
    // means the command is not ours.
    switch (wParam) {
    case ID_OPTION_ITEM: return [](SetupDlg& dlg, LPARAM item) { dlg.OnOptionItem(static_cast<int>(item)); };
    case ID_BTN_CLOSE:
    case ID_BTN_CANCEL:
    case ID_BTN_FINISH: return [](SetupDlg& dlg, LPARAM) { dlg.OnBtnClose(); };
    case ID_BTN_MINIMIZE: return [](SetupDlg& dlg, LPARAM) { dlg.OnBtnMinimize(); };
    case ID_BTN_INSTALL: return [](SetupDlg& dlg, LPARAM) { dlg.OnBtnInstall(); };
    case ID_BTN_CUSTOM: return [](SetupDlg& dlg, LPARAM) { dlg.OnBtnCustom(); };
    case ID_CHK_ACCEPT: return [](SetupDlg& dlg, LPARAM) { dlg.OnBtnAccept(); };
    case ID_LINK_LICENSE: return [](SetupDlg& dlg, LPARAM) { dlg.OnLicenseLink(); };
    case ID_BTN_BROWSE: return [](SetupDlg& dlg, LPARAM) { dlg.OnBtnBrower(); };
    case ID_CHK_DESKTOP: return [](SetupDlg& dlg, LPARAM) { dlg.OnBtnDesktop(); };
    case ID_CHK_JOIN_PLAN: return [](SetupDlg& dlg, LPARAM) { dlg.OnBtnJoinPlan(); };
    case ID_LINK_PLAN: return [](SetupDlg& dlg, LPARAM) { dlg.OnPlanLink(); };
    case ID_CHK_KEEP_CONFIG: return [](SetupDlg& dlg, LPARAM) { dlg.OnKeepConfigToggled(); };
    case ID_BTN_UNINSTALL: return [](SetupDlg& dlg, LPARAM) { dlg.StartUninstall(); };
    case ID_CHK_RUN_AFTER_INSTALL: return [](SetupDlg& dlg, LPARAM) { dlg.OnBtnRunAfterInstall(); };
    case ID_LINK_ITEM: return [](SetupDlg& dlg, LPARAM item) { dlg.OnLinkItem(static_cast<int>(item)); };
    default: return nullptr;
    }
}

void SetupDlg::OnTimer(UINT_PTR timerId)
{
    switch (timerId) {
    case TIMER_AUTO_START: OnAutoStartTick(); break;
    case TIMER_UNINSTALL_REMAINING: OnUninstallTick(); break;
    case TIMER_PROGRESS_MEMORY: OnProgressMemoryTick(); break;
    default: break;
    }
}

// Controls do not toggle themselves: the keep-configuration box is flipped
// here and its new state becomes the uninstall's choice.
void SetupDlg::OnKeepConfigToggled()
{
    if (!pChkKeepConfig)
        return;
    pChkKeepConfig->SetCheck(!pChkKeepConfig->GetCheck());
    bKeepConfig = pChkKeepConfig->GetCheck() != 0 ? 1 : 0;
}

COLORREF SetupDlg::GetPageBackgroundColor() const
{
    return bInstallMode ? 0xFFFFFF : 0xFAF8F7;
}

// The install pages use a Chinese UI face that also covers Latin text; the
// uninstall pages the product's default face.
std::wstring SetupDlg::GetUiFontFace() const
{
    return bInstallMode ? std::wstring(L"\u5FAE\u8F6F\u96C5\u9ED1") : GetDefaultFontFace();
}

COLORREF BlendColor(COLORREF a, COLORREF b, float x)
{
    auto mix = [x](unsigned ca, unsigned cb) {
        return static_cast<unsigned>(static_cast<int>((1.0f - x) * cb + x * ca)) & 0xFF;
    };
    const unsigned r = mix(a & 0xFF, b & 0xFF);
    const unsigned g = mix((a >> 8) & 0xFF, (b >> 8) & 0xFF);
    const unsigned bl = mix((a >> 16) & 0xFF, (b >> 16) & 0xFF);
    return r | (g << 8) | (bl << 16);
}
