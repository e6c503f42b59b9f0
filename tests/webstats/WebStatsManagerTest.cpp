#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>

#include <boost/date_time/gregorian/gregorian.hpp>

#include "foundation/libhelmkit/HelmBase64.h"
#include "webstats/WebStatsManager.h"

using boost::gregorian::date;
using boost::gregorian::days;

namespace {

const date kToday(2025, 3, 15);

std::string Profile(int apiVersion, const char* userInfo, const std::string& updateTime)
{
    std::string text = "{\"api_version\":" + std::to_string(apiVersion);
    if (userInfo)
        text += std::string(",\"user_info\":") + userInfo;
    if (!updateTime.empty())
        text += ",\"update_time\":\"" + updateTime + "\"";
    return text + "}";
}

std::string DaysAgo(int n)
{
    return boost::gregorian::to_simple_string(kToday - days(n));
}

// A folder of its own below %TEMP%, ending in a backslash.
std::string TempFolder(const char* name)
{
    char szTemp[MAX_PATH];
    GetTempPathA(MAX_PATH, szTemp);
    std::string folder = std::string(szTemp) + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    DeleteFileA((folder + kUserInfoCacheFileName).c_str());
    return folder;
}

// Points the process's requests at a proxy on a loopback port.
void UseProxyPort(int port)
{
    const std::string proxy = "http://127.0.0.1:" + std::to_string(port);
    SetEnvironmentVariableA("https_proxy", proxy.c_str());
    _putenv(("https_proxy=" + proxy).c_str());
}

// A loopback proxy that accepts one connection, reads the request and never
// answers.
class SilentProxy {
public:
    SilentProxy()
    {
        WSADATA data;
        m_bWsa = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        if (m_listener == INVALID_SOCKET || bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_listener, 4) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_nPort = ntohs(address.sin_port);
    }
    ~SilentProxy()
    {
        if (m_client != INVALID_SOCKET)
            closesocket(m_client);
        if (m_listener != INVALID_SOCKET)
            closesocket(m_listener);
        if (m_bWsa)
            WSACleanup();
    }
    SilentProxy(const SilentProxy&) = delete;
    SilentProxy& operator=(const SilentProxy&) = delete;

    bool IsListening() const { return m_nPort != 0; }
    int Port() const { return m_nPort; }

    // Accepts the connection and reads the start of its request.
    bool AcceptRequest(unsigned timeoutMs)
    {
        if (!WaitReadable(m_listener, timeoutMs))
            return false;
        m_client = accept(m_listener, nullptr, nullptr);
        char buffer[512];
        return m_client != INVALID_SOCKET && WaitReadable(m_client, timeoutMs) &&
               recv(m_client, buffer, sizeof(buffer), 0) > 0;
    }

    // True when the client closes the connection within timeoutMs.
    bool WaitForClose(unsigned timeoutMs)
    {
        const DWORD start = GetTickCount();
        char buffer[512];
        while (GetTickCount() - start < timeoutMs) {
            if (WaitReadable(m_client, 200) && recv(m_client, buffer, sizeof(buffer), 0) <= 0)
                return true;
        }
        return false;
    }

private:
    static bool WaitReadable(SOCKET s, unsigned timeoutMs)
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
        return select(0, &set, nullptr, nullptr, &tv) == 1;
    }

    bool m_bWsa = false;
    SOCKET m_listener = INVALID_SOCKET;
    SOCKET m_client = INVALID_SOCKET;
    int m_nPort = 0;
};

boost::shared_ptr<IWebStatsManager> Create(const WebStatsConfig& config)
{
    boost::shared_ptr<IWebStatsManager> manager;
    EXPECT_TRUE(CreateWebStatsManager(config, manager));
    return manager;
}

bool WaitUntilDone(IWebStatsManager& manager, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!manager.IsCheckDone()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(100);
    }
    return true;
}

}  // namespace

TEST(WebStatsManager, CachedProfileStaysOnlyWhileCurrent)
{
    const char* withToken = "{\"token_id\":\"t\"}";
    struct Case {
        const char* name;
        std::string cached;
        int newVersion;
        bool current;
    } cases[] = {
        {"same version, token, 10 days old", Profile(2, withToken, DaysAgo(10)), 2, true},
        {"30 days old", Profile(2, withToken, DaysAgo(30)), 2, true},
        {"31 days old", Profile(2, withToken, DaysAgo(31)), 2, false},
        {"dated after today", Profile(2, withToken, DaysAgo(-3)), 2, true},
        {"other API version", Profile(2, withToken, DaysAgo(10)), 3, false},
        {"empty token", Profile(2, "{\"token_id\":\"\"}", DaysAgo(1)), 2, false},
        {"user_info without a token", Profile(2, "{\"email\":\"e\"}", DaysAgo(1)), 2, false},
        {"no user_info at all", Profile(2, nullptr, DaysAgo(1)), 2, true},
        {"no update_time", Profile(2, withToken, ""), 2, false},
        {"unreadable update_time", Profile(2, withToken, "yesterday"), 2, false},
        {"no api_version", "{\"user_info\":{\"token_id\":\"t\"},\"update_time\":\"" + DaysAgo(1) + "\"}", 0, false},
        {"empty cache", "", 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCachedProfileCurrent(c.cached, c.newVersion, kToday), c.current) << c.name;
}

TEST(WebStatsManager, RequestBodyEscapesItsValues)
{
    WebStatsConfig config;
    config.machine_id = "02-11-22-33-44-55";
    config.email = "a\"b\\c\nd";
    config.domain = "tarnix.example";
    config.app_id = "rillvane_dazad";
    config.app_platform = "x86";
    WebStatsManager manager(config);
    EXPECT_EQ(manager.BuildRequestBody(),
              "{\"machine_id\":\"02-11-22-33-44-55\", \"email\":\"a\\\"b\\\\c\\nd\", "
              "\"domain\":\"tarnix.example\", \"app_id\":\"rillvane_dazad\", \"app_platform\":\"x86\", "
              "\"app_version\":\"1\"}");
}

TEST(WebStatsManager, CacheFileRoundTripAndTokenReads)
{
    WebStatsConfig config;
    config.cache_dir = TempFolder("webstats-cache-test");
    const std::string profile = "{\"api_version\":2,\"user_info\":{\"token_id\":\"tok\",\"new_token_id\":\"new\"}}";
    {
        std::ofstream out(config.cache_dir + kUserInfoCacheFileName, std::ios::binary);
        out << libhelmkit::Base64Encode(reinterpret_cast<const unsigned char*>(profile.data()), profile.size());
    }
    auto manager = Create(config);
    EXPECT_EQ(manager->GetUserInfo(), profile);
    EXPECT_EQ(manager->GetTokenId(), "tok");
    EXPECT_EQ(manager->GetNewTokenId(), "new");

    // What one client saves, the next one reads.
    const std::string path = config.cache_dir + kUserInfoCacheFileName;
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_EQ(Create(config)->GetUserInfo(), "") << "no cache file, no profile";
    EXPECT_TRUE(static_cast<WebStatsManager&>(*manager).SaveCacheFile());
    EXPECT_EQ(Create(config)->GetUserInfo(), profile);
}

TEST(WebStatsManager, TokenReadsOfUnusableProfiles)
{
    WebStatsConfig config;
    config.cache_dir = TempFolder("webstats-token-test");
    const char* profiles[] = {
        "not json",
        "{\"user_info\":\"flat\"}",
        "{\"user_info\":{\"token_id\":5}}",
        "{\"token_id\":\"top-level\"}",
    };
    for (const char* profile : profiles) {
        std::string text = profile;
        {
            std::ofstream out(config.cache_dir + kUserInfoCacheFileName, std::ios::binary | std::ios::trunc);
            out << libhelmkit::Base64Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        }
        auto manager = Create(config);
        EXPECT_EQ(manager->GetUserInfo(), text);
        EXPECT_EQ(manager->GetTokenId(), "") << profile;
        EXPECT_EQ(manager->GetNewTokenId(), "") << profile;
    }
}

TEST(WebStatsManager, CheckIsDoneWhenItsThreadEndsOrIsStopped)
{
    WebStatsConfig config;
    config.cache_dir = TempFolder("webstats-thread-test");

    // A fetch through a proxy that refuses: the thread ends by itself.
    UseProxyPort(9);
    auto refused = Create(config);
    EXPECT_TRUE(refused->Init());
    EXPECT_TRUE(refused->IsCheckDone()) << "no thread started yet";
    EXPECT_EQ(refused->GetTokenFromCookies("C:\\", 0, nullptr), 0);
    refused->StartCheckNewVersion();
    EXPECT_TRUE(WaitUntilDone(*refused, 30000)) << "a thread that ended is done";

    // A fetch through a proxy that takes the request and never answers: the
    // check runs until it is stopped, and its transfer ends with it.
    SilentProxy proxy;
    ASSERT_TRUE(proxy.IsListening());
    UseProxyPort(proxy.Port());
    auto hanging = Create(config);
    hanging->StartCheckNewVersion();
    ASSERT_TRUE(proxy.AcceptRequest(10000));
    EXPECT_FALSE(hanging->IsCheckDone()) << "the request waits for its answer";
    EXPECT_TRUE(hanging->StopAllThreads());
    EXPECT_TRUE(hanging->IsCheckDone()) << "no thread left after stopping";
    EXPECT_TRUE(proxy.WaitForClose(10000)) << "the stopped fetch ends its transfer, long before its time-out";
    UseProxyPort(9);
}
