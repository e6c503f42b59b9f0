#include "skinui/CommonDlg.h"
#include "TestDialogTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// A dialog whose handlers record what reached them; OnMessage answers from a
// per-message table so that tests can play a derived dialog.
class ProbeDlg : public CommonDlg
{
public:
    ProbeDlg(int nEndFlags = EndOnCancel | EndOnOk, bool bFixed = false, int w = 0, int h = 0)
    {
        m_nEndFlags = nEndFlags;
        m_bFixedSize = bFixed ? 1 : 0;
        m_nWidth = w;
        m_nHeight = h;
    }

    int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back(message);
        if (message == WM_NCLBUTTONDOWN)
        {
            ncHit = wParam;
            ncPoint = lParam;
            return 1;   // handled: no system move loop in a test
        }
        if (message == kRunAction && onAction)
            onAction(this);
        if (message == WM_TIMER)
            EndDialog(m_hWnd, -2);   // safety net: a test never hangs
        auto it = answers.find(message);
        return it == answers.end() ? 0 : it->second;
    }

    int OnInitDialog(HWND hwnd) override
    {
        const int r = CommonDlg::OnInitDialog(hwnd);
        if (onInit)
            onInit(this);
        return r;
    }

    int OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(LOWORD(wParam));
        if (endOnCommand)
            EndDialog(m_hWnd, 7);
        return 0;
    }

    void OnPaint() override { ++paints; }

    static constexpr UINT kRunAction = WM_APP + 1;

    std::vector<UINT> messages;
    std::vector<WORD> commands;
    std::map<UINT, int> answers;
    void (*onInit)(ProbeDlg*) = nullptr;
    void (*onAction)(ProbeDlg*) = nullptr;
    bool endOnCommand = true;
    int paints = 0;
    WPARAM ncHit = 0;
    LPARAM ncPoint = 0;
};

ProbeDlg* g_pProbe = nullptr;

INT_PTR CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return g_pProbe ? g_pProbe->DialogProc(hwnd, message, wParam, lParam) : 0;
}

INT_PTR CALLBACK NullProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

INT_PTR RunModal(ProbeDlg& dlg)
{
    TestDialogTemplate tpl(200, 100);
    g_pProbe = &dlg;
    const INT_PTR nResult = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), tpl.Get(), nullptr, ProbeProc, 0);
    g_pProbe = nullptr;
    return nResult;
}

// A modeless dialog on the probe for the length of a test: the window goes
// and the probe pointer is cleared however the test ends.
class ModelessProbe
{
public:
    explicit ModelessProbe(ProbeDlg& dlg, short cx = 200, short cy = 100)
    {
        TestDialogTemplate tpl(cx, cy);
        g_pProbe = &dlg;
        m_hwnd = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), tpl.Get(), nullptr, ProbeProc, 0);
    }
    ModelessProbe(const ModelessProbe&) = delete;
    ModelessProbe& operator=(const ModelessProbe&) = delete;
    ~ModelessProbe()
    {
        if (m_hwnd)
            DestroyWindow(m_hwnd);
        g_pProbe = nullptr;
    }

    HWND Get() const { return m_hwnd; }

private:
    HWND m_hwnd = nullptr;
};

class FixedDpiDlg : public CommonDlg
{
public:
    explicit FixedDpiDlg(int nDpi) : m_nDpi(nDpi) {}
    int GetDpi() override { return m_nDpi; }

private:
    int m_nDpi;
};

} // namespace

TEST(CommonDlgScale, ConvertsNinetySixDpiPixelsTruncatingTowardZero)
{
    struct Case { int dpi; int value; int expected; };
    const Case cases[] = {
        {96, 622, 622}, {96, 405, 405},
        {120, 480, 600}, {120, 225, 281},
        {144, 622, 933}, {144, 405, 607},
        {120, -225, -281}, {192, 0, 0},
    };
    for (const Case& c : cases)
    {
        FixedDpiDlg dlg(c.dpi);
        EXPECT_EQ(dlg.Scale(c.value), c.expected) << "dpi " << c.dpi << " value " << c.value;
    }
}

TEST(CommonDlgInit, FixedSizeIsScaledAndCentredOnThePrimaryScreen)
{
    ProbeDlg dlg(3, true, 622, 405);
    ModelessProbe window(dlg);
    HWND hwnd = window.Get();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(dlg.GetHwnd(), hwnd);

    RECT rc;
    GetWindowRect(hwnd, &rc);
    const int w = dlg.Scale(622), h = dlg.Scale(405);
    EXPECT_EQ(rc.right - rc.left, w);
    EXPECT_EQ(rc.bottom - rc.top, h);
    EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    EXPECT_EQ(rc.top, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
}

TEST(CommonDlgInit, WithoutFixedSizeTheTemplateSizeIsKeptAndCentred)
{
    // The size the dialog manager gives the template, measured on a dialog
    // that does not take part.
    TestDialogTemplate tpl(150, 80);
    HWND hRef = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), tpl.Get(), nullptr,
                                           NullProc, 0);
    RECT rcRef;
    GetWindowRect(hRef, &rcRef);
    DestroyWindow(hRef);

    ProbeDlg dlg;
    ModelessProbe window(dlg, 150, 80);
    HWND hwnd = window.Get();
    RECT rc;
    GetWindowRect(hwnd, &rc);
    const int w = rcRef.right - rcRef.left, h = rcRef.bottom - rcRef.top;
    EXPECT_EQ(rc.right - rc.left, w);
    EXPECT_EQ(rc.bottom - rc.top, h);
    EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    EXPECT_EQ(rc.top, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
}

TEST(CommonDlgCommands, EndFlagsDecideWhetherOkAndCancelEndTheDialogOrReachOnCommand)
{
    struct Case { int flags; WORD id; INT_PTR result; bool reachesOnCommand; };
    const Case cases[] = {
        {3, IDOK, 0, false},     {3, IDCANCEL, 0, false},
        {0, IDOK, 7, true},      {0, IDCANCEL, 7, true},
        {1, IDOK, 7, true},      {1, IDCANCEL, 0, false},
        {2, IDOK, 0, false},     {2, IDCANCEL, 7, true},
        {3, 1614, 7, true},
    };
    for (const Case& c : cases)
    {
        ProbeDlg dlg(c.flags);
        static WORD s_id;
        s_id = c.id;
        dlg.onInit = [](ProbeDlg* p) {
            SetTimer(p->GetHwnd(), 1, 5000, nullptr);
            PostMessageW(p->GetHwnd(), WM_COMMAND, MAKEWPARAM(s_id, 0), 0);
        };
        EXPECT_EQ(RunModal(dlg), c.result) << "flags " << c.flags << " id " << c.id;
        EXPECT_EQ(!dlg.commands.empty(), c.reachesOnCommand) << "flags " << c.flags << " id " << c.id;
    }
}

TEST(CommonDlgCommands, CloseSendsWmCloseWhichEndsTheDialogThroughCancel)
{
    ProbeDlg dlg(3);
    dlg.onInit = [](ProbeDlg* p) {
        SetTimer(p->GetHwnd(), 1, 5000, nullptr);
        PostMessageW(p->GetHwnd(), ProbeDlg::kRunAction, 0, 0);
    };
    dlg.onAction = [](ProbeDlg* p) { p->Close(); };
    EXPECT_EQ(RunModal(dlg), 0);
    EXPECT_NE(std::find(dlg.messages.begin(), dlg.messages.end(), UINT(WM_CLOSE)), dlg.messages.end());
    EXPECT_TRUE(dlg.commands.empty());

    // With the end flags cleared the close request reaches the command handler.
    ProbeDlg open(0);
    open.onInit = dlg.onInit;
    open.onAction = dlg.onAction;
    EXPECT_EQ(RunModal(open), 7);
    ASSERT_EQ(open.commands.size(), 1u);
    EXPECT_EQ(open.commands[0], IDCANCEL);
}

TEST(CommonDlgMessages, InitAlwaysAnswersOneAndPaintAnswersWhatOnMessageSaid)
{
    ProbeDlg dlg;
    ModelessProbe window(dlg);
    HWND hwnd = window.Get();
    ASSERT_NE(hwnd, nullptr);

    dlg.answers[WM_INITDIALOG] = 0;
    EXPECT_EQ(dlg.DialogProc(hwnd, WM_INITDIALOG, 0, 0), 1);
    dlg.answers[WM_INITDIALOG] = 5;
    EXPECT_EQ(dlg.DialogProc(hwnd, WM_INITDIALOG, 0, 0), 1);

    const int nPaints = dlg.paints;
    dlg.answers[WM_PAINT] = 9;
    EXPECT_EQ(dlg.DialogProc(hwnd, WM_PAINT, 0, 0), 9);
    EXPECT_EQ(dlg.paints, nPaints + 1);
    dlg.answers[WM_PAINT] = 0;
    EXPECT_EQ(dlg.DialogProc(hwnd, WM_PAINT, 0, 0), 0);

    // Messages the base does not handle answer OnMessage's result unchanged.
    dlg.answers[WM_ERASEBKGND] = 1;
    EXPECT_EQ(dlg.DialogProc(hwnd, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(dlg.DialogProc(hwnd, WM_TIMER + 0x100, 0, 0), 0);
}

// A plain probe dialog, shown modeless, that takes the mouse messages.
class CommonDlgMouse : public ::testing::Test
{
protected:
    ProbeDlg dlg;
    ModelessProbe window{dlg};
    const HWND hwnd = window.Get();
};

TEST_F(CommonDlgMouse, PressOnAControlCapturesAndReleaseAlwaysReleases)
{
    dlg.answers[WM_LBUTTONDOWN] = 1;
    EXPECT_EQ(dlg.DialogProc(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)), 1);
    EXPECT_EQ(GetCapture(), hwnd);
    EXPECT_EQ(dlg.ncHit, 0u);

    dlg.DialogProc(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 20));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CommonDlgMouse, PressOnFreeAreaDragsTheWindowFromThePressedPoint)
{
    dlg.answers[WM_LBUTTONDOWN] = 0;
    EXPECT_EQ(dlg.DialogProc(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)), 0);
    POINT pt = {10, 20};
    ClientToScreen(hwnd, &pt);
    EXPECT_EQ(dlg.ncHit, WPARAM(HTCAPTION));
    EXPECT_EQ(dlg.ncPoint, MAKELPARAM(pt.x, pt.y));
    EXPECT_NE(GetCapture(), hwnd);
}

TEST(CommonDlgPaint, FillSolidFillsExactlyTheRectangle)
{
    HDC hScreen = GetDC(nullptr);
    HDC hdc = CreateCompatibleDC(hScreen);
    HBITMAP hbm = CreateCompatibleBitmap(hScreen, 6, 6);
    ReleaseDC(nullptr, hScreen);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    RECT all = {0, 0, 6, 6};
    FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    CommonDlg dlg;
    RECT rc = {1, 2, 4, 5};
    EXPECT_NE(dlg.FillSolid(hdc, &rc, RGB(0x12, 0x34, 0x56)), 0);
    for (int y = 0; y < 6; ++y)
    {
        for (int x = 0; x < 6; ++x)
        {
            const bool inside = x >= 1 && x < 4 && y >= 2 && y < 5;
            EXPECT_EQ(GetPixel(hdc, x, y), inside ? RGB(0x12, 0x34, 0x56) : RGB(0, 0, 0)) << x << "," << y;
        }
    }
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
}
