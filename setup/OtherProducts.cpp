#include "setup/OtherProducts.h"

const std::vector<OtherProductSetup> g_OtherProductSetups;
const std::vector<OtherProductEntry> g_OtherProductEntries;
const std::vector<OtherProductEntry> g_OtherProductEntries64;
const std::wstring g_strOtherSetupBaseName;
const std::wstring g_strOtherSetupBaseName64;
