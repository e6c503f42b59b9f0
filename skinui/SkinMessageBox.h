#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "skinui/BoxRepaintThread.h"
#include "skinui/ButtonCtrlEx.h"
#include "skinui/CommonDlg.h"
#include "skinui/CtrlMouseDispatch.h"
#include "skinui/SkinBoxCommon.h"
#include "skinui/StaticCtrl.h"

// Control ids of the skinned message boxes, which are also their results.
enum SkinMessageBoxId
{
    IDC_CHECK_REMOVE_CONFIG = 1624,
    IDC_UNINSTALL_CANCEL = 1626,
    IDC_MSGBOX_DEFAULT = 1628,  // ended without a button (Esc, Enter, Alt+F4)
    IDC_MSGBOX_BUTTON1 = 1629,
    IDC_MSGBOX_BUTTON2 = 1630,
    IDC_CLOSE = 1612,
};

// One button: 1629 (the button), 1612 (close button) or 1628 (any end
// without a button).  Runs modally on the calling thread.
int ShowSkinMessageBox(HWND hParent, const wchar_t* szTitle, const wchar_t* szText, const wchar_t* szButtonText);
// Two buttons: 1629 for the first button, 1630 for every other end.
int AskSkinMessageBox(HWND hParent, const wchar_t* szTitle, const wchar_t* szText, const wchar_t* szFirstButtonText,
                      const wchar_t* szSecondButtonText);

// The modal message box in the setup's skin: a title band with the title and
// a close button, an icon, the wrapped message and one or two buttons.
class SkinMessageBox : public CommonDlg
{
public:
    // Nonzero: the 30 x 30 icon; zero: the 52 x 52 icon.
    explicit SkinMessageBox(int nIconFlag);
    ~SkinMessageBox() override;

    int OnInitDialog(HWND hwnd) override;
    int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnCreate() override;
    // Stops the repaint loop; returns 0 so that the dialog manager turns
    // WM_CLOSE into IDCANCEL, which ends the dialog.
    virtual int OnClose();

    void SetTexts(const wchar_t* szTitle, const wchar_t* szMessage, const wchar_t* szFirstButton,
                  const wchar_t* szSecondButton);
    void SetTwoButtons(int nTwoButtons);
    int GetResult() const { return m_nResult; }

    // Runs the modal loop on dialog resource 173; returns the result.
    int Run(HWND hParent);

private:
    void CreateControls();
    void PlaceButtons();

    int m_nTwoButtons = 0;
    int m_nResult = IDC_MSGBOX_DEFAULT;
    std::unique_ptr<ButtonCtrlEx> m_pBtnClose;
    std::unique_ptr<ButtonCtrlEx> m_pBtnFirst;
    std::unique_ptr<ButtonCtrlEx> m_pBtnSecond;
    std::unique_ptr<StaticCtrl> m_pLblTitle;
    std::unique_ptr<StaticCtrl> m_pLblIcon;
    std::unique_ptr<StaticCtrl> m_pLblMessage;
    std::wstring m_strTitle;
    std::wstring m_strMessage;
    std::wstring m_strFirstButton;
    std::wstring m_strSecondButton;
    std::vector<ButtonCtrlEx*> m_vecClick;
    std::vector<CommonCtrl*> m_vecPaint;
    CtrlMouseDispatch m_mouse;
    BoxRepaintThread m_repaint;
    int m_nIconFlag;
    HFONT m_hFont = nullptr;
    BoxBitmaps m_bitmaps;
};

// The box being shown (the last one, when boxes run on several threads).
extern std::atomic<SkinMessageBox*> g_CurSkinMessageBox;

// Dialog procedure of resource 173 for SkinMessageBox: forwards to the box
// that owns the window.
INT_PTR CALLBACK SkinMessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
