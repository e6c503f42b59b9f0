// Bodies being written: the install and uninstall flows.
#include "setup/SetupDlg.h"

int SetupDlg::OnInitDialog(HWND hWnd) { return CommonDlg::OnInitDialog(hWnd); }
bool SetupDlg::RunProductInstall(const std::wstring&, const std::wstring&, bool, BYTE& restart) { restart = 0; return true; }
bool SetupDlg::RunProductUninstall(bool, const std::wstring&, const std::wstring&, BYTE&) { return false; }
HRESULT SetupDlg::InstallPackage(std::wstring, std::wstring) { return E_FAIL; }
void SetupDlg::UninstallWork() {}
bool SetupDlg::HasRegistryInstallPath() { return false; }
int SetupDlg::OnCloseRequest() { EndDialog(m_hWnd, 0); return 0; }
int SetupDlg::ReportAndWait() { return 0; }
int SetupDlg::CheckCookieToken() { return 0; }
bool SetupDlg::MoveLockedFilesAside(const std::wstring&, BYTE& restart) { restart = 0; return true; }
void SetupDlg::DeleteListedFiles(const std::wstring&) {}
void SetupDlg::AfterInstall(int, bool) {}
std::string SetupDlg::MakeUninstallKeyName(const std::string& name) { return name; }
std::string SetupDlg::MakeDisplayName(const std::string& name) { return name; }
std::string SetupDlg::GetPackageProductName() { return std::string(); }
std::string SetupDlg::FindOldInstallPath() { return std::string(); }
void SetupDlg::PrepareInstall(const std::wstring&, const std::wstring&) {}
bool SetupDlg::IsNewInstall(const std::wstring&) { return true; }
bool SetupDlg::NeedsRestart(DWORD) { return false; }
bool SetupDlg::FindInstalledVariant() { return false; }
bool SetupDlg::CanInstall() { return true; }
bool SetupDlg::IsOsSupported() { return true; }
std::wstring SetupDlg::GetDefaultInstallPath() { return std::wstring(); }
std::string SetupDlg::GetUserIdentity() { return std::string(); }
void SetupDlg::WriteUninstallEntry() {}
void SetupDlg::ReadPackageInfo() {}
bool SetupDlg::GetVersionInfo(std::string&, std::string&) { return true; }
void SetupDlg::ChooseInstallPath() {}
void SetupDlg::OnBtnClose() {}
void SetupDlg::OnBtnInstall() {}
bool SetupDlg::CheckInstallTarget() { return false; }
void SetupDlg::InstallWorker() {}
int SetupDlg::OnInstallProgress(int, unsigned, long) { return 1; }
void SetupDlg::StartUninstall() {}
void SetupDlg::UninstallWorker() {}
void SetupDlg::RemoveDataFolders() {}
int SetupDlg::OnUninstallProgress(unsigned, unsigned, long) { return 1; }
void SetupDlg::CloseWithReason(std::string) {}
void SetupDlg::ToOemString(std::string& out, const wchar_t*) { out.clear(); }
int InstallStateChecker::GetInstallState() const { return 0; }
unsigned __stdcall InstallThreadProc(void*) { return 0; }
unsigned __stdcall UninstallThreadProc(void*) { return 0; }
unsigned __stdcall ReportThreadProc(void*) { return 0; }
unsigned __stdcall CookieTokenThreadProc(void*) { return 0; }
unsigned __stdcall StartReportThreadProc(void*) { return 0; }
unsigned __stdcall StartInfoReportThreadProc(void*) { return 0; }
std::string SetupDlg::GetUninstallEntryName() { return std::string(); }
