#include "foundation/libhelmkit/HelmApiUrlSelector.h"

namespace libhelmkit {

namespace {
const char* const kRegions[] = {"ENU", "GER", "JPN"};
const char* const kProductionHosts[] = {"api-us.tarnix.example", "api-de.tarnix.example", "api-jp.tarnix.example"};
const char* const kTestHost = "api-test.tarnix.example";
}  // namespace

std::map<std::string, std::string> MakeApiUrlTable(const std::string& strApiPath, bool bTestServer)
{
    std::map<std::string, std::string> table;
    for (size_t i = 0; i < sizeof(kRegions) / sizeof(kRegions[0]); ++i) {
        const std::string strHost = bTestServer ? kTestHost : kProductionHosts[i];
        table[kRegions[i]] = "https://" + strHost + "/api/" + strApiPath + "/";
    }
    return table;
}

CApiUrlSelector::CApiUrlSelector(const std::map<std::string, std::string>& mapUrls,
                                 const std::string& strPreferredRegion)
    : m_strPreferredRegion(strPreferredRegion)
{
    for (const auto& entry : mapUrls)
        m_entries.push_back(ApiUrlEntry{entry.first, entry.second, true});
}

int CApiUrlSelector::PickEntry() const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].bEnabled && m_entries[i].strRegion == m_strPreferredRegion)
            return static_cast<int>(i);
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].bEnabled)
            return static_cast<int>(i);
    }
    return -1;
}

std::string CApiUrlSelector::GetEntryUrl(int nIndex) const
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_entries.size())
        return std::string();
    return m_entries[nIndex].strUrl;
}

void CApiUrlSelector::DisableEntry(int nIndex)
{
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_entries.size())
        m_entries[nIndex].bEnabled = false;
}

}  // namespace libhelmkit
