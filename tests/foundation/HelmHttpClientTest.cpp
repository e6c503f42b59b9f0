#include <gtest/gtest.h>

#include "foundation/libhelmkit/HelmApiUrlSelector.h"
#include "foundation/libhelmkit/HelmCurlHttpClient.h"

using namespace libhelmkit;

TEST(HelmApiUrlSelector, PreferredRegionThenNameOrderUntilExhausted)
{
    const auto table = MakeApiUrlTable("common_json_post", false);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at("JPN"), "https://api-jp.tarnix.example/api/common_json_post/");

    CApiUrlSelector selector(table, "JPN");
    std::vector<std::string> order;
    for (int i = selector.PickEntry(); i != -1; i = selector.PickEntry()) {
        order.push_back(selector.GetEntryUrl(i));
        selector.DisableEntry(i);
    }
    EXPECT_EQ(order, (std::vector<std::string>{table.at("JPN"), table.at("ENU"), table.at("GER")}));
    EXPECT_EQ(selector.GetEntryUrl(7), "");
    selector.DisableEntry(-1);   // out of range: nothing happens

    // Regions match case-sensitively; the test table has one host.
    CApiUrlSelector lower(MakeApiUrlTable("p", true), "jpn");
    EXPECT_EQ(lower.GetEntryUrl(lower.PickEntry()), "https://api-test.tarnix.example/api/p/");
}

TEST(HelmCurlHttpClient, ProxyTextsAreBoundedAndFallbackNeedsASelector)
{
    CCurlHttpClient client;
    const std::string host(250, 'h');
    EXPECT_TRUE(client.SetProxy(host, "12345678"));    // 259 characters with the colon
    EXPECT_FALSE(client.SetProxy(host, "123456789"));  // 260: refused, never cut
    EXPECT_FALSE(client.SetProxyCredentials(std::string(300, 'u'), "p"));
    EXPECT_TRUE(client.SetProxyCredentials("user", "secret"));

    // Without a selector there is nothing to fall back over.
    EXPECT_FALSE(client.PostFormWithFallback());
    EXPECT_FALSE(client.PostJsonWithFallback("{}"));
}
