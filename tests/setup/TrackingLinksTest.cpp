#include "setup/TrackingLinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

TrackingContext Install32()
{
    TrackingContext context;
    context.company = "TarNix";
    context.productKey = "Rillvane_Dazad";
    context.x64 = false;
    context.installMode = true;
    context.version = "1.0.7.2";
    return context;
}

TrackingContext Uninstall64()
{
    TrackingContext context = Install32();
    context.x64 = true;
    context.installMode = false;
    return context;
}

const std::string kPopupBlock = "c_bm=tarnix&c_app=rillvane_dazad&c_sys=x86&c_dt=popup&c_wh=install";
const std::string kClickBlock = "c_bm=tarnix&c_app=rillvane_dazad&c_sys=x64&c_dt=click&c_wh=uninstall";

struct LinkCase
{
    const char* what;
    std::function<std::string(const std::string&)> append;
    std::string address;
    std::string expected;
};

std::string Tracking(const std::string& address, const TrackingContext& context, bool popup, int kind,
                     const std::string& extra = std::string())
{
    return AppendTrackingQuery(address, context, popup, kind, extra);
}

} // namespace

TEST(TrackingLinks, EachBlockInItsKeyOrder)
{
    const std::vector<LinkCase> cases = {
        {"tracking without a query ends in '&'",
         [](const std::string& a) { return Tracking(a, Install32(), true, kTrackingSuffixThankYou); },
         "https://p.example/t.htm",
         "https://p.example/t.htm?" + kPopupBlock + "&c_ad=tarnix_rillvane_dazad_thankyou&c_ver=1072&"},
        {"tracking before the address's own query",
         [](const std::string& a) { return Tracking(a, Uninstall64(), false, kTrackingSuffixNone); },
         "https://p.example/t.htm?x=1",
         "https://p.example/t.htm?" + kClickBlock + "&c_ad=tarnix_rillvane_dazad&c_ver=1072&x=1"},
        {"old-version suffix",
         [](const std::string& a) { return Tracking(a, Install32(), true, kTrackingSuffixOldVersion); },
         "https://p.example/?",
         "https://p.example/?" + kPopupBlock + "&c_ad=tarnix_rillvane_dazad_intsall_old&c_ver=1072&"},
        {"extra-text suffix",
         [](const std::string& a) { return Tracking(a, Install32(), true, kTrackingSuffixExtra, "plan"); },
         "https://p.example/",
         "https://p.example/?" + kPopupBlock + "&c_ad=tarnix_rillvane_dazad_plan&c_ver=1072&"},
        {"unknown suffix kind adds nothing",
         [](const std::string& a) { return Tracking(a, Install32(), true, 9, "plan"); },
         "https://p.example/",
         "https://p.example/?" + kPopupBlock + "&c_ad=tarnix_rillvane_dazad&c_ver=1072&"},
        {"an address with its own c_ad gets none",
         [](const std::string& a) { return Tracking(a, Install32(), true, kTrackingSuffixThankYou); },
         "https://p.example/?x=1&c_ad=mine",
         "https://p.example/?" + kPopupBlock + "&c_ver=1072&x=1&c_ad=mine"},
        {"every '?' receives the block",
         [](const std::string& a) { return Tracking(a, Uninstall64(), false, kTrackingSuffixNone); },
         "https://p.example/a?b?c",
         "https://p.example/a?" + kClickBlock + "&c_ad=tarnix_rillvane_dazad&c_ver=1072&b?" + kClickBlock +
             "&c_ad=tarnix_rillvane_dazad&c_ver=1072&c"},

        {"empty origin leaves the address",
         [](const std::string& a) { return AppendAppFromQuery(a, ""); }, "https://p.example/?x=1",
         "https://p.example/?x=1"},
        {"origin without a query",
         [](const std::string& a) { return AppendAppFromQuery(a, "web"); }, "https://p.example/",
         "https://p.example/?c_app_from=web"},
        {"origin before the query",
         [](const std::string& a) { return AppendAppFromQuery(a, "web"); }, "https://p.example/?x=1",
         "https://p.example/?c_app_from=web&x=1"},
        {"origin with '?' and '&' is encoded",
         [](const std::string& a) { return AppendAppFromQuery(a, "w?a=1&b c"); }, "https://p.example/",
         "https://p.example/?c_app_from=w%3Fa%3D1%26b+c"},

        {"machine only, without a query: no trailing '&'",
         [](const std::string& a) { return AppendClientQuery(a, "00-11", "", ""); }, "https://p.example/",
         "https://p.example/?client_m=MDAtMTE%3D"},
        {"empty machine identifier still gives client_m",
         [](const std::string& a) { return AppendClientQuery(a, "", "", ""); }, "https://p.example/?x=1",
         "https://p.example/?client_m=&x=1"},
        {"user and token before the query",
         [](const std::string& a) { return AppendClientQuery(a, "00-11", "bob", "tok"); },
         "https://p.example/?x=1", "https://p.example/?client_m=MDAtMTE%3D&client_e=Ym9i&client_t=tok&x=1"},
        {"token with '?' and '&' is encoded",
         [](const std::string& a) { return AppendClientQuery(a, "00-11", "", "t?k&z=1"); },
         "https://p.example/", "https://p.example/?client_m=MDAtMTE%3D&client_t=t%3Fk%26z%3D1"},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(c.append(c.address), c.expected) << c.what;
}

TEST(TrackingLinks, FinishPageOrderKeepsOutsideValuesWhole)
{
    // The finish page's order: client, tracking, app_from.  Values with "?"
    // must not be expanded by the later steps, nor read as parameters.
    std::string address = "https://p.example/thanks.htm?ver=1.0.7.2";
    address = AppendClientQuery(address, "00-11", "bob", "t?k&z");
    address = AppendTrackingQuery(address, Install32(), true, kTrackingSuffixThankYou, "");
    address = AppendAppFromQuery(address, "mail?id=7");
    EXPECT_EQ(address, "https://p.example/thanks.htm?c_app_from=mail%3Fid%3D7&" + kPopupBlock +
                           "&c_ad=tarnix_rillvane_dazad_thankyou&c_ver=1072&"
                           "client_m=MDAtMTE%3D&client_e=Ym9i&client_t=t%3Fk%26z&ver=1.0.7.2");
    EXPECT_EQ(std::count(address.begin(), address.end(), '?'), 1);
}
