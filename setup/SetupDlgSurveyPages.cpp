// The large uninstall layout's pages are not built yet: until they are,
// these operations do nothing.

#include "setup/SetupDlg.h"

void SetupDlg::CreateFeedbackPage() {}
void SetupDlg::CreateSurveyPage() {}
void SetupDlg::ShowFeedbackPage(bool) {}
void SetupDlg::ShowSurveyPage(bool) {}
void SetupDlg::ShowResultPage(bool) {}
void SetupDlg::OnOptionItem(int) {}
void SetupDlg::OnLinkItem(int) {}
void SetupDlg::OnUninstallTick() {}
