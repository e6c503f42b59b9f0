#pragma once
// The maker's API endpoints by region and the choice among them: the
// preferred region first, then every other enabled region in name order.
// A region whose transfer failed is disabled for the selector's life.

#include <map>
#include <string>
#include <vector>

namespace libhelmkit {

struct ApiUrlEntry {
    std::string strRegion;
    std::string strUrl;
    bool bEnabled = true;
};

// Region name ("ENU", "GER", "JPN") to URL: "https://" host "/api/" path "/".
std::map<std::string, std::string> MakeApiUrlTable(const std::string& strApiPath, bool bTestServer);

class CApiUrlSelector {
public:
    CApiUrlSelector(const std::map<std::string, std::string>& mapUrls, const std::string& strPreferredRegion);

    // The preferred region when it is enabled (exact, case-sensitive match),
    // else the first enabled entry; -1 when none is left.
    int PickEntry() const;
    std::string GetEntryUrl(int nIndex) const;
    const std::string& GetIndex() const { return m_strIndex; }
    void SetIndex(const std::string& strIndex) { m_strIndex = strIndex; }
    void DisableEntry(int nIndex);

private:
    std::vector<ApiUrlEntry> m_entries;
    std::string m_strPreferredRegion;
    std::string m_strIndex;
};

}  // namespace libhelmkit
