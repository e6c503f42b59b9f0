#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "package/UnpackCallback.h"
#include "setup/RillvaneDazadSetupDlg.h"
#include "skinui/CheckButtonCtrl.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/LangText.h"
#include "support/WaitUntil.h"

// The dialog object without a window: routing and the handlers whose
// effects are members.

TEST(SetupDlgRouting, OnlyWholeCommandIdsAreHandled)
{
    RillvaneDazadSetupDlg dialog;
    CheckButtonCtrl keep(nullptr, 0, 0, 10, 10);
    keep.SetCheck(1);
    dialog.pChkKeepConfig = &keep;

    // A notification code in the high word is not a command of ours.
    EXPECT_EQ(dialog.OnCommand(MAKEWPARAM(1624, 1), 0), 0);
    EXPECT_EQ(keep.GetCheck(), 1);
    // Enter and Esc do not end the window.
    EXPECT_EQ(dialog.OnCommand(IDOK, 0), 0);
    EXPECT_EQ(dialog.OnCommand(IDCANCEL, 0), 0);
    for (int unused : {1618, 1621, 1628, 1629, 1630})
        EXPECT_EQ(dialog.OnCommand(unused, 0), 0) << unused;

    // The keep-configuration box toggles itself and the uninstall's choice.
    EXPECT_EQ(dialog.OnCommand(1624, 0), 1);
    EXPECT_EQ(keep.GetCheck(), 0);
    EXPECT_EQ(dialog.bKeepConfig, 0);
    EXPECT_EQ(dialog.OnCommand(1624, 0), 1);
    EXPECT_EQ(keep.GetCheck(), 1);
    EXPECT_EQ(dialog.bKeepConfig, 1);
    dialog.pChkKeepConfig = nullptr;
}

TEST(SetupDlgRouting, BackgroundIsNeverErased)
{
    RillvaneDazadSetupDlg dialog;
    EXPECT_EQ(dialog.OnMessage(WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(dialog.OnMessage(WM_USER + 77, 0, 0), 0);
}

TEST(SetupDlgInstallProgress, ReportsSetTheProgress)
{
    RillvaneDazadSetupDlg dialog;
    dialog.nProgress = 400;
    EXPECT_EQ(dialog.OnInstallProgress(0, 0, 0), 1);
    EXPECT_EQ(dialog.nProgress, 0);
    dialog.OnInstallProgress(100, 37, 0);
    EXPECT_EQ(dialog.nProgress, 370);
    // Engine progress above 100 percent is kept as reported; only what a
    // caller reads is limited.
    dialog.OnInstallProgress(100, 150, 0);
    EXPECT_EQ(dialog.nProgress, 1500);
    dialog.OnInstallProgress(3, 1001, 0);
    EXPECT_EQ(dialog.nProgress, 1500) << "a read-back value above 1000 is ignored";
    dialog.OnInstallProgress(3, 640, 0);
    EXPECT_EQ(dialog.nProgress, 640);
    dialog.OnInstallProgress(101, 263, 0);
    EXPECT_EQ(dialog.nProgress, 640);
    dialog.bInstallOk = 0;
    dialog.OnInstallProgress(1, 0, 0);
    EXPECT_EQ(dialog.nProgress, 1000);
    EXPECT_EQ(dialog.bInstallOk, 1);
}

TEST(SetupDlgInstallProgress, ACancelStopsTheEngineAtItsNextReport)
{
    RillvaneDazadSetupDlg dialog;
    EXPECT_EQ(dialog.OnInstallProgress(100, 10, 0), 1);
    EXPECT_EQ(dialog.OnInstallProgress(101, 261, 0), 1);

    dialog.bCancelInstall = 1;
    EXPECT_EQ(dialog.OnInstallProgress(100, 20, 0), UnpackAbort);
    EXPECT_EQ(dialog.OnInstallProgress(101, 255, 0), UnpackAbort);
    EXPECT_EQ(dialog.nProgress, 200) << "the report itself still counts";
    // The unpacker's own reports are not the engine's: nothing to stop.
    EXPECT_EQ(dialog.OnInstallProgress(3, 300, 0), 1);
    // The failure that the stop causes shows no box (the window is gone):
    // this call would otherwise wait for a click.
    EXPECT_EQ(dialog.OnInstallProgress(2, 10001, 0), 1);
    EXPECT_EQ(dialog.bInstallOk, 0);
}

TEST(SetupDlgInstallProgress, TimerReadsTheMappingBack)
{
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"FlowsTickTest");
    char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    RillvaneDazadSetupDlg dialog;
    ASSERT_TRUE(dialog.OpenProgressMemory(L"FlowsTickTest"));
    const struct {
        const char* text;
        int progress;
    } kCases[] = {
        {"pos:600", 600}, {"pos:1001", 600}, {"pos::250", 250}, {"pos: 75x", 75},
        {"pos", 75},      {"a:b:5", 75},     {"pos:abc", 75},   {"pos:-5", 75},
    };
    for (const auto& c : kCases) {
        std::strcpy(view, c.text);
        dialog.OnTimer(101);
        EXPECT_EQ(dialog.nProgress, c.progress) << c.text;
    }

    // Only the progress timer reads it: a message of another timer leaves
    // the progress as it was.
    std::strcpy(view, "pos:300");
    for (WPARAM other : {WPARAM(55), WPARAM(1), WPARAM(100)})
        EXPECT_EQ(dialog.OnMessage(WM_TIMER, other, 0), 0) << other;
    EXPECT_EQ(dialog.nProgress, 75);
    EXPECT_EQ(dialog.OnMessage(WM_TIMER, 101, 0), 0);
    EXPECT_EQ(dialog.nProgress, 300) << "the progress timer's message reaches the handler";
    dialog.CloseProgressMemory();
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

TEST(SetupDlgNames, EntryNameComesFromThePackagesProductName)
{
    RillvaneDazadSetupDlg dialog;
    EXPECT_EQ(dialog.GetUninstallEntryName(), "") << "an empty header names nothing";
    std::strcpy(reinterpret_cast<char*>(dialog.packageHeader.bytes + PackageHeader::kProductName), "Dazad Test");
    EXPECT_EQ(dialog.GetUninstallEntryName(), "Dazad Test");
    // This product's architecture mode adds no " (x64)", also for a 64-bit package.
    dialog.packageHeader.bytes[PackageHeader::kIs64Bit] = 1;
    EXPECT_EQ(dialog.GetUninstallEntryName(), "Dazad Test");
    EXPECT_EQ(dialog.MakeDisplayName("Dazad Test"), "Dazad Test");
}

TEST(SetupDlgClose, WithoutStatisticsTheCloseWorkerIsDoneAtOnce)
{
    // With no token check running and no statistics there is nothing to
    // wait for; the bound only catches a worker that waits for ever.
    RillvaneDazadSetupDlg dialog;
    ASSERT_EQ(dialog.bTokenDone, 1) << "no token check runs";
    dialog.bReportDone = 0;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(dialog.ReportAndWait(), 0);
    EXPECT_EQ(dialog.bReportDone, 1);
    EXPECT_LT(GetTickCount64() - start, testsupport::kHangGuardMs);
}

TEST(SetupDlgClose, FeedbackIsTheFirstTickedReasonInEnglish)
{
    SelectLanguage(L"Rillvane Dazad", 0);
    RillvaneDazadSetupDlg dialog;
    CheckButtonCtrlEx first(nullptr, 0, 0, 10, 10), second(nullptr, 0, 20, 10, 30), third(nullptr, 0, 40, 10, 50);
    HWND comment = CreateWindowW(L"EDIT", L"too slow", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(comment, nullptr);
    ReasonItem a, b, c;
    a.pCheck = &first;
    a.reason.nTextId = 11; // "OK"
    b.pCheck = &second;
    b.reason.nTextId = 12; // "Cancel"
    b.reason.nFlags = UninstallReason::HasCommentBox;
    b.hComment = comment;
    c.pCheck = &third;
    c.reason.nTextId = 19;
    dialog.vecReasonItems = {a, b, c};
    dialog.strUninstallReason = L"stale";

    dialog.CollectUninstallFeedback();
    EXPECT_EQ(dialog.strUninstallReason, L"");
    EXPECT_EQ(dialog.strUninstallComment, L"");

    second.SetCheck(1);
    third.SetCheck(1);
    dialog.CollectUninstallFeedback();
    EXPECT_EQ(dialog.strUninstallReason, L"Cancel");
    EXPECT_EQ(dialog.strUninstallComment, L"too slow");

    // Without the comment flag the box is not read.
    dialog.vecReasonItems[1].reason.nFlags = 0;
    dialog.CollectUninstallFeedback();
    EXPECT_EQ(dialog.strUninstallComment, L"");
    DestroyWindow(comment);
}
