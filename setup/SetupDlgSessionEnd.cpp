// The end of the Windows session while an install changes the folder: from
// the moment the package step begins to move files until its take-back has
// ended (or, after a step that succeeded, until the replaced files are
// removed and the uninstall entry is written), the run asks Windows not to
// end the session, with a reason the user sees, and answers the query that
// it may not end yet.  An install cut off there would leave the earlier
// files aside and the folder half updated, or an entry that names another
// release than the folder holds.

#include "setup/SetupDlg.h"

#include "foundation/Log.h"
#include "skinui/LangText.h"
#include "skinui/LangTextId.h"

void SetupDlg::HoldSessionEnd(bool hold)
{
    if (bSessionEndHeld.exchange(hold) == hold)
        return;
    LogPrintf(hold ? "The end of the session is held back while the install changes its folder.\n"
                   : "The end of the session is no longer held back.\n");
    // The reason belongs to the window's thread.
    if (m_hWnd)
        PostMessageW(m_hWnd, WM_SETUP_SESSION_END_HOLD, 0, 0);
}

void SetupDlg::ShowSessionEndReason()
{
    if (!bSessionEndHeld) {
        sessionEndReason.Destroy();
        return;
    }
    if (sessionEndReason.IsCreated() || !m_hWnd)
        return;
    // The installing page's own text: what the run is doing, in the
    // window's language.
    if (!sessionEndReason.Create(m_hWnd, GetLangText(E_Text_Installing)))
        LogPrintf("The reason for holding back the end of the session could not be shown: error %lu.\n",
                  GetLastError());
}

bool SetupDlg::AnswerSessionEndQuery()
{
    // The query may come before the posted message that sets the reason.
    ShowSessionEndReason();
    if (!bSessionEndHeld)
        return true;
    LogPrintf("The session was asked to end while the install changes its folder: not yet.\n");
    return false;
}

void SetupDlg::OnSessionEnd(bool ending)
{
    if (ending && bSessionEndHeld)
        LogPrintf("The session ends while the install changes its folder: the next run finishes its take-back.\n");
}
