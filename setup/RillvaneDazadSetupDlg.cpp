#include "setup/RillvaneDazadSetupDlg.h"

#include "foundation/Log.h"
#include "foundation/RegValues.h"

namespace {
// The main product's uninstall entries: its 64-bit build first.
const char* const kMainProductEntry64 = "Rillvane (x64)";
const char* const kMainProductEntry = "Rillvane";
}

RillvaneDazadSetupDlg::RillvaneDazadSetupDlg() = default;

RillvaneDazadSetupDlg::~RillvaneDazadSetupDlg() = default;

bool RillvaneDazadSetupDlg::RunProductInstall(const std::wstring&, const std::wstring&, bool, BYTE& restart)
{
    LogPrintf("Skip running main executable for addon installer.");
    restart = 0;
    return true;
}

std::string RillvaneDazadSetupDlg::FindOldInstallPath()
{
    std::string location;
    if (!GetInstallLocation(kMainProductEntry64, location) || location.empty()) {
        location.clear();
        if (!GetInstallLocation(kMainProductEntry, location) || location.empty()) {
            LogPrintf("Don't find Rillvane install path.\n");
            return std::string();
        }
    }
    LogPrintf("Find Rillvane install path: (%s)\n", location.c_str());
    return location;
}
