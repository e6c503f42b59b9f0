// The main window's controls on a real window: the layouts' rectangles and
// lists, the page display, the mouse dispatch and the automatic start.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "MainWindowTestSupport.h"
#include "support/WaitUntil.h"
#include "setup/CloseDeadline.h"
#include "skinui/SkinMessageBox.h"
#include "skinui/ButtonColorCtrlEx.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/HyLinkCtrlEx.h"
#include "skinui/ProcessCtrl.h"
#include "skinui/LangTextId.h"
#include "skinui/StaticCtrl.h"

using namespace maintest;

namespace {

class MainWindow : public ::testing::Test
{
protected:
    // The countdown and its outcome are the process's: each test starts
    // from a countdown that has not run, and leaves one behind.
    void SetUp() override
    {
        SelectLanguage(L"Rillvane Dazad", kEnglish);
        ResetCountdown();
    }
    void TearDown() override
    {
        SelectLanguage(L"Rillvane Dazad", kEnglish);
        ResetCountdown();
    }
    static void ResetCountdown()
    {
        g_AutoStartSeconds = 30;
        g_AutoInstall = 0;
    }
};

struct ExpectedRect
{
    const char* name;
    CommonCtrl* ctrl;
    RECT rc;
};

void ExpectRects(const std::vector<ExpectedRect>& cases)
{
    for (const ExpectedRect& c : cases)
        EXPECT_TRUE(SameRect(RectOf(c.ctrl), c.rc)) << c.name << ": " << ToText(RectOf(c.ctrl));
}

bool Contains(const std::vector<CommonCtrl*>& list, CommonCtrl* ctrl)
{
    return std::find(list.begin(), list.end(), ctrl) != list.end();
}

BOOL CALLBACK TakeVisibleBox(HWND window, LPARAM data)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (!IsWindowVisible(window) || std::wstring(className) != L"#32770")
        return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}

// The visible dialog box that the thread shows, if any.
HWND VisibleBoxOf(DWORD threadId)
{
    HWND found = nullptr;
    EnumThreadWindows(threadId, &TakeVisibleBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

TEST_F(MainWindow, InstallLayoutSitsAtItsFixedPlaces)
{
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    ExpectRects({
        {"install", dialog.pBtnInstall, {191, 354, 431, 394}},
        {"product", dialog.pImgProduct, {184, 52, 495, 363}},
        {"status", dialog.pLblStatus, {3, 311, 619, 348}},
        {"close", dialog.pBtnClose, {600, 0, 617, 21}},
        {"minimize", dialog.pBtnMinimize, {580, 0, 597, 21}},
        {"logo", dialog.pImgLogo, {0, 0, 206, 45}},
        {"finished logo", dialog.pImgLogoFinished, {0, 0, 206, 45}},
        {"version", dialog.pLblVersion, {13, 39, 413, 59}},
        // The options panel lies below the window's normal height.
        {"custom", dialog.pChkCustom, {474, 359, 609, 385}},
        {"accept", dialog.pChkAccept, {44, 413, 119, 433}},
        {"licence", dialog.pLinkLicense, {119, 413, 284, 433}},
        {"browse", dialog.pBtnBrowse, {549, 448, 578, 474}},
        {"desktop", dialog.pChkDesktop, {44, 484, 411, 504}},
        {"run after install", dialog.pChkRunAfterInstall, {44, 514, 411, 534}},
        {"join", dialog.pChkJoinPlan, {44, 544, 99, 564}},
        {"plan", dialog.pLinkPlan, {99, 544, 419, 564}},
    });
    EXPECT_TRUE(SameRect(dialog.rcPathEdit, {44, 448, 549, 474})) << ToText(dialog.rcPathEdit);
    ASSERT_NE(dialog.hPathEdit, nullptr);
    EXPECT_EQ(GetParent(dialog.hPathEdit), dialog.GetHwnd());

    EXPECT_EQ(dialog.pBtnInstall->GetId(), 1614);
    EXPECT_EQ(dialog.pBtnInstall->GetText(), L"Click to Install");
    EXPECT_EQ(dialog.pBtnClose->GetId(), 1612);
    EXPECT_EQ(dialog.pBtnMinimize->GetId(), 1613);

    // The click list in creation order; the paint list holds the labels and
    // pictures first and then the whole click list, so buttons paint last.
    const std::vector<CommonCtrl*> clicks = {dialog.pBtnInstall,  dialog.pChkCustom,  dialog.pChkAccept,
                                             dialog.pLinkLicense, dialog.pBtnBrowse,  dialog.pChkDesktop,
                                             dialog.pChkRunAfterInstall, dialog.pChkJoinPlan, dialog.pLinkPlan,
                                             dialog.pBtnClose,    dialog.pBtnMinimize};
    EXPECT_EQ(dialog.vecClickCtrls, clicks);
    std::vector<CommonCtrl*> paints = {dialog.pImgProduct, dialog.pLblStatus, dialog.pImgLogo,
                                       dialog.pImgLogoFinished, dialog.pLblVersion};
    paints.insert(paints.end(), clicks.begin(), clicks.end());
    EXPECT_EQ(dialog.vecPaintCtrls, paints);
}

TEST_F(MainWindow, InstallButtonTakesTheLanguagesWidth)
{
    const struct {
        LANGID language;
        RECT rc;
    } kCases[] = {
        {kEnglish, {191, 354, 431, 394}},
        {kFrench, {161, 354, 461, 394}},
    };
    for (const auto& c : kCases) {
        SelectLanguage(L"Rillvane Dazad", c.language);
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        EXPECT_TRUE(SameRect(RectOf(dialog.pBtnInstall), c.rc)) << c.language << ": " << ToText(RectOf(dialog.pBtnInstall));
    }
}

TEST_F(MainWindow, SilentInstallBuildsNoPanelAndHidesTheStatusLine)
{
    OptionsFromArgs options({L"setup.exe", L"/install", L"/very_silent"});
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    EXPECT_EQ(dialog.pChkCustom, nullptr);
    EXPECT_EQ(dialog.pChkDesktop, nullptr);
    EXPECT_EQ(dialog.hPathEdit, nullptr);
    ASSERT_NE(dialog.pLblStatus, nullptr);
    EXPECT_FALSE(dialog.pLblStatus->IsVisible());
    EXPECT_EQ(dialog.vecClickCtrls.size(), 3u);
    EXPECT_EQ(dialog.WindowHeight(), 405);
}

// Which controls each install page shows, starting from the welcome page.
TEST_F(MainWindow, EachInstallPageShowsItsControls)
{
    const struct {
        int page;
        bool installOk;
        bool close, minimize, install, logo, finishedLogo, product;
        const wchar_t* installText;
    } kCases[] = {
        {E_Install_Welcome, true, true, true, true, true, false, true, L"Click to Install"},
        {E_Install_Installing, true, false, false, false, false, false, false, L"Click to Install"},
        {E_Install_Finished, true, true, true, true, false, true, false, GetLangText(E_Text_StartProduct)},
        {E_Install_Finished, false, true, true, false, false, true, false, GetLangText(E_Text_StartProduct)},
        {E_Install_Failed, true, true, true, true, true, false, true, L"Try Again"},
    };
    for (const auto& c : kCases) {
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        dialog.bInstallOk = c.installOk ? 1 : 0;
        dialog.UpdateCtrlStatus(c.page);
        const std::string at = "page " + std::to_string(c.page) + (c.installOk ? "" : " after a failure");
        EXPECT_EQ(dialog.pBtnClose->IsVisible(), c.close) << at;
        EXPECT_EQ(dialog.pBtnMinimize->IsVisible(), c.minimize) << at;
        EXPECT_EQ(dialog.pBtnInstall->IsVisible(), c.install) << at;
        EXPECT_EQ(dialog.pImgLogo->IsVisible(), c.logo) << at;
        EXPECT_EQ(dialog.pImgLogoFinished->IsVisible(), c.finishedLogo) << at;
        EXPECT_EQ(dialog.pImgProduct->IsVisible(), c.product) << at;
        EXPECT_EQ(dialog.pBtnInstall->GetText(), c.installText) << at;
        if (c.page == E_Install_Installing) {
            EXPECT_FALSE(dialog.pLblStatus->IsVisible());
            EXPECT_FALSE(dialog.pLblVersion->IsVisible());
        }
    }
}

TEST_F(MainWindow, WelcomePageFollowsTheFeatureFlags)
{
    {
        // This product: no version label, the Custom box hidden, the panel closed.
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        EXPECT_FALSE(dialog.pLblVersion->IsVisible());
        EXPECT_FALSE(dialog.pChkCustom->IsVisible());
        EXPECT_EQ(dialog.pChkCustom->GetCheck(), 0);
        EXPECT_EQ(dialog.WindowHeight(), 405);
    }
    {
        // Flags without feature bits count every feature as on; 0x02 opens the panel.
        ConfigFlags flags(0x02, 0xFFFE);
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        EXPECT_TRUE(dialog.pLblVersion->IsVisible());
        EXPECT_TRUE(dialog.pChkCustom->IsVisible());
        EXPECT_EQ(dialog.pChkCustom->GetCheck(), 1);
        EXPECT_EQ(dialog.WindowHeight(), 405 + 175);
    }
    {
        // With feature bits, the version label follows its own bit (0x40).
        ConfigFlags flags(0xFF9D | 0x40, 0xFFFE);
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        EXPECT_TRUE(dialog.pLblVersion->IsVisible());
        EXPECT_FALSE(dialog.pChkCustom->IsVisible());
    }
}

TEST_F(MainWindow, FinishedPageWidensTheButtonOnce)
{
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    for (int i = 0; i < 4; ++i)
        dialog.UpdateCtrlStatus(E_Install_Finished);
    EXPECT_TRUE(SameRect(RectOf(dialog.pBtnInstall), {91, 354, 531, 394})) << ToText(RectOf(dialog.pBtnInstall));

    dialog.bRestart = 1;
    dialog.UpdateCtrlStatus(E_Install_Finished);
    EXPECT_EQ(dialog.pBtnInstall->GetText(), L"Restart Now");
}

TEST_F(MainWindow, SmallUninstallLayout)
{
    WindowedDlg dialog(false);
    dialog.bKeepConfig = 0;
    dialog.CreateMainControls();
    ExpectRects({
        {"question", dialog.pLblQuestion, {20, 38, 582, 70}},
        {"picture", dialog.pImgUninstall, {140, 70, 482, 298}},
        {"keep box", dialog.pChkKeepConfig, {12, 364, 26, 378}},
        {"keep label", dialog.pLblKeepConfig, {34, 360, 392, 380}},
        {"uninstall", dialog.pBtnUninstall, {402, 356, 502, 388}},
        {"cancel", dialog.pBtnCancel, {512, 356, 612, 388}},
        {"progress", dialog.pProgress, {10, 378, 612, 388}},
        {"close", dialog.pBtnClose, {600, 0, 617, 21}},
        {"minimize", dialog.pBtnMinimize, {580, 0, 597, 21}},
        {"logo", dialog.pImgLogo, {0, 0, 206, 45}},
        {"version", dialog.pLblVersion, {13, 39, 413, 59}},
    });
    EXPECT_EQ(dialog.pChkKeepConfig->GetCheck(), 1);
    EXPECT_EQ(dialog.bKeepConfig, 1);
    EXPECT_FALSE(dialog.pProgress->IsVisible());
    EXPECT_EQ(dialog.pBtnUninstall->GetId(), 1625);
    EXPECT_EQ(dialog.pBtnCancel->GetId(), 1626);
    EXPECT_EQ(dialog.pBtnUninstall->GetText(), L"Uninstall");
    EXPECT_EQ(dialog.pLblQuestion->GetText(), std::wstring(GetLangText(23)));
    EXPECT_EQ(dialog.pBtnInstall, nullptr);
    EXPECT_EQ(dialog.hPathEdit, nullptr);

    // The uninstall flow changes this page itself: the page display does not.
    std::vector<bool> before;
    for (CommonCtrl* ctrl : dialog.vecPaintCtrls)
        before.push_back(ctrl->IsVisible());
    dialog.pBtnClose->SetVisible(false);
    before[std::find(dialog.vecPaintCtrls.begin(), dialog.vecPaintCtrls.end(), dialog.pBtnClose) -
           dialog.vecPaintCtrls.begin()] = false;
    for (int page = 0; page < 8; ++page)
        dialog.UpdateCtrlStatus(page);
    std::vector<bool> after;
    for (CommonCtrl* ctrl : dialog.vecPaintCtrls)
        after.push_back(ctrl->IsVisible());
    EXPECT_EQ(after, before);
}

TEST_F(MainWindow, LargeUninstallFrame)
{
    ConfigFlags flags(0xFF9D, 0xFFFE, true);
    WindowedDlg dialog(false, 750, 568);
    dialog.CreateMainControls();
    // The frame's bitmaps are not among the resources: a 0 x 0 logo and an
    // invisible close spot.
    ExpectRects({
        {"close", dialog.pBtnClose, {718, 20, 726, 28}},
        {"logo", dialog.pImgLogo, {20, 11, 20, 11}},
        {"product name", dialog.pLblProductName, {26, 15, 226, 11}},
    });
    EXPECT_EQ(dialog.pLblProductName->GetText(), L"Rillvane Dazad");
    EXPECT_TRUE(Contains(dialog.vecClickCtrls, dialog.pBtnClose));
    EXPECT_TRUE(Contains(dialog.vecPaintCtrls, dialog.pBtnClose));
}

TEST_F(MainWindow, PressAndReleaseOnAControlClickIt)
{
    WindowedDlg dialog(false);
    dialog.CreateMainControls();
    CheckButtonCtrl* keep = dialog.pChkKeepConfig; // 12, 364, 26, 378
    const LPARAM inside = MAKELPARAM(20, 370);
    const LPARAM outside = MAKELPARAM(200, 200);

    // A release outside the box sends no command.
    EXPECT_NE(dialog.OnMessage(WM_LBUTTONDOWN, MK_LBUTTON, inside), 0);
    EXPECT_EQ(dialog.OnMessage(WM_LBUTTONUP, 0, outside), 0);
    EXPECT_EQ(keep->GetCheck(), 1);
    EXPECT_EQ(dialog.bKeepConfig, 1);

    // A release over it does, before the dispatch returns.
    EXPECT_NE(dialog.OnMessage(WM_LBUTTONDOWN, MK_LBUTTON, inside), 0);
    EXPECT_EQ(dialog.OnMessage(WM_LBUTTONUP, 0, inside), 1);
    EXPECT_EQ(keep->GetCheck(), 0);
    EXPECT_EQ(dialog.bKeepConfig, 0);

    // A press outside every control is nobody's (the window drags), and a
    // release over a control that was never pressed clicks nothing.
    EXPECT_EQ(dialog.DispatchLButtonDown(200, 200), 0);
    EXPECT_EQ(dialog.DispatchLButtonUp(20, 370), 0);
    EXPECT_EQ(keep->GetCheck(), 0);

    // A press that slides off and back with the button held still clicks.
    EXPECT_NE(dialog.OnMessage(WM_LBUTTONDOWN, MK_LBUTTON, inside), 0);
    dialog.OnMessage(WM_MOUSEMOVE, 0, outside);
    dialog.OnMessage(WM_MOUSEMOVE, 0, inside);
    EXPECT_EQ(dialog.OnMessage(WM_LBUTTONUP, 0, inside), 1);
    EXPECT_EQ(keep->GetCheck(), 1);
}

TEST_F(MainWindow, HiddenControlsAndLargeLayoutItemsInDispatch)
{
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    // The Custom box is hidden with this product's flags: it takes nothing.
    EXPECT_EQ(dialog.DispatchLButtonDown(540, 370), 0);

    // Reason and link items of the large layout take the mouse too.
    CheckButtonCtrlEx reason(dialog.GetHwnd(), 300, 100, 320, 120);
    ReasonItem item;
    item.pCheck = &reason;
    dialog.vecReasonItems.push_back(item);
    EXPECT_EQ(dialog.DispatchLButtonDown(310, 110), 1);
    dialog.DispatchMouseMove(310, 110);
    EXPECT_EQ(dialog.DispatchLButtonUp(310, 110), 1);
    dialog.vecReasonItems.clear();
}

TEST_F(MainWindow, MinimizeButtonMinimizes)
{
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    ShowWindow(dialog.GetHwnd(), SW_SHOWNOACTIVATE);
    ASSERT_FALSE(IsIconic(dialog.GetHwnd()));
    dialog.OnMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(588, 10));
    dialog.OnMessage(WM_LBUTTONUP, 0, MAKELPARAM(588, 10));
    EXPECT_TRUE(IsIconic(dialog.GetHwnd()));
}

TEST_F(MainWindow, CountdownStartsTheInstallOnItsThirtyFirstTick)
{
    LogRecorder log;
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    ASSERT_NE(SetTimer(dialog.GetHwnd(), TIMER_AUTO_START, 60000, nullptr), 0u);
    EXPECT_EQ(dialog.pLblStatus->GetText(), L"") << "empty before the first tick";
    // An install that runs already makes the install button's handler stop
    // after its log line, so that the test starts no worker.
    dialog.eInstall = E_Install_Installing;
    for (int tick = 1; tick <= 30; ++tick) {
        dialog.OnTimer(TIMER_AUTO_START);
        const std::wstring expected = L"Installation will start automatically in " + std::to_wstring(31 - tick) +
                                      L" seconds.";
        ASSERT_EQ(dialog.pLblStatus->GetText(), expected) << "tick " << tick;
        ASSERT_FALSE(LogRecorder::Contains("OnBtnInstall")) << "tick " << tick;
    }
    EXPECT_EQ(g_AutoInstall, 0);
    dialog.OnTimer(TIMER_AUTO_START);
    EXPECT_EQ(dialog.pLblStatus->GetText(), L"Installation will start automatically in 0 seconds.");
    EXPECT_TRUE(LogRecorder::Contains("SetupDlg::OnBtnInstall"));
    EXPECT_EQ(g_AutoInstall, 1);
    EXPECT_FALSE(KillTimer(dialog.GetHwnd(), TIMER_AUTO_START)) << "the countdown's timer is gone";
}

// The cancel question over the window holds the countdown: ticks that come
// while it is open count nothing and start nothing, also once the end of
// another box has enabled the window again.  "No" lets the countdown's own
// (short) timer go on from where it was; "Yes" ends it for good, with the
// run cancelled and the install button no longer pressable.
TEST_F(MainWindow, TheCountdownWaitsWhileTheCancelQuestionIsOpen)
{
    constexpr UINT kShortTickMs = 10;
    const struct {
        const char* answer;
        WPARAM button;
        bool closed;
    } kCases[] = {
        {"No", IDC_MSGBOX_BUTTON2, false},
        {"Yes", IDC_MSGBOX_BUTTON1, true},
    };
    // A confirmed close starts the close deadline, which the process keeps.
    struct DeadlineReset {
        ~DeadlineReset() { ResetCloseDeadline(); }
    };
    for (const auto& c : kCases) {
        DeadlineReset deadline;
        OptionsFromArgs options({L"setup.exe", L"/install"});
        LogRecorder log;
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        // The install button's handler stops after its log line: no worker.
        dialog.eInstall = E_Install_Installing;
        for (int tick = 1; tick <= 30; ++tick)
            dialog.OnTimer(TIMER_AUTO_START);
        ASSERT_EQ(g_AutoStartSeconds, 0) << "the next tick starts the install";
        // Nothing is delivered before the question is open.
        ASSERT_NE(SetTimer(dialog.GetHwnd(), TIMER_AUTO_START, kShortTickMs, nullptr), 0u);

        // Ticks delivered while the question is open, each handled before
        // the next is sent: three with the window disabled by the question,
        // three more after another box's end enabled it; then the answer.
        {
            BoxDriver answer(WM_COMMAND, c.button, [&](HWND) {
                for (int tick = 0; tick < 3; ++tick)
                    SendMessageW(dialog.GetHwnd(), WM_TIMER, TIMER_AUTO_START, 0);
                EnableWindow(dialog.GetHwnd(), TRUE);
                for (int tick = 0; tick < 3; ++tick)
                    SendMessageW(dialog.GetHwnd(), WM_TIMER, TIMER_AUTO_START, 0);
                return true;
            });
            dialog.OnMessage(WM_CLOSE, 0, 0);
            ASSERT_TRUE(answer.Seen()) << c.answer;
        }
        EXPECT_FALSE(LogRecorder::Contains("OnBtnInstall")) << c.answer << ": installed behind the question";
        EXPECT_EQ(g_AutoInstall, 0) << c.answer;
        EXPECT_EQ(dialog.pLblStatus->GetText(), L"Installation will start automatically in 1 seconds.") << c.answer;

        if (c.closed) {
            EXPECT_EQ(dialog.nExitCode, 2) << "cancelled";
            EXPECT_FALSE(KillTimer(dialog.GetHwnd(), TIMER_AUTO_START)) << "the countdown is over";
            // Pressed as a user does, the button of a closing window does
            // nothing.
            const RECT button = RectOf(dialog.pBtnInstall);
            const LPARAM centre = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
            EXPECT_FALSE(dialog.pBtnInstall->IsEnabled());
            dialog.OnMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre);
            dialog.OnMessage(WM_LBUTTONUP, 0, centre);
            EXPECT_FALSE(LogRecorder::Contains("OnBtnInstall")) << "the closing window's install button was pressed";
        } else {
            EXPECT_EQ(g_AutoStartSeconds, 0) << "the count went on from where it was";
            EXPECT_TRUE(dialog.pBtnInstall->IsEnabled());
            // The timer's next tick, not one the test makes, starts it.
            EXPECT_TRUE(testsupport::WaitUntil([] {
                Pump();
                return LogRecorder::Contains("SetupDlg::OnBtnInstall");
            })) << "the countdown did not go on after No";
            EXPECT_EQ(g_AutoInstall, 1);
        }
        ResetCountdown();
    }
}

// A box that a worker thread shows over the window holds the countdown as
// the window's own question does, whatever the window's enabled state:
// the end of another box may have enabled it meanwhile.  Once the box is
// answered the count goes on.
TEST_F(MainWindow, TheCountdownHoldsWhileAWorkersBoxIsOpen)
{
    const struct {
        const char* kind;
        void (*show)(HWND owner);
        WPARAM answer;
    } kCases[] = {
        {"skinned box", [](HWND owner) { ShowSkinMessageBox(owner, L"Rillvane Dazad", L"Refused.", L"OK"); },
         IDC_MSGBOX_BUTTON1},
        {"system message box", [](HWND owner) { MessageBoxW(owner, L"Install Failed!", L"ERROR", MB_OK); }, IDOK},
    };
    for (const auto& c : kCases) {
        LogRecorder log;
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        // The install button's handler stops after its log line: no worker.
        dialog.eInstall = E_Install_Installing;
        ASSERT_NE(SetTimer(dialog.GetHwnd(), TIMER_AUTO_START, 60000, nullptr), 0u);
        g_AutoStartSeconds = 0;

        std::atomic<DWORD> workerId{0};
        std::atomic<bool> answered{false};
        const HWND owner = dialog.GetHwnd();
        std::thread worker([&] {
            workerId = GetCurrentThreadId();
            c.show(owner);
            answered = true;
        });
        // The box's thread sends its owner messages: this thread answers
        // them while it waits.
        HWND box = nullptr;
        const bool shown = testsupport::WaitUntil([&] {
            Pump();
            box = VisibleBoxOf(workerId);
            return box != nullptr;
        });
        EXPECT_TRUE(shown) << c.kind;
        if (shown) {
            EnableWindow(owner, TRUE);
            dialog.OnTimer(TIMER_AUTO_START);
            EXPECT_FALSE(LogRecorder::Contains("OnBtnInstall")) << c.kind << ": installed behind the box";
            PostMessageW(box, WM_COMMAND, c.answer, 0);
        }
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            Pump();
            return answered.load();
        })) << c.kind;
        worker.join();
        EXPECT_FALSE(LogRecorder::Contains("OnBtnInstall")) << c.kind;
        dialog.OnTimer(TIMER_AUTO_START);
        EXPECT_TRUE(LogRecorder::Contains("SetupDlg::OnBtnInstall")) << c.kind << ": the count did not go on";
        ResetCountdown();
    }
}

// Messages posted to the window reach it also while it takes no input: a
// click at the install button then presses nothing, whether a box has
// disabled the window or a worker's box is open over it after another
// box's end enabled it again.  Once the window takes input again, the same
// click installs.
TEST_F(MainWindow, ClicksDoNothingWhileTheWindowTakesNoInput)
{
    const struct {
        const char* kind;
        bool workersBox;
    } kCases[] = {
        {"disabled window", false},
        {"worker's box over the enabled window", true},
    };
    for (const auto& c : kCases) {
        LogRecorder log;
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        // The install button's handler stops after its log line: no worker.
        dialog.eInstall = E_Install_Installing;
        const HWND owner = dialog.GetHwnd();
        const RECT button = RectOf(dialog.pBtnInstall);
        const LPARAM centre = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
        auto click = [&] {
            dialog.OnMessage(WM_MOUSEMOVE, 0, centre);
            dialog.OnMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre);
            dialog.OnMessage(WM_LBUTTONUP, 0, centre);
        };

        std::atomic<DWORD> workerId{0};
        std::atomic<bool> answered{false};
        std::thread worker;
        if (c.workersBox) {
            worker = std::thread([&] {
                workerId = GetCurrentThreadId();
                MessageBoxW(owner, L"Install Failed!", L"ERROR", MB_OK);
                answered = true;
            });
            HWND box = nullptr;
            ASSERT_TRUE(testsupport::WaitUntil([&] {
                Pump();
                box = VisibleBoxOf(workerId);
                return box != nullptr;
            })) << c.kind;
            EnableWindow(owner, TRUE);
            click();
            EXPECT_FALSE(LogRecorder::Contains("OnBtnInstall")) << c.kind << ": clicked behind the box";
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(testsupport::WaitUntil([&] {
                Pump();
                return answered.load();
            })) << c.kind;
            worker.join();
        } else {
            EnableWindow(owner, FALSE);
            click();
            EXPECT_FALSE(LogRecorder::Contains("OnBtnInstall")) << c.kind << ": clicked a disabled window";
            EnableWindow(owner, TRUE);
        }
        click();
        EXPECT_TRUE(LogRecorder::Contains("SetupDlg::OnBtnInstall")) << c.kind << ": the click missed the button";
    }
}

// A press of a control that another program posts or sends as a command
// counts only where a click would: not while the window takes no input (a
// box disabled it, or a worker's box is open over it), and the folder
// dialog not once the install has started.  Each refused command says so
// once; the same command acts while the window takes input.
TEST_F(MainWindow, CommandsOfTheControlsObeyTheClickRule)
{
    enum Block { kNone, kDisabled, kWorkersBox };
    const auto installRan = [](SetupDlg&) { return LogRecorder::Contains("SetupDlg::OnBtnInstall"); };
    const auto browseRan = [](SetupDlg&) { return LogRecorder::Contains("OnBtnBrower() path"); };
    const auto desktopRan = [](SetupDlg& dlg) { return dlg.pChkDesktop->GetCheck() == 0; };
    const char* const kNoInput = "ignored: the window takes no input";
    const char* const kNotChosen = "OnBtnBrower() ignored";
    const struct {
        const char* what;
        WPARAM command;
        int page;
        Block block;
        bool sentFromAnotherThread;
        bool (*ran)(SetupDlg&);
        const char* refusal; // null: the command acts
    } kCases[] = {
        {"install, disabled window", ID_BTN_INSTALL, E_Install_Installing, kDisabled, false, installRan, kNoInput},
        {"install, worker's box open", ID_BTN_INSTALL, E_Install_Installing, kWorkersBox, false, installRan, kNoInput},
        {"install sent, worker's box open", ID_BTN_INSTALL, E_Install_Installing, kWorkersBox, true, installRan,
         kNoInput},
        {"desktop box, disabled window", ID_CHK_DESKTOP, E_Install_Welcome, kDisabled, false, desktopRan, kNoInput},
        {"browse, disabled window", ID_BTN_BROWSE, E_Install_Welcome, kDisabled, false, browseRan, kNoInput},
        {"browse, installing page", ID_BTN_BROWSE, E_Install_Installing, kNone, false, browseRan, kNotChosen},
        {"browse sent, finished page", ID_BTN_BROWSE, E_Install_Finished, kNone, true, browseRan, kNotChosen},
        {"install, window takes input", ID_BTN_INSTALL, E_Install_Installing, kNone, false, installRan, nullptr},
        {"browse, failed page", ID_BTN_BROWSE, E_Install_Failed, kNone, false, browseRan, nullptr},
    };
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"Rillvane Dazad";
    for (const auto& c : kCases) {
        LogRecorder log;
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        // The install button's handler stops after its log line: no worker.
        dialog.eInstall = c.page;
        dialog.installFolder.Name(folder);
        const HWND owner = dialog.GetHwnd();
        // A folder dialog that opens is cancelled, so that a fault fails the
        // row instead of holding it.
        BoxDriver cancel(WM_COMMAND, IDCANCEL);

        std::atomic<DWORD> workerId{0};
        std::atomic<bool> answered{false};
        std::thread worker;
        HWND box = nullptr;
        if (c.block == kWorkersBox) {
            worker = std::thread([&] {
                workerId = GetCurrentThreadId();
                MessageBoxW(owner, L"Install Failed!", L"ERROR", MB_OK);
                answered = true;
            });
            ASSERT_TRUE(testsupport::WaitUntil([&] {
                Pump();
                box = VisibleBoxOf(workerId);
                return box != nullptr;
            })) << c.what;
        }
        // A box's end may have enabled the window while another stays.
        EnableWindow(owner, c.block == kDisabled ? FALSE : TRUE);

        if (c.sentFromAnotherThread) {
            std::atomic<bool> delivered{false};
            std::thread sender([&] {
                SendMessageW(owner, WM_COMMAND, c.command, 0);
                delivered = true;
            });
            EXPECT_TRUE(testsupport::WaitUntil([&] {
                Pump();
                return delivered.load();
            })) << c.what;
            sender.join();
        } else {
            PostMessageW(owner, WM_COMMAND, c.command, 0);
            Pump();
        }

        EXPECT_EQ(c.ran(dialog), c.refusal == nullptr) << c.what;
        const auto lines = LogRecorder::Lines();
        const auto refusals = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("ignored") != std::string::npos;
        });
        EXPECT_EQ(refusals, c.refusal ? 1 : 0) << c.what;
        if (c.refusal) {
            EXPECT_TRUE(LogRecorder::Contains(c.refusal)) << c.what;
        }

        if (box) {
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(testsupport::WaitUntil([&] {
                Pump();
                return answered.load();
            })) << c.what;
        }
        if (worker.joinable())
            worker.join();
        EnableWindow(owner, TRUE);
    }
}

TEST_F(MainWindow, OpeningThePanelStopsTheCountdownForGood)
{
    ConfigFlags flags(0xFFBD, 0xFFFE); // this product's flags with the Custom box shown
    WindowedDlg dialog(true);
    dialog.CreateMainControls();
    ASSERT_NE(SetTimer(dialog.GetHwnd(), TIMER_AUTO_START, 60000, nullptr), 0u);
    dialog.OnTimer(TIMER_AUTO_START);
    dialog.OnTimer(TIMER_AUTO_START);

    // The Custom box clicked through the mouse, as a user does.
    dialog.OnMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(540, 370));
    dialog.OnMessage(WM_LBUTTONUP, 0, MAKELPARAM(540, 370));
    EXPECT_EQ(dialog.pChkCustom->GetCheck(), 1);
    EXPECT_FALSE(KillTimer(dialog.GetHwnd(), TIMER_AUTO_START)) << "opening killed the timer";
    EXPECT_FALSE(dialog.pLblStatus->IsVisible());
    EXPECT_EQ(dialog.pLblStatus->GetText(), L"Installation will start automatically in 29 seconds.");

    // Closing it again restarts nothing.
    dialog.OnCommand(ID_BTN_CUSTOM, 0);
    EXPECT_EQ(dialog.pChkCustom->GetCheck(), 0);
    EXPECT_FALSE(KillTimer(dialog.GetHwnd(), TIMER_AUTO_START));
    EXPECT_FALSE(dialog.pLblStatus->IsVisible());
    EXPECT_EQ(g_AutoStartSeconds, 28);
}

// The render thread's start frame hides the page controls for the
// installing page and starts the animation's phase 1; a render thread that
// comes late does neither to an install that has moved on.
TEST_F(MainWindow, StartFrameTouchesOnlyTheInstallingPageAndAStartPhase)
{
    const struct {
        const char* what;
        int page;
        int phase;
        bool buttonsShown; // the finished page's close and start buttons afterwards
        int phaseAfter;
    } kCases[] = {
        {"install starting", E_Install_Installing, 0, false, 1},
        {"install finished before the frame", E_Install_Finished, 3, true, 3},
        {"page still installing, phase finished before the frame", E_Install_Installing, 3, false, 3},
        {"finished page, phase not yet set", E_Install_Finished, 0, true, 1},
    };
    for (const auto& c : kCases) {
        WindowedDlg dialog(true);
        dialog.CreateMainControls();
        dialog.bInstallOk = 1;
        // The finished page as the install worker leaves it.
        dialog.UpdateCtrlStatus(E_Install_Finished);
        ASSERT_TRUE(dialog.pBtnInstall->IsVisible());
        dialog.eInstall = c.page;
        dialog.nPhase = c.phase;
        dialog.pComposePixels = new BYTE[622 * 405 * 4];
        dialog.RenderStartFrame();
        EXPECT_EQ(dialog.pBtnInstall->IsVisible(), c.buttonsShown) << c.what;
        EXPECT_EQ(dialog.pBtnClose->IsVisible(), c.buttonsShown) << c.what;
        EXPECT_EQ(dialog.pImgLogoFinished->IsVisible(), c.buttonsShown) << c.what;
        EXPECT_EQ(dialog.nPhase, c.phaseAfter) << c.what;
        EXPECT_EQ(dialog.eInstall, c.page) << c.what;
    }
}
