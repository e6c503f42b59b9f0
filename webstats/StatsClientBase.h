#pragma once
// What both statistics clients share: the product's identity for the maker's
// services, the user-profile fetch, the cookie check and the upload.

#include <atomic>
#include <string>

#include <boost/thread/mutex.hpp>

// The user-profile token of the last successful fetch (tracking links).
std::string GetStatsTokenId();

// Guards a client's check and fill of its cached profile text.
extern boost::mutex g_StatsFetchMutex;
// Serialises the creation of user-profile clients.
extern boost::mutex g_WebStatsFactoryMutex;

class StatsClientBase {
public:
    StatsClientBase();
    ~StatsClientBase();
    StatsClientBase(const StatsClientBase&) = delete;
    StatsClientBase& operator=(const StatsClientBase&) = delete;

    void SetAppFrom(const std::string& strAppFrom);

    // Fetches the user profile; returns its compact JSON text, empty on failure.
    std::string FetchUserProfile(std::string strDomain, std::string strClientId,
                                 std::string strAppId, bool bX64);
    int GetTokenFromCookies(const std::string& strFolder);

    // Multipart upload of one report; true only when the service accepted it.
    bool UploadReport(std::string strUrl, std::string strIndex, std::string strJson,
                      std::string strUploadType, std::string strFilePath, int nMode);

protected:
    mutable boost::mutex m_identityMutex;  // the identity values below
    std::string m_strDomain;
    std::string m_strClientId;
    std::string m_strAppId;
    std::string m_strAppFrom;
    bool m_bProfileFetched = false;
    bool m_bUseCookiesToken = false;
    int m_nCookieCheckResult = 0;
    bool m_bX64 = false;
    int m_nCookieFlags = 0;
    std::atomic<bool> m_bCookieCheckDone{false};
};
