#include <gtest/gtest.h>

#include <climits>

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

    // Regions match case-sensitively: "jpn" names no entry, so the regions
    // go in name order.  Every region has an address of its own here, so
    // the order is seen.
    CApiUrlSelector lower({{"JPN", "https://jp/"}, {"ENU", "https://us/"}, {"GER", "https://de/"}}, "jpn");
    order.clear();
    for (int i = lower.PickEntry(); i != -1; i = lower.PickEntry()) {
        order.push_back(lower.GetEntryUrl(i));
        lower.DisableEntry(i);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"https://us/", "https://de/", "https://jp/"}));

    // The test table sends every region to the one test host.
    for (const auto& entry : MakeApiUrlTable("p", true))
        EXPECT_EQ(entry.second, "https://api-test.tarnix.example/api/p/") << entry.first;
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

namespace {
// A client whose transfers go to a closed loopback port: any transfer that
// starts fails at once with libcurl's connect error.
template <typename Client>
void PointAtClosedPort(Client& client)
{
    ASSERT_TRUE(client.SetProxy("127.0.0.1", "9"));
    client.SetUrl("http://files.tarnix.example/file.bin");
}
}  // namespace

// The bounds themselves are shown on real transfers by the end-to-end tests
// (tests/e2e/test_http_client.py: a stalled GET gives up, a slow but steady
// one runs past the stall time and past the shared set-up's 20 s, and an
// owner's whole bound cuts it short).

TEST(HelmCurlHttpClient, ABoundThatLibcurlRefusesStopsTheTransferWithItsReason)
{
    // libcurl takes a stall time as a long and refuses a negative one: this
    // one, cast, is.  The transfer must not start with the handle's earlier
    // bound left in its place.
    CCurlHttpClient client;
    PointAtClosedPort(client);
    client.m_nStallSeconds = 0xFFFFFFFFu;
    EXPECT_FALSE(client.Get());
    EXPECT_EQ(client.GetLastErrorText(), "transfer bound refused by libcurl");
    client.SetLastErrorText("");
    EXPECT_FALSE(client.PostJson("{}"));
    EXPECT_EQ(client.GetLastErrorText(), "transfer bound refused by libcurl");
    client.SetLastErrorText("");
    EXPECT_FALSE(client.PostForm());
    EXPECT_EQ(client.GetLastErrorText(), "transfer bound refused by libcurl");

    // A whole bound beyond what libcurl takes is cut to the largest it
    // takes, never refused: the transfer starts and meets the closed port.
    // CURLOPT_TIMEOUT takes up to INT_MAX / 1000 seconds (about 24.8 days).
    const unsigned kLargest = INT_MAX / 1000;
    client.m_nStallSeconds = kStallSeconds;
    for (unsigned nSeconds : {kLargest, kLargest + 1, 0xFFFFFFFFu}) {
        client.SetTimeout(nSeconds);
        EXPECT_EQ(client.GetTransferBounds().nWholeSeconds, static_cast<long>(kLargest)) << nSeconds;
        client.SetLastErrorText("");
        EXPECT_FALSE(client.Get());
        EXPECT_NE(client.GetLastErrorText(), "transfer bound refused by libcurl") << nSeconds;
        EXPECT_NE(client.GetLastErrorText(), "") << nSeconds;
    }
}

TEST(HelmCurlHttpClient, ARefusedCaFileStopsTheTransferWithItsReason)
{
    struct Case {
        const char* caFile;
        const char* error;
    } cases[] = {
        {"no-such-file.crt", "crt file missing!"},
        {"..\\outside.crt", "crt file name refused"},
        {"C:evil.crt", "crt file name refused"},
    };
    for (const Case& c : cases) {
        CCurlHttpClient client;
        PointAtClosedPort(client);
        client.m_strCaFile = c.caFile;
        EXPECT_FALSE(client.PostJson("{}")) << c.caFile;
        EXPECT_EQ(client.GetLastErrorText(), c.error) << c.caFile;
        client.SetLastErrorText("");
        EXPECT_FALSE(client.Get()) << c.caFile;
        EXPECT_EQ(client.GetLastErrorText(), c.error) << c.caFile;
    }
}

TEST(HelmCurlHttpClient, TheWideVariantKeepsNoErrorTextAfterAnyTransfer)
{
    CCurlHttpClient narrow;
    PointAtClosedPort(narrow);
    EXPECT_FALSE(narrow.Get());
    EXPECT_NE(narrow.GetLastErrorText(), "") << "the narrow client keeps libcurl's text";

    CCurlHttpClientWide wide;
    PointAtClosedPort(wide);
    EXPECT_FALSE(wide.Get());
    EXPECT_EQ(wide.GetLastErrorText(), "");
    EXPECT_FALSE(wide.PostJson("{}"));
    EXPECT_EQ(wide.GetLastErrorText(), "");
    EXPECT_FALSE(wide.PostForm());
    EXPECT_EQ(wide.GetLastErrorText(), "");
}
