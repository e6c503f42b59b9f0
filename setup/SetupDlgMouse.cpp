// The main window's mouse dispatch to its windowless controls, the minimize
// button and the automatic start of an interactive install.

#include "setup/SetupDlg.h"

#include "skinui/ButtonColorWithTitleCtrl.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/CtrlMouseDispatch.h"
#include "skinui/HyLinkCtrlEx.h"
#include "skinui/LangText.h"
#include "skinui/LangTextId.h"
#include "skinui/StaticCtrl.h"

int g_AutoStartSeconds = 30;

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

void SetupDlg::OnAutoStartTick()
{
    // A box over the window (the cancel question, a refusal) keeps the
    // window disabled until it is answered: the count waits for the answer
    // and goes on from where it was, instead of starting the install behind
    // a question whose "Yes" cancels it.
    if (!IsWindowEnabled(m_hWnd))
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
