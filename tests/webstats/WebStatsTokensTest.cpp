#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <boost/weak_ptr.hpp>

#include "foundation/JsonObject.h"
#include "foundation/libhelmkit/HelmBase64.h"
#include "ProfileCacheFixture.h"
#include "SilentProxy.h"
#include "support/WaitUntil.h"
#include "webstats/WebStatsManager.h"

namespace {

using testsupport::kHangGuardMs;
using testsupport::WaitUntil;

boost::shared_ptr<WebStatsManager> Make(const WebStatsConfig& config)
{
    return boost::shared_ptr<WebStatsManager>(new WebStatsManager(config));
}

// The client logs from its threads.
std::mutex g_logMutex;
std::vector<std::string> g_logLines;
void Collect(const char* szFormat, ...)
{
    char szText[4096];
    va_list args;
    va_start(args, szFormat);
    vsnprintf(szText, sizeof(szText), szFormat, args);
    va_end(args);
    const std::lock_guard<std::mutex> lock(g_logMutex);
    g_logLines.push_back(szText);
}

std::vector<std::string> LogLines()
{
    const std::lock_guard<std::mutex> lock(g_logMutex);
    return g_logLines;
}

// Where the first line that starts with prefix stands in the log; npos
// when none does.
size_t LogLineAt(const std::string& prefix)
{
    const std::vector<std::string> lines = LogLines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0)
            return i;
    return std::string::npos;
}

}  // namespace

TEST(WebStatsTokens, NewTokenFoundOnlyForItemsTheListLacks)
{
    struct Case {
        const char* profile;
        const char* tokens;
        bool expected;
    } cases[] = {
        {"{\"token_list\":[\"a\"]}", "", false},
        {"{\"token_list\":[\"a\"]}", "{\"web_token\":[]}", false},
        {"{}", "{\"web_token\":[{\"item\":\"a\"}]}", true},
        {"{\"token_list\":[]}", "{\"web_token\":[{\"item\":\"a\"}]}", true},
        {"{\"token_list\":[\"a\",\"b\"]}", "{\"web_token\":[{\"item\":\"b\"},{\"item\":\"a\"}]}", false},
        {"{\"token_list\":[\"a\"]}", "{\"web_token\":[{\"item\":\"a\"},{\"item\":\"c\"}]}", true},
        {"{\"token_list\":[\"a\"]}", "{\"web_token\":[\"c\",{\"item\":5},{\"other\":\"c\"}]}", false},
        {"{\"token_list\":[\"a\"]}", "not json", false},
    };
    auto manager = Make(WebStatsConfig());
    for (const Case& c : cases)
        EXPECT_EQ(manager->HasNewWebToken(c.profile, c.tokens), c.expected) << c.profile << " / " << c.tokens;
}

TEST(WebStatsTokens, UploadRefusesTokenTextsBeforeAnyTransfer)
{
    auto manager = Make(WebStatsConfig());
    g_logLines.clear();
    manager->SetLogCallback(Collect);
    EXPECT_EQ(manager->UploadWebToken("{not json"), 5);
    EXPECT_EQ(manager->UploadWebToken("{\"web_token\":\"flat\"}"), 6);
    EXPECT_EQ(manager->UploadWebToken("{}"), 6);
    ASSERT_EQ(g_logLines.size(), 3u);
    EXPECT_EQ(g_logLines[0], "Parse token json file failed, {not json\n");
    EXPECT_EQ(g_logLines[1], "Parse web token array failed!\n");
}

TEST(WebStatsTokens, UploadDocumentKeysInOrder)
{
    WebStatsConfig config;
    config.email = "u@tarnix.example";
    config.machine_id = "M1";
    config.app_id = "rillvane_dazad";
    config.app_platform = "x86";
    CJsonObject tokens("{\"web_token\":[{\"item\":\"t1\"}]}");
    CJsonObject array;
    ASSERT_TRUE(tokens.Get("web_token", array));
    CJsonObject doc(Make(config)->BuildTokenUploadDocument(array));
    EXPECT_EQ(doc.ToString(), "{\"email\":\"u@tarnix.example\",\"machine_id\":\"M1\",\"app_id\":\"rillvane_dazad\","
                              "\"app_platform\":\"x86\",\"version\":\"1\",\"web_token\":[{\"item\":\"t1\"}],"
                              "\"upload_type\":\"client\"}");
}

TEST(WebStatsTokens, RegistrationWaitsForTheCheckAndStoresTheEmail)
{
    // The check this starts is held by a loopback proxy until the test lets
    // it fail.
    SilentProxy proxy;
    ASSERT_TRUE(proxy.IsListening());
    UseProxyPort(proxy.Port());
    WebStatsConfig config;
    config.cache_dir = ProfileCacheFolder("webstats-register-test");
    config.save_cache = true;
    const std::string cached = "{\"api_version\":2,\"user_info\":{\"email\":\"old@x\",\"token_id\":\"t\"}}";
    WriteProfileCache(config.cache_dir, cached);
    auto manager = Make(config);
    g_logLines.clear();
    manager->SetLogCallback(Collect);
    manager->StartCheckNewVersion();
    ASSERT_TRUE(proxy.AcceptRequest(kHangGuardMs));
    manager->SetEmail("new@tarnix.example");
    EXPECT_FALSE(manager->IsCheckDone());
    EXPECT_EQ(manager->GetUserInfo(), cached) << "the registration waits while the check runs";

    // The check, held until now, fails and logs why; a registration that
    // did not wait for it has logged its update before that line.
    proxy.Close();
    ASSERT_TRUE(WaitUntil([&] {
        return LogLineAt("error curl post:") != std::string::npos && LogLineAt("OnRegister: Update") != std::string::npos;
    }));
    EXPECT_LT(LogLineAt("error curl post:"), LogLineAt("OnRegister: Update"))
        << "the registration waits while the check runs";
    EXPECT_TRUE(manager->IsCheckDone()) << "the registration ran only after the check ended";
    EXPECT_EQ(manager->GetUserInfo(),
              "{\"api_version\":2,\"user_info\":{\"email\":\"new@tarnix.example\",\"token_id\":\"t\"}}");
    EXPECT_EQ(Make(config)->GetUserInfo(), manager->GetUserInfo()) << "saved to the cache file";
    manager->StopAllThreads();

    // The same address again starts nothing; a profile without "user_info"
    // stays as it is.  Such a registration leaves no trace while it runs:
    // its thread holds the client, so the client's end is the thread's end.
    UseProxyPort(9);
    WriteProfileCache(config.cache_dir, "{\"api_version\":2}");
    auto plain = Make(config);
    g_logLines.clear();
    plain->SetLogCallback(Collect);
    plain->SetEmail("");
    plain->SetEmail("a@b");
    EXPECT_EQ(plain->GetUserInfo(), "{\"api_version\":2}");
    const boost::weak_ptr<WebStatsManager> registration = plain;
    plain->StopAllThreads();
    plain.reset();
    ASSERT_TRUE(WaitUntil([&] { return registration.expired(); })) << "the registration never ended";
    EXPECT_EQ(Make(config)->GetUserInfo(), "{\"api_version\":2}") << "the cache file is unchanged";
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
}
