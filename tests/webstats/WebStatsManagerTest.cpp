#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>

#include <boost/date_time/gregorian/gregorian.hpp>

#include "foundation/libhelmkit/HelmBase64.h"
#include "ProfileCacheFixture.h"
#include "SilentProxy.h"
#include "support/WaitUntil.h"
#include "webstats/WebStatsManager.h"

using boost::gregorian::date;
using boost::gregorian::days;
using testsupport::kHangGuardMs;
using testsupport::WaitUntil;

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

boost::shared_ptr<IWebStatsManager> Create(const WebStatsConfig& config)
{
    boost::shared_ptr<IWebStatsManager> manager;
    EXPECT_TRUE(CreateWebStatsManager(config, manager));
    return manager;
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
    config.cache_dir = ProfileCacheFolder("webstats-cache-test");
    const std::string profile = "{\"api_version\":2,\"user_info\":{\"token_id\":\"tok\",\"new_token_id\":\"new\"}}";
    WriteProfileCache(config.cache_dir, profile);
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
    config.cache_dir = ProfileCacheFolder("webstats-token-test");
    const char* profiles[] = {
        "not json",
        "{\"user_info\":\"flat\"}",
        "{\"user_info\":{\"token_id\":5}}",
        "{\"token_id\":\"top-level\"}",
    };
    for (const char* profile : profiles) {
        std::string text = profile;
        WriteProfileCache(config.cache_dir, text);
        auto manager = Create(config);
        EXPECT_EQ(manager->GetUserInfo(), text);
        EXPECT_EQ(manager->GetTokenId(), "") << profile;
        EXPECT_EQ(manager->GetNewTokenId(), "") << profile;
    }
}

TEST(WebStatsManager, CheckIsDoneWhenItsThreadEndsOrIsStopped)
{
    WebStatsConfig config;
    config.cache_dir = ProfileCacheFolder("webstats-thread-test");

    // A fetch through a proxy that refuses: the thread ends by itself.
    UseProxyPort(9);
    auto refused = Create(config);
    EXPECT_TRUE(refused->Init());
    EXPECT_TRUE(refused->IsCheckDone()) << "no thread started yet";
    EXPECT_EQ(refused->GetTokenFromCookies("C:\\", 0, nullptr), 0);
    refused->StartCheckNewVersion();
    EXPECT_TRUE(WaitUntil([&] { return refused->IsCheckDone(); })) << "a thread that ended is done";

    // A fetch through a proxy that takes the request and never answers: the
    // check runs until it is stopped, and its transfer ends with it.
    SilentProxy proxy;
    ASSERT_TRUE(proxy.IsListening());
    UseProxyPort(proxy.Port());
    auto hanging = Create(config);
    hanging->StartCheckNewVersion();
    ASSERT_TRUE(proxy.AcceptRequest(kHangGuardMs));
    EXPECT_FALSE(hanging->IsCheckDone()) << "the request waits for its answer";
    EXPECT_TRUE(hanging->StopAllThreads());
    EXPECT_TRUE(hanging->IsCheckDone()) << "no thread left after stopping";
    EXPECT_TRUE(proxy.WaitForClose()) << "the stopped fetch ends its transfer";
    // A transfer that ran into its own time-out is tried again at once; one
    // that the stop ended is not.
    EXPECT_FALSE(proxy.AcceptRequest(2000)) << "the transfer ended at its time-out, not at the stop";
    UseProxyPort(9);
}
