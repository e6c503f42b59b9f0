#include "setup/TrackingLinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowTestSupport.h"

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

namespace {

// A product with a finish page for each kind of install.
struct FinishPageConfig : RillvaneDazadProductConfig
{
    std::string GetThankYouUrl() const override { return "https://p.tarnix.example/thanks.htm?ver="; }
    std::string GetThankYouUrl64() const override { return "https://p.tarnix.example/thanks64.htm?ver="; }
    std::string GetOldVersionUrl() const override { return "https://p.tarnix.example/again.htm?ver="; }
    std::string GetOldVersionUrl64() const override { return "https://p.tarnix.example/again64.htm?ver="; }
    std::string GetSilentOldVersionUrl() const override { return "https://p.tarnix.example/quiet.htm?ver="; }
    std::string GetSilentOldVersionUrl64() const override { return "https://p.tarnix.example/quiet64.htm?ver="; }
};

} // namespace

// The finish page after an install: which page (new install, earlier
// install interactive or silent, 32 or 64 bits), the tracking block of a
// page the setup opened itself with the suffix of its kind, the client
// block, the page's own query; nothing for an install that is not new.
TEST(TrackingLinks, FinishPageByKindOfInstall)
{
    const struct {
        const char* what;
        int isNew;
        bool isOld;
        bool silent;
        bool x64;
        std::string page;   // up to the query; empty: nothing opened
        std::string suffix; // of c_ad
    } kCases[] = {
        {"new install", 1, false, false, false, "https://p.tarnix.example/thanks.htm", "_thankyou"},
        {"new install, silent", 1, false, true, false, "https://p.tarnix.example/thanks.htm", "_thankyou"},
        {"new install, 64-bit", 1, false, false, true, "https://p.tarnix.example/thanks64.htm", "_thankyou"},
        {"earlier install", 1, true, false, false, "https://p.tarnix.example/again.htm", "_intsall_old"},
        {"earlier install, 64-bit", 1, true, false, true, "https://p.tarnix.example/again64.htm", "_intsall_old"},
        {"earlier install, silent", 1, true, true, false, "https://p.tarnix.example/quiet.htm", "_intsall_old"},
        {"earlier install, silent, 64-bit", 1, true, true, true, "https://p.tarnix.example/quiet64.htm",
         "_intsall_old"},
        {"not new", 0, false, false, false, "", ""},
        {"not new, earlier install", 0, true, true, false, "", ""},
    };
    for (const auto& c : kCases) {
        maintest::ConfigSwap config(new FinishPageConfig);
        maintest::OptionsFromArgs options(c.silent ? std::vector<std::wstring>{L"setup.exe", L"/install", L"/silent"}
                                                   : std::vector<std::wstring>{L"setup.exe", L"/install"});
        maintest::OpenedPages opened;
        maintest::LogRecorder log;
        RillvaneDazadSetupDlg dialog;
        dialog.bInstallMode = 1;
        const char version[] = "2.4.1";
        std::memcpy(dialog.packageHeader.bytes + PackageHeader::kVersion, version, sizeof(version));
        const int32_t x64 = c.x64 ? 1 : 0;
        std::memcpy(dialog.packageHeader.bytes + PackageHeader::kIs64Bit, &x64, sizeof(x64));
        const int shown = dialog.ShowFinishWebPage(c.isNew, c.isOld);
        EXPECT_TRUE(maintest::LogRecorder::Contains("ShowFinishWebPage bNewFlag(" + std::to_string(c.isNew) + ")"))
            << c.what;
        const std::vector<std::wstring>& pages = maintest::OpenedPages::Pages();
        if (c.page.empty()) {
            EXPECT_EQ(shown, 0) << c.what;
            EXPECT_TRUE(pages.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(shown, c.isNew) << c.what;
        ASSERT_EQ(pages.size(), 1u) << c.what;
        const std::string address(pages[0].begin(), pages[0].end());
        const std::string start = c.page + "?c_bm=tarnix&c_app=rillvane_dazad&c_sys=" + (c.x64 ? "x64" : "x86") +
                                  "&c_dt=popup&c_wh=install&c_ad=tarnix_rillvane_dazad" + c.suffix +
                                  "&c_ver=241&client_m=";
        EXPECT_EQ(address.compare(0, start.size(), start), 0) << c.what << ": " << address;
        const std::string end = "&ver=2.4.1";
        ASSERT_GE(address.size(), start.size() + end.size()) << c.what;
        EXPECT_EQ(address.compare(address.size() - end.size(), end.size(), end), 0) << c.what << ": " << address;
        EXPECT_TRUE(maintest::LogRecorder::Contains("thankyou url: " + address)) << c.what;
    }
}
