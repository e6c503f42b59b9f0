#include "setup/RillvaneDazadSetupDlg.h"

RillvaneDazadSetupDlg::RillvaneDazadSetupDlg() = default;

RillvaneDazadSetupDlg::~RillvaneDazadSetupDlg() = default;

bool RillvaneDazadSetupDlg::RunProductInstall(const std::wstring&, const std::wstring&, bool, BYTE& restart)
{
    restart = 0;
    return true;
}

std::string RillvaneDazadSetupDlg::FindOldInstallPath()
{
    return std::string();
}
