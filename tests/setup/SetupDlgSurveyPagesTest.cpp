// The large uninstall layout's pages on a real window: the reason list and
// its layout, the tiles, the page groups, the countdown and the addresses
// that the reason links and the tiles open.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MainWindowTestSupport.h"
#include "foundation/UiFont.h"
#include "setup/WebPage.h"
#include "skinui/ButtonColorWithTitleCtrl.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/HyLinkCtrlEx.h"
#include "skinui/LangTextId.h"
#include "skinui/ProcessCtrl.h"
#include "skinui/StaticCtrl.h"

using namespace maintest;

namespace {

constexpr int kW = 750;
constexpr int kH = 568;
constexpr char kBuyAddress[] = "https://shop.tarnix.example/buy.htm?from=uninstall";
// A tile's address with characters that neither the OEM nor the ANSI code
// page holds, and one that both hold at different codes.
const std::wstring kTileAddress = L"https://apps.tarnix.example/caf\u00e9/\u65e5\u672c.htm?id=3";
// What a click on the uninstall pages puts first into an address's query
// (the machine's own identifier follows).
const std::wstring kClickParams = L"c_bm=tarnix&c_app=rillvane_dazad&c_sys=x86&c_dt=click&c_wh=uninstall"
                                  L"&c_ad=tarnix_rillvane_dazad&c_ver=241&client_m=";

UninstallReason Reason(int flags, int text, int detail = 0, int button = 0, std::string address = "", int link = 0)
{
    UninstallReason r;
    r.nFlags = flags;
    r.nTextId = text;
    r.nDetailTextId = detail;
    r.nButtonTextId = button;
    r.strAddress = std::move(address);
    r.nLinkTextId = link;
    return r;
}

// 0: detail text and comment box; 1: every part, with text id 60; 2: plain.
std::vector<UninstallReason> TestReasons()
{
    return {
        Reason(UninstallReason::HasDetailText | UninstallReason::HasCommentBox, E_Text_ReasonHardToUse,
               E_Text_UserGuideHint),
        Reason(0x0F, E_Text_MoreInfo, E_Text_AskHardware, E_Text_BuyNow, kBuyAddress, E_Text_MoreInfo),
        Reason(0, E_Text_ReasonPrice),
    };
}

std::vector<RecommendedApp> TestApps()
{
    return {
        {L"Stream Saver", kTileAddress, E_Text_AppBlurb1, 192},
        {L"Disc Player", L"https://apps.tarnix.example/player.htm", E_Text_AppBlurb2, 192},
        {L"Upscaler", L"", E_Text_AppBlurb3, 192},
        {L"Never shown", L"https://apps.tarnix.example/fourth.htm", E_Text_AppBlurb4, 192},
    };
}

class LargeUninstall : public ::testing::Test
{
protected:
    LargeUninstall() : flags(0xFF9D, 0xFFFE, true, TestReasons(), TestApps()), dialog(false, kW, kH)
    {
        SelectLanguage(L"Rillvane Dazad", kEnglish);
        const char version[] = "2.4.1";
        std::memcpy(dialog.packageHeader.bytes + PackageHeader::kVersion, version, sizeof(version));
        dialog.CreateMainControls();
    }

    // A user's click in the middle of a control, through the dialog's
    // mouse dispatch.
    void Click(CommonCtrl* ctrl)
    {
        const RECT rc = RectOf(ctrl);
        const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        dialog.OnMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        dialog.OnMessage(WM_LBUTTONUP, 0, at);
    }
    void ShowPage(int page)
    {
        dialog.eInstall = page;
        dialog.UpdateCtrlStatus(page);
    }
    ReasonItem& Item(size_t i) { return dialog.vecReasonItems.at(i); }
    std::vector<int> Checked()
    {
        std::vector<int> checked;
        for (const ReasonItem& item : dialog.vecReasonItems)
            checked.push_back(item.pCheck->GetCheck());
        return checked;
    }

    ConfigFlags flags;
    WindowedDlg dialog;
};

bool IsShown(HWND window)
{
    return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

RECT ClientRectOf(HWND child)
{
    RECT rc = {};
    GetWindowRect(child, &rc);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

bool StartsWith(const std::wstring& text, const std::wstring& head)
{
    return text.compare(0, head.size(), head) == 0;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST_F(LargeUninstall, ReasonsTakeTheirIdsAndStartUncheckedInRowsOfForty)
{
    ASSERT_EQ(dialog.vecReasonItems.size(), 3u);
    const ReasonItem& all = Item(1);
    EXPECT_EQ(all.pCheck->GetId(), 1060);
    EXPECT_EQ(all.pButton->GetId(), 1160);
    EXPECT_EQ(all.pLink->GetId(), 1160);
    for (CommonCtrl* ctrl : std::initializer_list<CommonCtrl*>{all.pCheck, all.pButton, all.pLink})
        EXPECT_EQ(ctrl->GetCommand(), ID_OPTION_ITEM);
    // Parts that the flags do not name are not built.
    EXPECT_EQ(Item(0).pButton, nullptr);
    EXPECT_EQ(Item(0).pLink, nullptr);
    EXPECT_EQ(Item(2).pDetail, nullptr);
    EXPECT_EQ(Item(2).hComment, nullptr);
    ASSERT_NE(Item(0).hComment, nullptr);
    EXPECT_FALSE(IsShown(Item(0).hComment));
    // A comment is shown as typed, unmasked.
    EXPECT_EQ(SendMessageW(Item(0).hComment, EM_GETPASSWORDCHAR, 0, 0), 0);

    // Area 20, 87, 730, 508: rows from 12 below its top, 10 in from its
    // sides, the check text 8 below the row's top.
    EXPECT_TRUE(SameRect(Item(0).rcRow, {30, 99, 720, 139})) << ToText(Item(0).rcRow);
    EXPECT_TRUE(SameRect(Item(1).rcRow, {30, 139, 720, 179})) << ToText(Item(1).rcRow);
    EXPECT_TRUE(SameRect(Item(2).rcRow, {30, 179, 720, 219})) << ToText(Item(2).rcRow);
    EXPECT_TRUE(SameRect(RectOf(Item(0).pCheck), {40, 107, 710, 127})) << ToText(RectOf(Item(0).pCheck));
    EXPECT_EQ(dialog.rcReasonArea.bottom, 229);
    EXPECT_EQ(Checked(), (std::vector<int>{0, 0, 0}));
    EXPECT_FALSE(dialog.pBtnUninstall->IsEnabled());
    // The reasons are the dispatch's own, not the click list's.
    for (const ReasonItem& item : dialog.vecReasonItems)
        EXPECT_EQ(std::count(dialog.vecClickCtrls.begin(), dialog.vecClickCtrls.end(), item.pCheck), 0);
}

TEST_F(LargeUninstall, ClickedReasonIsTheOnlyOneCheckedAndUnfoldsItsParts)
{
    ReasonItem& commented = Item(0);
    Click(commented.pCheck);
    EXPECT_EQ(Checked(), (std::vector<int>{1, 0, 0}));
    EXPECT_TRUE(dialog.pBtnUninstall->IsEnabled());

    // The detail text 7 below the check text, indented by 20; the comment
    // box 8 under the detail text, 63 high; the row ends 21 below the box.
    const RECT check = RectOf(commented.pCheck);
    const RECT detail = RectOf(commented.pDetail);
    EXPECT_TRUE(commented.pDetail->IsVisible());
    EXPECT_EQ(detail.left, check.left + 20);
    EXPECT_EQ(detail.top, check.bottom + 7);
    EXPECT_EQ(detail.right, check.right - 10);
    EXPECT_GT(detail.bottom, detail.top);
    ASSERT_TRUE(IsShown(commented.hComment));
    EXPECT_TRUE(IsWindowEnabled(commented.hComment));
    const RECT box = {detail.left, detail.bottom + 8, check.right, detail.bottom + 71};
    EXPECT_TRUE(SameRect(ClientRectOf(commented.hComment), box)) << ToText(ClientRectOf(commented.hComment));
    EXPECT_TRUE(SameRect(commented.rcComment, box)) << ToText(commented.rcComment);
    EXPECT_EQ(commented.rcRow.bottom, box.bottom + 21);
    EXPECT_EQ(Item(1).rcRow.top, commented.rcRow.bottom);
    EXPECT_EQ(dialog.rcReasonArea.bottom, Item(2).rcRow.bottom + 10);

    // Another reason takes the check; the first folds up again.
    Click(Item(2).pCheck);
    EXPECT_EQ(Checked(), (std::vector<int>{0, 0, 1}));
    EXPECT_FALSE(IsShown(commented.hComment));
    EXPECT_FALSE(commented.pDetail->IsVisible());
    EXPECT_TRUE(SameRect(commented.rcRow, {30, 99, 720, 139})) << ToText(commented.rcRow);
    EXPECT_TRUE(dialog.pBtnUninstall->IsEnabled());
}

TEST_F(LargeUninstall, CheckedReasonPlacesItsButtonBesideAndItsLinkAfterTheDetailText)
{
    const ReasonItem& all = Item(1);
    Click(all.pCheck);
    ASSERT_EQ(Checked(), (std::vector<int>{0, 1, 0}));
    const RECT check = RectOf(all.pCheck);
    const RECT detail = RectOf(all.pDetail);
    // The detail text leaves 112 pixels for the button at its right.
    EXPECT_EQ(detail.right, check.right - 112);
    EXPECT_TRUE(SameRect(RectOf(all.pButton), {detail.right, detail.bottom - 32, 700, detail.bottom}))
        << ToText(RectOf(all.pButton));
    // The link follows the detail text's last line and stops where the
    // button begins, so that no click reaches both.
    const std::vector<int> lines = all.pDetail->GetLineWidths();
    ASSERT_GT(lines.size(), 1u);
    EXPECT_TRUE(SameRect(RectOf(all.pLink),
                         {detail.left + lines.back() + 4, detail.bottom - 32, detail.right, detail.bottom}))
        << ToText(RectOf(all.pLink));
    EXPECT_TRUE(all.pButton->IsVisible());
    EXPECT_TRUE(all.pLink->IsVisible());
    EXPECT_TRUE(IsShown(all.hComment));
    EXPECT_EQ(ClientRectOf(all.hComment).top, detail.bottom + 8);
}

TEST_F(LargeUninstall, ReasonLinkOpensItsAddressWithTheClickParameters)
{
    OpenedPages opened;
    Click(Item(0).pCheck);
    Click(Item(1).pCheck);
    // The button and the link of the checked reason open its address and
    // keep its check; the other reasons are unchecked.
    Click(Item(1).pButton);
    Click(Item(1).pLink);
    EXPECT_EQ(Checked(), (std::vector<int>{0, 1, 0}));
    ASSERT_EQ(opened.Pages().size(), 2u);
    EXPECT_EQ(opened.Pages()[0], opened.Pages()[1]);
    const std::wstring& address = opened.Pages()[0];
    EXPECT_TRUE(StartsWith(address, L"https://shop.tarnix.example/buy.htm?" + kClickParams)) << address;
    EXPECT_TRUE(EndsWith(address, L"&from=uninstall&v=2.4.1")) << address;
    EXPECT_EQ(std::count(address.begin(), address.end(), L'?'), 1);
}

TEST_F(LargeUninstall, FourAppsGiveThreeTilesThatOpenTheirAddressesUnchanged)
{
    ASSERT_EQ(dialog.vecLinkItems.size(), 3u);
    const RECT expected[] = {{277, 118, 730, 234}, {277, 254, 730, 370}, {277, 390, 730, 506}};
    for (int k = 0; k < 3; ++k) {
        ButtonColorWithTitleCtrl* tile = dialog.vecLinkItems[k].pControl;
        EXPECT_EQ(tile->GetId(), 2001 + k);
        EXPECT_EQ(tile->GetCommand(), ID_LINK_ITEM);
        EXPECT_TRUE(SameRect(RectOf(tile), expected[k])) << k << ": " << ToText(RectOf(tile));
        EXPECT_EQ(std::count(dialog.vecPaintCtrls.begin(), dialog.vecPaintCtrls.end(), tile), 1);
    }

    OpenedPages opened;
    // The feedback page hides the tiles: a click there opens nothing.
    Click(dialog.vecLinkItems[0].pControl);
    EXPECT_TRUE(opened.Pages().empty());

    ShowPage(E_Install_Uninstalling);
    Click(dialog.vecLinkItems[0].pControl);
    ASSERT_EQ(opened.Pages().size(), 1u);
    // Every character of the configured address arrives as it was.
    const std::wstring& address = opened.Pages()[0];
    EXPECT_TRUE(StartsWith(address, L"https://apps.tarnix.example/caf\u00e9/\u65e5\u672c.htm?" + kClickParams))
        << address;
    EXPECT_TRUE(EndsWith(address, L"&id=3&v=2.4.1")) << address;
    EXPECT_EQ(std::count(address.begin(), address.end(), L'?'), 1);

    // A tile without an address and an id that no tile has open nothing.
    LogRecorder log;
    dialog.OnLinkItem(2003);
    dialog.OnLinkItem(2004);
    EXPECT_EQ(opened.Pages().size(), 1u);
    EXPECT_TRUE(LogRecorder::Contains("tile 2003 has no address"));
}

TEST_F(LargeUninstall, EachPageShowsItsGroup)
{
    Click(Item(0).pCheck);
    const std::vector<CommonCtrl*> feedback = {dialog.pLblQuestion, dialog.pBtnUninstall, dialog.pBtnCancel,
                                               Item(0).pCheck, Item(0).pDetail, Item(1).pCheck};
    const std::vector<CommonCtrl*> tiles = {dialog.pLblAppsTitle, dialog.vecLinkItems[0].pControl,
                                            dialog.vecLinkItems[2].pControl, dialog.pLblResult};
    const std::vector<CommonCtrl*> progress = {dialog.pLblUninstalling, dialog.pProgress, dialog.pLblRemaining};
    const struct {
        int page;
        bool feedback, tiles, progress, finish;
        const wchar_t* result;
    } cases[] = {
        {E_Install_UninstallWelcome, true, false, false, false, L"Thanks for using Rillvane Dazad."},
        {E_Install_Uninstalling, false, true, true, false, L"Thanks for using Rillvane Dazad."},
        {E_Install_UninstallDone, false, true, false, true, L"Uninstall Successfully!"},
        {E_Install_UninstallCancelled, false, true, false, true, L"Uninstall failed!"},
        {E_Install_UninstallFailed, false, true, false, true, L"Uninstall failed!"},
    };
    for (const auto& c : cases) {
        ShowPage(c.page);
        for (CommonCtrl* ctrl : feedback)
            EXPECT_EQ(ctrl->IsVisible(), c.feedback) << c.page;
        for (CommonCtrl* ctrl : tiles)
            EXPECT_EQ(ctrl->IsVisible(), c.tiles) << c.page;
        for (CommonCtrl* ctrl : progress)
            EXPECT_EQ(ctrl->IsVisible(), c.progress) << c.page;
        EXPECT_EQ(dialog.pBtnFinish->IsVisible(), c.finish) << c.page;
        EXPECT_EQ(dialog.pLblResult->GetText(), c.result) << c.page;
        // The comment box is a window of its own: only the feedback page
        // (after a click) shows it.
        if (!c.feedback) {
            EXPECT_FALSE(IsShown(Item(0).hComment)) << c.page;
        }
    }
}

TEST_F(LargeUninstall, CountdownShowsTheResultOnTheTickAfterZeroOnceTheUninstallIsDone)
{
    // The page draws a total of 25 to 35 seconds.
    EXPECT_GE(dialog.nUninstallSeconds, 25);
    EXPECT_LE(dialog.nUninstallSeconds, 35);
    EXPECT_EQ(dialog.pLblRemaining->GetText(),
              L"About " + std::to_wstring(dialog.nUninstallSeconds) + L" seconds left");

    dialog.nUninstallSeconds = 25;
    ShowPage(E_Install_Uninstalling);
    dialog.bUninstallDone = 1; // done early: the countdown still runs out
    for (int tick = 1; tick <= 25; ++tick) {
        dialog.OnUninstallTick();
        const int left = 26 - tick;
        ASSERT_EQ(dialog.eInstall, E_Install_Uninstalling) << tick;
        EXPECT_EQ(dialog.pLblRemaining->GetText(), L"About " + std::to_wstring(left) + L" seconds left") << tick;
        EXPECT_EQ(dialog.pProgress->DoneWidth(100), static_cast<int>((1 - left / 25.0) * 100)) << tick;
    }
    dialog.OnUninstallTick();
    EXPECT_EQ(dialog.eInstall, E_Install_UninstallDone);
    EXPECT_TRUE(dialog.pBtnFinish->IsVisible());
    EXPECT_EQ(dialog.pLblResult->GetText(), L"Uninstall Successfully!");
    EXPECT_EQ(dialog.pLblRemaining->GetText(), L"About 0 seconds left");
    EXPECT_EQ(dialog.pProgress->DoneWidth(100), 100);
}

TEST_F(LargeUninstall, CountdownWaitsAtZeroForAnUninstallNotYetDone)
{
    dialog.nUninstallSeconds = 25;
    ShowPage(E_Install_Uninstalling);
    for (int tick = 1; tick <= 40; ++tick)
        dialog.OnUninstallTick();
    EXPECT_EQ(dialog.eInstall, E_Install_Uninstalling);
    EXPECT_EQ(dialog.pLblRemaining->GetText(), L"About 1 seconds left");
    EXPECT_EQ(dialog.pProgress->DoneWidth(100), 96);
    EXPECT_FALSE(dialog.pBtnFinish->IsVisible());

    // The end of the uninstall lets the next tick through.
    dialog.bUninstallDone = 1;
    dialog.OnUninstallTick();
    EXPECT_EQ(dialog.eInstall, E_Install_UninstallDone);
    EXPECT_EQ(dialog.pProgress->DoneWidth(100), 100);
}

namespace {

// The width of a one-line text in a font.
int TextWidth(HFONT font, const std::wstring& text)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, font);
    SIZE size = {};
    GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(hdc, old);
    DeleteDC(hdc);
    return size.cx;
}

} // namespace

// A detail text whose last line leaves no room for the link: the link takes
// a line of its own under the text, wide enough for its text, and the comment
// box and the row move down by that line.
TEST_F(LargeUninstall, ALinkWithoutRoomAfterTheLastLineTakesALineOfItsOwn)
{
    ReasonItem& all = Item(1);
    // One line that fills the detail text's width (538 pixels: 60 to 598)
    // in the detail's font, built before the reason is first laid out
    // checked (a label measures its lines once).
    const HFONT detailFont = CreateScaledFont(14, 96, dialog.GetHwnd(), dialog.GetUiFontFace().c_str());
    const wchar_t* const kWords[] = {L"lorem", L"ipsum", L"dolor", L"sit", L"amet"};
    std::wstring text = L"Lorem";
    for (int i = 0;; ++i) {
        const std::wstring longer = text + L" " + kWords[i % 5];
        if (TextWidth(detailFont, longer) > 538)
            break;
        text = longer;
    }
    DeleteObject(detailFont);
    all.pDetail->SetText(text.c_str());

    Click(all.pCheck);
    ASSERT_EQ(Checked(), (std::vector<int>{0, 1, 0}));
    const RECT detail = RectOf(all.pDetail);
    ASSERT_TRUE(SameRect(detail, {60, detail.top, 598, detail.bottom})) << ToText(detail);
    const std::vector<int> lines = all.pDetail->GetLineWidths();
    ASSERT_EQ(lines.size(), 1u);
    const HFONT linkFont = CreateUiFont(14, false, dialog.GetHwnd(), GetDefaultFontFace().c_str());
    const int linkWidth = TextWidth(linkFont, all.pLink->GetText());
    DeleteObject(linkFont);
    ASSERT_GT(linkWidth, 0);
    ASSERT_GT(detail.left + lines.back() + 4 + linkWidth, detail.right) << "the case: no room after the last line";

    // Its own line: under the text, from the text's left, up to where the
    // button's column begins, 20 high.
    const RECT link = RectOf(all.pLink);
    EXPECT_TRUE(SameRect(link, {detail.left, detail.bottom, detail.right, detail.bottom + 20})) << ToText(link);
    EXPECT_GE(link.right - link.left, linkWidth);
    EXPECT_EQ(ClientRectOf(all.hComment).top, link.bottom + 8);
    EXPECT_EQ(all.rcRow.bottom, link.bottom + 8 + 63 + 21);
    EXPECT_EQ(Item(2).rcRow.top, all.rcRow.bottom);

    // And it can be clicked.
    OpenedPages opened;
    Click(all.pLink);
    ASSERT_EQ(opened.Pages().size(), 1u);
    EXPECT_TRUE(StartsWith(opened.Pages()[0], L"https://shop.tarnix.example/buy.htm?")) << opened.Pages()[0];
}

// The reason list changes under the paint lock: a click waits for a paint in
// progress, and a painter that holds the lock and sends the window a message
// is answered meanwhile, so neither side waits for ever.
TEST_F(LargeUninstall, ReasonChangesWaitForThePainterAndStillAnswerIt)
{
    for (const bool sends : {false, true}) {
        std::atomic<bool> held{false}, released{false}, answered{false};
        std::thread painter([&] {
            std::lock_guard<std::mutex> paint(dialog.mtxPaint);
            held = true;
            if (sends) {
                // Answered at once by a window thread that waits as it
                // should; the bound only ends a wait that never would.
                DWORD_PTR result = 0;
                answered = SendMessageTimeoutW(dialog.GetHwnd(), WM_NULL, 0, 0, SMTO_NORMAL,
                                               testsupport::kHangGuardMs, &result) != 0;
            }
            Sleep(150);
            released = true;
        });
        EXPECT_TRUE(testsupport::WaitUntil([&] { return held.load(); }, 1));
        Click(Item(sends ? 2 : 0).pCheck);
        const bool waited = released;
        painter.join();
        EXPECT_TRUE(waited) << (sends ? "a painter that sends" : "a quiet painter");
        if (sends) {
            EXPECT_TRUE(answered) << "the window's thread answered while it waited";
        }
        EXPECT_EQ(Checked()[sends ? 2 : 0], 1);
    }

    // The layout alone waits too.
    std::atomic<bool> held{false}, released{false};
    std::thread painter([&] {
        std::lock_guard<std::mutex> paint(dialog.mtxPaint);
        held = true;
        Sleep(150);
        released = true;
    });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return held.load(); }, 1));
    dialog.LayoutReasonItems();
    EXPECT_TRUE(released);
    painter.join();
}

TEST_F(LargeUninstall, AFailedUninstallEndsOnTheResultPageWithTheFailureText)
{
    dialog.nUninstallSeconds = 25;
    ShowPage(E_Install_Uninstalling);
    // The work ends without removing the product, as its completion report
    // says: the countdown runs out and shows the failure.
    dialog.OnUninstallProgress(1, 1, 0);
    EXPECT_EQ(dialog.bUninstallDone, 0);
    for (int tick = 1; tick <= 25; ++tick)
        dialog.OnUninstallTick();
    EXPECT_EQ(dialog.eInstall, E_Install_Uninstalling);
    LogRecorder log;
    dialog.OnUninstallTick();
    EXPECT_EQ(dialog.eInstall, E_Install_UninstallFailed);
    EXPECT_TRUE(dialog.pBtnFinish->IsVisible());
    EXPECT_FALSE(dialog.pProgress->IsVisible());
    EXPECT_EQ(dialog.pLblResult->GetText(), L"Uninstall failed!");
    EXPECT_TRUE(LogRecorder::Contains("Show the uninstall result: failed."));
}
