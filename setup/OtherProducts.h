#pragma once
// Tables of the maker's other products, kept with the configuration.  No
// operation of this program reads them and this build carries no rows.

#include <string>
#include <vector>

struct OtherProductSetup {
    std::string strProductName;
    std::string strSetupFile;
};

struct OtherProductEntry {
    std::string strProductName;
    std::string strSetupFile;
    std::string strExeName;
    std::string strDisplayName;
};

extern const std::vector<OtherProductSetup> g_OtherProductSetups;
extern const std::vector<OtherProductEntry> g_OtherProductEntries;
extern const std::vector<OtherProductEntry> g_OtherProductEntries64;
// Base names of the other products' setup files.
extern const std::wstring g_strOtherSetupBaseName;
extern const std::wstring g_strOtherSetupBaseName64;
