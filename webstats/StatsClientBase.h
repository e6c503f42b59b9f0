#pragma once
// What both statistics clients share: the product's identity for the maker's
// services, the user-profile fetch, the cookie check, the "app" and
// "user_info" objects of every report, and the upload.

#include <windows.h>

#include <atomic>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include "foundation/JsonObject.h"
#include "webstats/WebStatsManager.h"

// The user-profile token of the last successful fetch (tracking links).
std::string GetStatsTokenId();

// Guards the copy and the store of a client's cached profile text, never a
// fetch.  Lock order:
// g_StatsFetchMutex, then g_WebStatsFactoryMutex, then g_CacheFileMutex; and
// g_StatsFetchMutex, then g_UserInfoMutex.
extern boost::mutex g_StatsFetchMutex;
// Serialises the creation of user-profile clients.
extern boost::mutex g_WebStatsFactoryMutex;

bool CreateWebStatsManagerLocked(const WebStatsConfig& config, boost::shared_ptr<IWebStatsManager>& pManager);

// Upload modes: plain text, or the JSON text (and the reply) in the
// program's own Base64 alphabet.
constexpr int kUploadPlain = 0;
constexpr int kUploadEncoded = 2;

// Whether a reply of the statistics service accepts the report: its
// "result" object holds "res" with the JSON boolean true.
bool IsReportAccepted(const std::string& strReply, int nMode);

// The version text read as a decimal number; 0 when it does not begin with
// one or the number does not fit 32 bits.
int ParseVersionNumber(const std::string& strVersion);

// The profile service's language for the system's default language.
std::string ProfileLanguageFor(unsigned short nLangId);

// Milliseconds that a step (a profile fetch, an upload) may still take: 0
// when none is left, INFINITE without a limit.
typedef DWORD (*TimeLeftFunc)();

class StatsClientBase {
public:
    StatsClientBase();
    ~StatsClientBase();
    StatsClientBase(const StatsClientBase&) = delete;
    StatsClientBase& operator=(const StatsClientBase&) = delete;

    void SetAppFrom(const std::string& strAppFrom);

    CJsonObject BuildAppJson(std::string strId, std::string strVersion, std::string strAppName,
                             std::string strClientId, bool bX64);
    CJsonObject BuildUserInfoJson(std::string strMail, std::string strTokenId);
    // A report's root: the fetched profile's object (empty when the text is
    // empty or not a JSON object), with a "user_info" of strMail when the
    // profile has none.
    CJsonObject BuildProfileRoot(const std::string& strProfile, const std::string& strMail);

    // Bound every later profile fetch and upload (none when null). Set
    // before the report threads start.
    void SetTimeLimits(TimeLeftFunc pfnFetch, TimeLeftFunc pfnUpload);
    // Whether a profile fetch, or an upload, may start now.
    bool HasFetchTimeLeft() const;
    bool HasUploadTimeLeft() const;
    // Uploads a report with the run's logs zipped beside the log file; the
    // zip is deleted afterwards (kept in the debug mode).  No zip is made
    // for an upload that has no time left to start.
    bool UploadWithRunLogs(const std::string& strUrl, const std::string& strJson, const std::string& strUploadType,
                           const std::string& strLogPath);

    // Fetches the user profile; returns its compact JSON text, empty on
    // failure or when the fetch ran out of time.
    std::string FetchUserProfile(std::string strDomain, std::string strClientId, std::string strAppId, bool bX64);
    // The cookie check of an install run; always 0.
    int GetTokenFromCookies(const std::string& strFolder);

    // Multipart upload of one report; true only when the service accepted it.
    bool UploadReport(std::string strUrl, std::string strIndex, std::string strJson, std::string strUploadType,
                      std::string strFilePath, int nMode);
    bool PostMachineInfo(std::string strUrl, std::string strMachineId, std::string strEmail,
                         std::string strDomain, std::string* pReply);

protected:
    WebStatsConfig MakeWebStatsConfig();
    DWORD FetchTimeLeftMs() const;
    DWORD UploadTimeLeftMs() const;

    mutable boost::mutex m_identityMutex;  // the identity values and app_from
    std::string m_strDomain;
    std::string m_strClientId;
    std::string m_strAppId;
    std::string m_strAppFrom;
    bool m_bX64 = false;

    std::atomic<bool> m_bProfileFetched{false};
    std::atomic<bool> m_bUseCookiesToken{false};
    std::atomic<int> m_nCookieCheckResult{0};
    std::atomic<int> m_nCookieFlags{0};     // bit 0 the maker's cookie, bit 1 the product's
    std::atomic<bool> m_bCookieCheckDone{false};
    std::atomic<TimeLeftFunc> m_pfnFetchTimeLeft{nullptr};
    std::atomic<TimeLeftFunc> m_pfnUploadTimeLeft{nullptr};
};
