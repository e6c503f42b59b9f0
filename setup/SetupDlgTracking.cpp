// The dialog's side of the tracking links: what the run knows about itself
// (configuration, package, mode, origin, machine, user, statistics token)
// handed to the link builders.

#include "setup/SetupDlg.h"

#include "foundation/MachineId.h"
#include "setup/ProductConfig.h"
#include "setup/TrackingLinks.h"
#include "webstats/StatsClientBase.h"

std::string SetupDlg::AppendTrackingParams(std::string address, bool popup, int suffixKind, std::string extra)
{
    TrackingContext context;
    context.company = GetCompanyName();
    context.productKey = GetProductKey();
    context.x64 = packageHeader.Is64Bit();
    context.installMode = bInstallMode != 0;
    context.version = packageHeader.GetVersion();
    return AppendTrackingQuery(address, context, popup, suffixKind, extra);
}

std::string SetupDlg::AppendAppFromParam(std::string address)
{
    return AppendAppFromQuery(address, strAppFrom);
}

std::string SetupDlg::AppendClientParams(std::string address)
{
    return AppendClientQuery(address, GetMachineId(), GetUserIdentity(), GetStatsTokenId());
}

std::string SetupDlg::AppendClickParams(std::string address)
{
    address = AppendClientParams(address);
    address = AppendTrackingParams(address, false, kTrackingSuffixNone, std::string());
    address = AppendAppFromParam(address);
    return address + "&v=" + packageHeader.GetVersion();
}
