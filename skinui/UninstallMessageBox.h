#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "skinui/BoxRepaintThread.h"
#include "skinui/ButtonCtrlEx.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/CommonDlg.h"
#include "skinui/CtrlMouseDispatch.h"
#include "skinui/SkinBoxCommon.h"
#include "skinui/StaticCtrl.h"

// Asks whether to remove the product, with a "Remove the configuration" check
// box.  True for Remove and for an end without a button (Esc, Enter, Alt+F4);
// false for Cancel and the close button.  *pbRemoveConfig receives the check
// box.  The title is the product name that the UI texts carry.
bool AskUninstallConfirm(HWND hParent, bool* pbRemoveConfig);

// The modal uninstall confirmation in the setup's skin.
class UninstallMessageBox : public CommonDlg
{
public:
    UninstallMessageBox();
    ~UninstallMessageBox() override;

    int OnInitDialog(HWND hwnd) override;
    int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnCreate() override;
    // Stops the repaint loop; returns 0 so that the dialog manager turns
    // WM_CLOSE into IDCANCEL, which ends the dialog.
    virtual int OnClose();

    bool IsRemoveConfigChecked() const;
    // 1 remove, 0 cancel, 1628 ended without a command.
    int GetResult() const { return m_nResult; }

    // Runs the modal loop on dialog resource 173; returns the result.
    int Run(HWND hParent);

private:
    void CreateControls();

    int m_nResult = 1628;
    std::unique_ptr<ButtonCtrlEx> m_pBtnRemove;
    std::unique_ptr<ButtonCtrlEx> m_pBtnCancel;
    std::unique_ptr<ButtonCtrlEx> m_pBtnClose;
    std::unique_ptr<CheckButtonCtrlEx> m_pChkRemoveConfig;
    std::unique_ptr<StaticCtrl> m_pLblTitle;
    std::unique_ptr<StaticCtrl> m_pLblMessage;
    std::vector<ButtonCtrlEx*> m_vecClick;
    std::vector<CommonCtrl*> m_vecPaint;
    CtrlMouseDispatch m_mouse;
    BoxRepaintThread m_repaint;
    int m_nBodyTop = 36;
    HFONT m_hFontTitle = nullptr;
    HFONT m_hFontBody = nullptr;
    BoxBitmaps m_bitmaps;
};

// The confirmation being shown (the last one, when several run at once).
extern std::atomic<UninstallMessageBox*> g_CurUninstallMessageBox;

// Dialog procedure of resource 173 for UninstallMessageBox.
INT_PTR CALLBACK UninstallMessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
