#include "webstats/WebStatsManager.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>

#include <boost/date_time/gregorian/gregorian.hpp>

#include "foundation/JsonObject.h"
#include "foundation/TextConv.h"
#include "foundation/libhelmkit/HelmBase64.h"
#include "webstats/CurlTransfer.h"

boost::mutex g_UserInfoMutex;
boost::mutex g_CacheFileMutex;

const char* const kUserInfoCacheFileName = "76751465-N48F-5W84-590T-MT201135OMB9";

namespace {

const char* const kUserInfoUrl = "https://account.tarnix.example/api/user/info";
const char* const kUserInfoTestUrl = "https://account-test.tarnix.example/api/user/info";
const char* const kUserAgent = "OrvoApp/3.0";
constexpr int kPostTries = 3;
constexpr int kRecentDays = 31;

// One easy handle for one JSON post, with the text of its last error.
class CurlPostRequest {
public:
    bool Post(const std::string& strUrl, const std::string& strBody, std::string& strReply);
    const std::string& LastError() const { return m_strError; }

private:
    CurlEasy m_curl;
    std::string m_strError;
};

// A fetch that its owner stopped (StopAllThreads interrupts the thread) ends
// its transfer within about a second instead of at the transfer's time-out:
// nobody waits for its reply any more.
int AbortWhenInterrupted(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return boost::this_thread::interruption_requested() ? 1 : 0;
}

bool CurlPostRequest::Post(const std::string& strUrl, const std::string& strBody, std::string& strReply)
{
    if (!m_curl) {
        m_strError = "curl_easy_init failed";
        return false;
    }
    CURL* curl = m_curl.Get();
    CurlHeaderList headers;
    headers.Append("Content-Type: application/json");
    headers.Append("charsets: utf-8");
    curl_easy_setopt(curl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.Get());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, strBody.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(strBody.size()));
    curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlAppendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &strReply);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenInterrupted);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    ApplySecureTransferOptions(curl);
    CURLcode result = CURLE_OK;
    for (int nTry = 0; nTry < kPostTries; ++nTry) {
        // A try that failed half-way must not leave its bytes in the reply.
        strReply.clear();
        result = curl_easy_perform(curl);
        if (result == CURLE_OK)
            return true;
        if (result == CURLE_ABORTED_BY_CALLBACK)
            break;
    }
    m_strError = curl_easy_strerror(result);
    return false;
}

// The value as a JSON string literal, quotes included.
std::string JsonQuote(const std::string& strValue)
{
    std::string out = "\"";
    for (unsigned char ch : strValue) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20) {
                char sz[8];
                std::snprintf(sz, sizeof(sz), "\\u%04x", ch);
                out += sz;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace

bool IsProfileDateRecent(const std::string& strUpdateTime, const boost::gregorian::date& today)
{
    if (strUpdateTime.empty())
        return false;
    try {
        boost::gregorian::date updated = boost::gregorian::from_simple_string(strUpdateTime);
        if (updated.is_special())
            return false;
        return (today - updated).days() < kRecentDays;
    } catch (const std::exception&) {
        return false;
    }
}

bool IsCachedProfileCurrent(const std::string& strCached, int nNewVersion, const boost::gregorian::date& today)
{
    CJsonObject cached;
    if (!cached.Parse(strCached))
        return false;
    int32_t nCachedVersion = 0;
    if (!cached.Get("api_version", nCachedVersion) || nCachedVersion != nNewVersion)
        return false;
    CJsonObject userInfo;
    std::string strToken;
    if (cached.Get("user_info", userInfo) && IsJsonObject(userInfo) &&
        (!userInfo.Get("token_id", strToken) || strToken.empty()))
        return false;
    std::string strUpdateTime;
    cached.Get("update_time", strUpdateTime);
    return IsProfileDateRecent(strUpdateTime, today);
}

WebStatsManager::WebStatsManager(const WebStatsConfig& config) : m_config(config)
{
    LoadCacheFile();
}

bool WebStatsManager::Init()
{
    return true;
}

void WebStatsManager::SetLogCallback(WebStatsLogFunc pfnLog)
{
    m_pfnLog = pfnLog;
}

void WebStatsManager::SetEmail(const std::string& strEmail)
{
    if (strEmail == m_config.email)
        return;
    m_config.email = strEmail;
    StartThread(&WebStatsManager::OnRegister, false);
}

void WebStatsManager::StartCheckNewVersion()
{
    StartThread(&WebStatsManager::CheckNewVersionThread);
}

void WebStatsManager::CheckNewVersionThread()
{
    CheckNewVersion(false);
}

void WebStatsManager::StartThread(void (WebStatsManager::*pfnBody)(), bool bCheck)
{
    // The thread keeps the client alive: a thread that is stopped and
    // detached before it ends never uses a released client.
    boost::shared_ptr<WebStatsManager> self = shared_from_this();
    if (bCheck) {
        boost::mutex::scoped_lock lock(m_checksMutex);
        ++m_nChecksRunning;
    }
    m_threads.emplace_back([self, pfnBody, bCheck] {
        struct CheckEnd {
            WebStatsManager* pClient;
            ~CheckEnd()
            {
                if (!pClient)
                    return;
                boost::mutex::scoped_lock lock(pClient->m_checksMutex);
                --pClient->m_nChecksRunning;
                pClient->m_checksEnded.notify_all();
            }
        } end{bCheck ? self.get() : nullptr};
        ((*self).*pfnBody)();
    });
    if (bCheck)
        m_pLastThread = &m_threads.back();
}

void WebStatsManager::WaitForChecks()
{
    boost::mutex::scoped_lock lock(m_checksMutex);
    while (m_nChecksRunning > 0)
        m_checksEnded.wait(lock);
}

std::string WebStatsManager::GetUserInfo()
{
    boost::mutex::scoped_lock lock(g_UserInfoMutex);
    return m_strUserInfo;
}

bool WebStatsManager::AcceptAny(void*)
{
    return true;
}

bool WebStatsManager::StopAllThreads()
{
    for (boost::thread& t : m_threads) {
        t.interrupt();
        t.detach();
    }
    m_threads.clear();
    m_pLastThread = nullptr;
    return true;
}

bool WebStatsManager::IsCheckDone()
{
    if (!m_pLastThread || !m_pLastThread->joinable())
        return true;
    return m_pLastThread->try_join_for(boost::chrono::milliseconds(1));
}

std::string WebStatsManager::ProfileMember(const char* szKey) const
{
    std::string strProfile;
    {
        boost::mutex::scoped_lock lock(g_UserInfoMutex);
        strProfile = m_strUserInfo;
    }
    CJsonObject profile;
    CJsonObject userInfo;
    std::string value;
    if (!profile.Parse(strProfile) || !profile.Get("user_info", userInfo) || !IsJsonObject(userInfo) ||
        !userInfo.Get(szKey, value))
        return {};
    return value;
}

std::string WebStatsManager::GetTokenId()
{
    return ProfileMember("token_id");
}

std::string WebStatsManager::GetNewTokenId()
{
    return ProfileMember("new_token_id");
}

int WebStatsManager::GetTokenFromCookies(const std::string&, int, int*)
{
    return 0;
}

void WebStatsManager::StartTokenSync()
{
    StartThread(&WebStatsManager::SyncWebToken);
}

std::string WebStatsManager::BuildRequestBody() const
{
    const std::pair<const char*, std::string> pairs[] = {
        {"machine_id", m_config.machine_id}, {"email", m_config.email},
        {"domain", m_config.domain},         {"app_id", m_config.app_id},
        {"app_platform", m_config.app_platform}, {"app_version", "1"},
    };
    std::string body = "{";
    for (const auto& pair : pairs) {
        if (body.size() > 1)
            body += ", ";
        body += JsonQuote(pair.first) + ":" + JsonQuote(pair.second);
    }
    body += "}";
    return body;
}

bool WebStatsManager::RequestUserInfo(std::string& strReply)
{
    return PostJson(m_config.use_test_server ? kUserInfoTestUrl : kUserInfoUrl, BuildRequestBody(), strReply);
}

bool WebStatsManager::PostJson(const std::string& strUrl, const std::string& strBody, std::string& strReply)
{
    CurlPostRequest request;
    if (request.Post(strUrl, strBody, strReply))
        return true;
    Log("error curl post: %s\n", request.LastError().c_str());
    return false;
}

void WebStatsManager::CheckNewVersion(bool bForce)
{
    try {
        std::string strReply;
        if (!RequestUserInfo(strReply))
            return;
        boost::this_thread::interruption_point();

        CJsonObject reply(strReply);
        int32_t nCsCode = -1;
        if (!reply.Get("cscode", nCsCode) || nCsCode != 0) {
            Log("Get cscode from Web stats failed, %s\n", strReply.c_str());
            return;
        }
        CJsonObject data;
        if (!reply.Get("data", data) || !IsJsonObject(data)) {
            Log("Get data from Web stats failed, %s\n", strReply.c_str());
            return;
        }
        int32_t nNewVersion = 0;
        const bool bHasVersion = data.Get("api_version", nNewVersion);
        const std::string strCached = GetUserInfo();
        CJsonObject cached(strCached);
        int32_t nCachedVersion = 0;
        cached.Get("api_version", nCachedVersion);
        Log("Check web api version,%d.%d\n", nNewVersion, nCachedVersion);
        if (!bHasVersion) {
            Log("Parse api version failed,%s\n", strReply.c_str());
            return;
        }
        if (!bForce && IsCachedProfileCurrent(strCached, nNewVersion, boost::gregorian::day_clock::local_day()))
            return;

        std::string strToday = boost::gregorian::to_simple_string(boost::gregorian::day_clock::local_day());
        if (!data.Replace("update_time", strToday))
            data.Add("update_time", strToday);
        {
            boost::mutex::scoped_lock lock(g_UserInfoMutex);
            m_strUserInfo = data.ToString();
        }
        if (m_config.save_cache) {
            bool bSaved = SaveCacheFile();
            Log("CheckNewVersion: Update cache file %s\n", bSaved ? "success" : "failed");
        }
    } catch (const std::exception& e) {
        Log("Error: WebStatsManager catch exception!! %s %s %d\n", e.what(), "WebStatsManager.cpp", 380);
    } catch (...) {
        Log("Error: WebStatsManager catch exception!! %s %d\n", "WebStatsManager.cpp", 384);
    }
}

std::string WebStatsManager::CacheFilePath() const
{
    return m_config.cache_dir + kUserInfoCacheFileName;
}

bool WebStatsManager::LoadCacheFile()
{
    std::wstring wstrPath = AnsiToWide(CacheFilePath());
    if (GetFileAttributesW(wstrPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    std::string strContent;
    {
        boost::mutex::scoped_lock lock(g_CacheFileMutex);
        std::ifstream in(wstrPath.c_str(), std::ios::binary);
        if (!in) {
            Log("Error: open file failed!\n");
            return false;
        }
        strContent.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string strProfile = libhelmkit::Base64Decode(strContent);
    boost::mutex::scoped_lock lock(g_UserInfoMutex);
    m_strUserInfo = strProfile;
    return true;
}

bool WebStatsManager::SaveCacheFile()
{
    std::string strProfile = GetUserInfo();
    std::string strContent =
        libhelmkit::Base64Encode(reinterpret_cast<const unsigned char*>(strProfile.data()), strProfile.size());
    boost::mutex::scoped_lock lock(g_CacheFileMutex);
    std::ofstream out(AnsiToWide(CacheFilePath()).c_str(), std::ios::binary | std::ios::trunc);
    if (!out) {
        Log("Error: write cache file failed!\n");
        return false;
    }
    out << strContent;
    return static_cast<bool>(out);
}

bool CreateWebStatsManager(const WebStatsConfig& config, boost::shared_ptr<IWebStatsManager>& pManager)
{
    boost::shared_ptr<WebStatsManager> pClient(new WebStatsManager(config));
    pManager = pClient;
    return pManager != nullptr;
}
