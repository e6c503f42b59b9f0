// The main window's mouse dispatch to its windowless controls, the minimize
// button and the automatic start of an interactive install.

#include "setup/SetupDlg.h"

#include <cwchar>

#include "skinui/ButtonColorWithTitleCtrl.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/CtrlMouseDispatch.h"
#include "skinui/HyLinkCtrlEx.h"
#include "skinui/LangText.h"
#include "skinui/LangTextId.h"
#include "skinui/StaticCtrl.h"

int g_AutoStartSeconds = 30;

namespace {

// Every box of the window is a dialog-class window it owns: the skinned
// boxes and the system's message box alike, whichever thread shows them.
// (The window's shadow is owned too, but of a class of its own.)
struct BoxSearch
{
    HWND owner;
    bool found;
};

BOOL CALLBACK FindOwnedBox(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<BoxSearch*>(data);
    wchar_t className[16] = {};
    if (GetWindow(window, GW_OWNER) != search->owner || !GetClassNameW(window, className, 16) ||
        wcscmp(className, L"#32770") != 0)
        return TRUE;
    search->found = true;
    return FALSE;
}

} // namespace

std::vector<ButtonCtrlEx*> SetupDlg::GetMouseTargets() const
{
    std::vector<ButtonCtrlEx*> targets;
    auto add = [&targets](CommonCtrl* ctrl) {
        // Only buttons take the mouse; the click list holds nothing else.
        if (auto* button = dynamic_cast<ButtonCtrlEx*>(ctrl))
            targets.push_back(button);
    };
    for (CommonCtrl* ctrl : vecClickCtrls)
        add(ctrl);
    // The large uninstall layout's items are not in the click list.
    for (const ReasonItem& item : vecReasonItems) {
        add(item.pCheck);
        add(item.pButton);
        add(item.pLink);
    }
    for (const LinkItem& item : vecLinkItems)
        add(item.pControl);
    return targets;
}

// The dispatcher's own button-down flag is not used: the dialog keeps its
// mouse-pressed flag in OnMessage.
int SetupDlg::DispatchLButtonDown(int x, int y)
{
    return CtrlMouseDispatch().OnLButtonDown(GetMouseTargets(), x, y);
}

int SetupDlg::DispatchLButtonUp(int x, int y)
{
    return CtrlMouseDispatch().OnLButtonUp(GetMouseTargets(), x, y);
}

void SetupDlg::DispatchMouseMove(int x, int y)
{
    for (ButtonCtrlEx* target : GetMouseTargets())
        target->OnMouseMove(x, y);
}

void SetupDlg::OnBtnMinimize()
{
    ShowWindow(m_hWnd, SW_MINIMIZE);
}

bool SetupDlg::HasOpenBox() const
{
    // Without a window, every ownerless dialog would count.
    if (!m_hWnd)
        return false;
    BoxSearch search{m_hWnd, false};
    EnumWindows(&FindOwnedBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool SetupDlg::TakesInput() const
{
    // Before the window exists nothing can be posted to it: only the
    // object's own calls arrive.
    if (!m_hWnd)
        return true;
    return IsWindowEnabled(m_hWnd) && !HasOpenBox();
}

void SetupDlg::OnAutoStartTick()
{
    // A box over the window (the cancel question, a refusal) holds the
    // count until it is gone: the count goes on from where it was, instead
    // of starting the install behind a question whose "Yes" cancels it.
    // The window's enabled state cannot tell: the end of any one box
    // enables the window while another is still open.
    if (HasOpenBox())
        return;
    if (pLblStatus)
        pLblStatus->SetText(GetLangTextWithSeconds(E_Text_AutoStartCountdown, g_AutoStartSeconds).c_str());
    --g_AutoStartSeconds;
    if (g_AutoStartSeconds < 0) {
        KillTimer(m_hWnd, TIMER_AUTO_START);
        g_AutoInstall = 1;
        OnBtnInstall();
    }
}
