// Operations of the main dialog whose pages, painting and animation are not
// built yet: until they are, they do nothing and the flows run without them.

#include "setup/SetupDlg.h"

void SetupDlg::OnPaint() {}
void SetupDlg::CreateShortcuts(const ShortcutInfo&) {}
void SetupDlg::DeleteShortcuts(const std::wstring&) {}
int SetupDlg::ShowFinishWebPage(int, bool) { return 0; }
void SetupDlg::LaunchProduct(std::wstring) {}

void SetupDlg::RenderLoop() {}

std::string SetupDlg::AppendTrackingParams(std::string address, bool, int, std::string) { return address; }
std::string SetupDlg::AppendAppFromParam(std::string address) { return address; }
std::string SetupDlg::AppendClientParams(std::string address) { return address; }

unsigned __stdcall RepaintLoop(void*) { return 0; }
unsigned __stdcall RenderThreadProc(void*) { return 0; }
