#pragma once

// The setup of the add-on: it never starts a product installer and installs
// into the main product's folder, found through the main product's
// uninstall entry.

#include "setup/SetupDlg.h"

class RillvaneDazadSetupDlg : public SetupDlg
{
public:
    RillvaneDazadSetupDlg();
    ~RillvaneDazadSetupDlg() override;

    bool RunProductInstall(const std::wstring& folder, const std::wstring& exeName, bool isNew,
                           BYTE& restart) override;
    std::string FindOldInstallPath() override;
};
