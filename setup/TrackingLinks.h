#pragma once

// The query parameters that every page address the setup opens carries:
// the tracking block (who opened which page from where, for which product
// version), the app_from origin and the client block (machine, registered
// user, statistics token).  Each step puts its block right after every "?"
// of the address, so the address's own query follows the blocks.

#include <string>

// What the tracking block says about this run.
struct TrackingContext
{
    std::string company;    // the configuration's company name
    std::string productKey; // the configuration's product key
    bool x64 = false;       // the package is the 64-bit one
    bool installMode = true;
    std::string version;    // the package version, with its dots
};

// Suffixes of the "c_ad" value.
enum TrackingSuffix
{
    kTrackingSuffixNone = 0,
    kTrackingSuffixThankYou = 1,
    kTrackingSuffixOldVersion = 2,
    kTrackingSuffixExtra = 3,
};

// "c_bm", "c_app", "c_sys", "c_dt", "c_wh", "c_ad" (unless the address has
// one already) and "c_ver"; the values come from the configuration and the
// package.
std::string AppendTrackingQuery(std::string address, const TrackingContext& context, bool popup, int suffixKind,
                                const std::string& extra);

// "c_app_from" with the URL-encoded origin; the address unchanged for an
// empty origin.
std::string AppendAppFromQuery(std::string address, const std::string& appFrom);

// "client_m" (always), "client_e" (a registered user) and "client_t" (a
// statistics token).  The values come from outside the configuration and
// are URL-encoded, so a "?" or "&" in them stays part of the value.
std::string AppendClientQuery(std::string address, const std::string& machineId, const std::string& userIdentity,
                              const std::string& token);
