#include <gtest/gtest.h>

#include "webstats/SetupStatsClient.h"
#include "webstats/StatsReportParts.h"

TEST(StatsReply, AcceptedOnlyWithResultResTrue)
{
    struct Case {
        const char* reply;
        bool accepted;
    } cases[] = {
        {"{\"result\":{\"res\":true}}", true},
        {"{\"result\":{\"res\":true,\"msg\":\"ok\"},\"extra\":1}", true},
        {"{\"result\":{\"res\":false}}", false},
        {"{\"result\":{\"res\":\"true\"}}", false},
        {"{\"result\":{\"res\":1}}", false},
        {"{\"result\":{}}", false},
        {"{\"result\":true}", false},
        {"{\"res\":true}", false},
        {"<html>502</html>", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsReportAccepted(c.reply, kUploadPlain), c.accepted) << c.reply;
}

TEST(StatsReply, EncodedRepliesAreDecodedFirst)
{
    // {"result":{"res":true}} in the statistics alphabet.
    const char* encoded = "iPXPs4Vu1WLTn6FTpwGob3aIp6GE94I=";
    EXPECT_TRUE(IsReportAccepted(encoded, kUploadEncoded));
    EXPECT_FALSE(IsReportAccepted(encoded, kUploadPlain));
    EXPECT_FALSE(IsReportAccepted("{\"result\":{\"res\":true}}", kUploadEncoded));
}

TEST(StatsClient, VersionNumbers)
{
    struct Case {
        const char* text;
        int number;
    } cases[] = {
        {"1072", 1072}, {"", 0}, {"abc", 0}, {"12ab", 12}, {" 7", 7}, {"-3", -3},
        {"2147483647", 2147483647}, {"2147483648", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseVersionNumber(c.text), c.number) << c.text;
}

TEST(StatsClient, ProfileLanguageByPrimaryLanguage)
{
    EXPECT_EQ(ProfileLanguageFor(0x0411), "JPN");
    EXPECT_EQ(ProfileLanguageFor(0x0407), "GER");
    EXPECT_EQ(ProfileLanguageFor(0x0807), "GER");  // any German sub-language
    EXPECT_EQ(ProfileLanguageFor(0x0409), "ENU");
    EXPECT_EQ(ProfileLanguageFor(0x040C), "ENU");
    EXPECT_EQ(ProfileLanguageFor(0x0804), "ENU");
}

TEST(StatsClient, LogArchiveReplacesOnlyTheFinalExtension)
{
    struct Case {
        const char* log;
        const char* zip;
    } cases[] = {
        {"C:\\Users\\u\\Documents\\Tarnix\\Rillvane\\Log\\install.log",
         "C:\\Users\\u\\Documents\\Tarnix\\Rillvane\\Log\\install.zip"},
        {"C:\\logs.log\\install.log", "C:\\logs.log\\install.zip"},
        {"C:\\a.log.b\\x.log.log", "C:\\a.log.b\\x.log.zip"},
        {"C:\\Log\\install.LOG", "C:\\Log\\install.zip"},
        // Never the log's own path: a name without the extension gets one appended.
        {"C:\\Log\\install", "C:\\Log\\install.zip"},
        {"C:\\Log\\install.txt", "C:\\Log\\install.txt.zip"},
        {".log", ".log.zip"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeLogArchivePath(c.log), c.zip) << c.log;
}

TEST(StatsClient, ResultWordFollowsTheWork)
{
    SetupStatsClient notStarted("https://stats.tarnix.example/api/common_json_post/", true, SetupStatsConfig());
    EXPECT_EQ(notStarted.GetResultWord(), "cancel");
    notStarted.OnWorkFinished(true, 0, "NoError", false);
    EXPECT_EQ(notStarted.GetResultWord(), "cancel") << "finishing does not start the work";

    SetupStatsClient client("https://stats.tarnix.example/api/common_json_post/", true, SetupStatsConfig());
    client.OnWorkStarted();
    EXPECT_EQ(client.GetResultWord(), "failed") << "started, no outcome yet";
    client.OnWorkFinished(true, 0, "NoError", false);
    EXPECT_EQ(client.GetResultWord(), "success");
    client.OnWorkFinished(false, 10001, "ExtractError", false);
    EXPECT_EQ(client.GetResultWord(), "failed");
}

TEST(StatsClient, StartInfoDoneAndThisAddOnsStartInfoReport)
{
    SetupStatsConfig config;
    config.product_code = "rillvane_dazad";
    SetupStatsClient client("https://stats.tarnix.example/api/common_json_post/", true, config);
    EXPECT_FALSE(client.IsStartInfoDone());
    EXPECT_TRUE(client.SendStartInfoReport()) << "the add-on sends no start-info report";
    client.SetStartInfoDone();
    EXPECT_TRUE(client.IsStartInfoDone());
}
