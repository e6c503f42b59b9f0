// Operations of the main dialog whose pages, painting and animation are not
// built yet: until they are, they do nothing and the flows run without them.

#include "setup/SetupDlg.h"

void SetupDlg::OnBtnMinimize() { ShowWindow(m_hWnd, SW_MINIMIZE); }
void SetupDlg::OnBtnCustom() {}
void SetupDlg::OnBtnAccept() {}
void SetupDlg::OnLicenseLink() {}
void SetupDlg::OnBtnBrower() {}
void SetupDlg::OnBtnDesktop() {}
void SetupDlg::OnBtnJoinPlan() {}
void SetupDlg::OnPlanLink() {}
void SetupDlg::OnBtnRunAfterInstall() {}
void SetupDlg::OnOptionItem(int) {}
void SetupDlg::OnLinkItem(int) {}

int SetupDlg::DispatchLButtonDown(int, int) { return 0; }
int SetupDlg::DispatchLButtonUp(int, int) { return 0; }
void SetupDlg::DispatchMouseMove(int, int) {}
void SetupDlg::OnAutoStartTick() {}
void SetupDlg::OnUninstallTick() {}

// Until the controls exist, building them only fixes the install folder.
void SetupDlg::CreateMainControls()
{
    if (bInstallMode)
        ChooseInstallPath();
}

void SetupDlg::UpdateCtrlStatus(int) {}
void SetupDlg::CreateOptionsPanel() {}
void SetupDlg::RelayoutOptions(bool) {}
void SetupDlg::CreateFeedbackPage() {}
void SetupDlg::CreateSurveyPage() {}

void SetupDlg::ToOemString(std::string& out, const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_OEMCP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string buffer(size > 0 ? size : 1, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_OEMCP, 0, text, -1, &buffer[0], size, nullptr, nullptr);
    out.assign(buffer.c_str());
}
