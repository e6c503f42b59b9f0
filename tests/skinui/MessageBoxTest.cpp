// The two skinned message boxes, run for real under Xvfb: a driver thread
// finds the box that the test's thread shows and posts mouse clicks and keys
// to it; the result codes, the check box, the repaint thread and what the box
// shows are checked, and a screenshot of each box is left in the test's
// working folder.
#include "skinui/LangText.h"
#include "skinui/SkinMessageBox.h"
#include "skinui/UninstallMessageBox.h"
#include "SkinTestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace skintest;

namespace {

const int W = 480, H = 225;      // the message box
const int UW = 500, UB = 36;     // the uninstall box and its body top
const COLORREF kTitleBand = RGB(0x4A, 0x47, 0xB5);

using testsupport::kHangGuardMs;
using testsupport::WaitUntil;

struct FindData
{
    bool bVisibleOnly;
    HWND hwnd;
};

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM lParam)
{
    auto* pData = reinterpret_cast<FindData*>(lParam);
    wchar_t szClass[16] = {};
    GetClassNameW(hwnd, szClass, 16);
    if ((IsWindowVisible(hwnd) || !pData->bVisibleOnly) && std::wstring(szClass) == L"#32770") {
        pData->hwnd = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindBox(DWORD dwThreadId, bool bVisibleOnly = true)
{
    FindData data = {bVisibleOnly, nullptr};
    EnumThreadWindows(dwThreadId, FindDialog, reinterpret_cast<LPARAM>(&data));
    return data.hwnd;
}

// The visible dialog of a thread, waited for until it comes, `over` says
// that none will, or the hang guard is reached.
HWND WaitForBox(DWORD dwThreadId, const std::function<bool()>& over = [] { return false; })
{
    HWND hwnd = nullptr;
    WaitUntil([&] {
        hwnd = FindBox(dwThreadId);
        return hwnd || over();
    });
    return hwnd;
}

// Ends the dialog of a thread, shown or not, as Esc would: for a test that
// gives up on a box, so that it fails instead of hanging.
void EndBoxOf(DWORD dwThreadId)
{
    if (HWND hwnd = FindBox(dwThreadId, false))
        PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
}

// One pixel of a window's client area, as it is on the screen.
COLORREF ClientPixel(HWND hwnd, int x, int y)
{
    DibCanvas canvas(x + 1, y + 1);
    CaptureClient(hwnd, canvas);
    return canvas.Pixel(x, y);
}

// A box has painted once its title band shows: the band runs to the close
// button in both boxes, and each paint puts the whole box on the screen at
// once.
bool Painted(HWND hwnd)
{
    return ClientPixel(hwnd, 450, 5) == kTitleBand;
}

void Click(HWND hwnd, int x, int y)
{
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void Key(HWND hwnd, WPARAM vk)
{
    PostMessageW(hwnd, WM_KEYDOWN, vk, 1);
    PostMessageW(hwnd, WM_KEYUP, vk, 0xC0000001);
}

void AltF4(HWND hwnd)
{
    PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Runs show() on this thread while act(box window) runs on another one, once
// the box has painted. Returns what show() returned; a box that does not
// come, paint or end before the hang guard is ended and fails the test.
template <class Result>
Result Drive(std::function<Result()> show, std::function<void(HWND)> act)
{
    const DWORD dwThread = GetCurrentThreadId();
    std::atomic<bool> bDone{false};
    std::thread driver([&] {
        HWND hwnd = WaitForBox(dwThread, [&] { return bDone.load(); });
        if (!hwnd) {
            if (!bDone) {
                ADD_FAILURE() << "no box came";
                EndBoxOf(dwThread);
            }
            return;
        }
        if (!WaitUntil([&] { return Painted(hwnd) || bDone; })) {
            ADD_FAILURE() << "the box never painted";
            PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        if (bDone)
            return;
        act(hwnd);
        if (!WaitUntil([&] { return bDone.load(); })) {
            ADD_FAILURE() << "the box did not end";
            PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
        }
    });
    Result result = show();
    bDone = true;
    driver.join();
    return result;
}

// A message box shown on a thread of its own. A box still open when the
// test leaves is ended, so that the test fails instead of hanging.
class BoxOnThread
{
public:
    explicit BoxOnThread(const wchar_t* szTitle)
    {
        m_result = std::async(std::launch::async, [this, szTitle] {
            m_threadId.set_value(GetCurrentThreadId());
            return ShowSkinMessageBox(nullptr, szTitle, L"Message", L"OK");
        });
        m_dwThreadId = m_threadId.get_future().get();
    }
    ~BoxOnThread()
    {
        if (m_result.valid() && m_result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            EndBoxOf(m_dwThreadId);
    }
    BoxOnThread(const BoxOnThread&) = delete;
    BoxOnThread& operator=(const BoxOnThread&) = delete;

    HWND WaitForBox() const { return ::WaitForBox(m_dwThreadId); }
    // What the box returned; -1 when it did not end before the hang guard.
    int Result()
    {
        if (m_result.wait_for(std::chrono::milliseconds(kHangGuardMs)) != std::future_status::ready)
            return -1;
        return m_result.get();
    }

private:
    std::promise<DWORD> m_threadId;
    DWORD m_dwThreadId = 0;
    std::future<int> m_result;
};

class MessageBoxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseTestModule();
        SelectLanguage(L"Rillvane Dazad", 0x0409);
        // The boxes open in the middle of the screen, where the pointer of
        // the X server rests: move it away so that it hovers over nothing.
        SetCursorPos(0, 0);
    }

    static int Show(std::function<void(HWND)> act)
    {
        return Drive<int>([] { return ShowSkinMessageBox(nullptr, L"Rillvane Dazad", L"Message", L"OK"); }, act);
    }
    static int Ask(std::function<void(HWND)> act)
    {
        return Drive<int>([] { return AskSkinMessageBox(nullptr, L"Rillvane Dazad", L"Question?", L"Yes", L"No"); },
                          act);
    }
    static std::pair<bool, bool> Confirm(std::function<void(HWND)> act)
    {
        return Drive<std::pair<bool, bool>>(
            [] {
                bool bRemoveConfig = false;
                bool bGoOn = AskUninstallConfirm(nullptr, &bRemoveConfig);
                return std::make_pair(bGoOn, bRemoveConfig);
            },
            act);
    }
};

struct Ending
{
    const char* szName;
    std::function<void(HWND)> act;
    int nResult;
};

} // namespace

TEST_F(MessageBoxes, ShowReturnsWhatEndedTheBox)
{
    const std::vector<Ending> endings = {
        {"its button", [](HWND h) { Click(h, W / 2, H - 27); }, 1629},
        {"the close button", [](HWND h) { Click(h, W - 10, 10); }, 1612},
        {"Esc", [](HWND h) { Key(h, VK_ESCAPE); }, 1628},
        {"Enter", [](HWND h) { Key(h, VK_RETURN); }, 1628},
        {"Alt+F4", [](HWND h) { AltF4(h); }, 1628},
        {"the place of the hidden second button, then Esc",
         [](HWND h) {
             Click(h, W - 60, H - 27);
             Key(h, VK_ESCAPE);
         },
         1628},
        {"a press on the button released outside, then Esc",
         [](HWND h) {
             PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(W / 2, H - 27));
             PostMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 100));
             PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(20, 100));
             Key(h, VK_ESCAPE);
         },
         1628},
    };
    for (const Ending& e : endings)
        EXPECT_EQ(Show(e.act), e.nResult) << e.szName;
    EXPECT_EQ(g_CurSkinMessageBox.load(), nullptr);
}

TEST_F(MessageBoxes, AskReturnsTheFirstButtonOrElseTheSecond)
{
    const std::vector<Ending> endings = {
        {"first button", [](HWND h) { Click(h, W - 170, H - 27); }, 1629},
        {"second button", [](HWND h) { Click(h, W - 60, H - 27); }, 1630},
        {"the close button", [](HWND h) { Click(h, W - 10, 10); }, 1630},
        {"Esc", [](HWND h) { Key(h, VK_ESCAPE); }, 1630},
        {"Enter", [](HWND h) { Key(h, VK_RETURN); }, 1630},
        {"Alt+F4", [](HWND h) { AltF4(h); }, 1630},
    };
    for (const Ending& e : endings)
        EXPECT_EQ(Ask(e.act), e.nResult) << e.szName;
}

TEST_F(MessageBoxes, UninstallConfirmationReturnsWhetherToGoOnAndTheCheckBox)
{
    const int nRemoveX = UW - 180, nCancelX = UW - 70, nButtonY = UB + 129;
    const int nCheckY = UB + 77;
    struct Case
    {
        const char* szName;
        std::function<void(HWND)> act;
        bool bGoOn, bRemoveConfig;
    };
    const std::vector<Case> cases = {
        {"Remove", [=](HWND h) { Click(h, nRemoveX, nButtonY); }, true, false},
        {"Cancel", [=](HWND h) { Click(h, nCancelX, nButtonY); }, false, false},
        {"close button", [](HWND h) { Click(h, UW - 10, 10); }, false, false},
        {"Esc", [](HWND h) { Key(h, VK_ESCAPE); }, true, false},
        {"Enter", [](HWND h) { Key(h, VK_RETURN); }, true, false},
        {"Alt+F4", [](HWND h) { AltF4(h); }, true, false},
        {"tick, Remove",
         [=](HWND h) {
             Click(h, 27, nCheckY);
             Click(h, nRemoveX, nButtonY);
         },
         true, true},
        {"tick, Cancel",
         [=](HWND h) {
             Click(h, 27, nCheckY);
             Click(h, nCancelX, nButtonY);
         },
         false, true},
        {"tick twice, Remove",
         [=](HWND h) {
             Click(h, 27, nCheckY);
             Click(h, 27, nCheckY);
             Click(h, nRemoveX, nButtonY);
         },
         true, false},
        {"tick on the text, Esc",
         [=](HWND h) {
             Click(h, 300, nCheckY);
             Key(h, VK_ESCAPE);
         },
         true, true},
    };
    for (const Case& c : cases) {
        auto [bGoOn, bRemoveConfig] = Confirm(c.act);
        EXPECT_EQ(bGoOn, c.bGoOn) << c.szName;
        EXPECT_EQ(bRemoveConfig, c.bRemoveConfig) << c.szName;
    }
    EXPECT_EQ(g_CurUninstallMessageBox.load(), nullptr);
}

// The repaint thread of a box ends with the box, whichever way it ends.
TEST_F(MessageBoxes, NoRepaintThreadOutlivesItsBox)
{
    Show([](HWND h) { Key(h, VK_ESCAPE); });  // let the system start whatever it keeps
    const int nBefore = CountProcessThreads();
    ASSERT_GT(nBefore, 0);
    const std::vector<std::function<void(HWND)>> keys = {
        [](HWND h) { Key(h, VK_ESCAPE); },
        [](HWND h) { Key(h, VK_RETURN); },
        [](HWND h) { AltF4(h); },
    };
    for (size_t i = 0; i < keys.size(); ++i) {
        Show(keys[i]);
        EXPECT_LE(CountProcessThreads(), nBefore) << "key ending " << i;
        Confirm(keys[i]);
        EXPECT_LE(CountProcessThreads(), nBefore) << "uninstall box, key ending " << i;
    }
    Show([](HWND h) { Click(h, W / 2, H - 27); });
    EXPECT_LE(CountProcessThreads(), nBefore) << "its button";
    Show([](HWND h) { Click(h, W - 10, 10); });
    EXPECT_LE(CountProcessThreads(), nBefore) << "its close button";
    Confirm([](HWND h) { Click(h, UW - 180, UB + 129); });
    EXPECT_LE(CountProcessThreads(), nBefore) << "Remove";
    Confirm([](HWND h) { Click(h, UW - 10, 10); });
    EXPECT_LE(CountProcessThreads(), nBefore) << "uninstall box close button";
}

// Two boxes at once on two threads: each is painted by its own repaint
// thread and answers for itself, whichever ends first.
TEST_F(MessageBoxes, TwoBoxesOnTwoThreadsKeepTheirOwnRepaintAndResult)
{
    BoxOnThread first(L"First");
    HWND hFirst = first.WaitForBox();
    ASSERT_NE(hFirst, nullptr);
    BoxOnThread second(L"Second");
    HWND hSecond = second.WaitForBox();
    ASSERT_NE(hSecond, nullptr);

    Key(hSecond, VK_ESCAPE);
    EXPECT_EQ(second.Result(), 1628);

    // Blot out the first box: its repaint loop must still restore it.
    HDC hdc = GetDC(hFirst);
    RECT rc = {0, 0, W, H};
    FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(hFirst, hdc);
    EXPECT_TRUE(WaitUntil([&] { return ClientPixel(hFirst, 200, 5) == kTitleBand; }))
        << "the first box's title band never came back";

    Click(hFirst, W / 2, H - 27);
    EXPECT_EQ(first.Result(), 1629);
}

TEST_F(MessageBoxes, TheSkinnedBoxShowsItsSkinAndIsSavedAsAScreenshot)
{
    DibCanvas canvas(W, H);
    const int nResult = Drive<int>(
        [] {
            return AskSkinMessageBox(nullptr, L"Rillvane Dazad", GetLangText(E_Text_ConfirmCancel),
                                     GetLangText(E_Text_Yes), GetLangText(E_Text_No));
        },
        [&](HWND h) {
            RECT rc = {};
            GetClientRect(h, &rc);
            EXPECT_EQ(rc.right, W);
            EXPECT_EQ(rc.bottom, H);
            CaptureClient(h, canvas);
            Key(h, VK_ESCAPE);
        });
    EXPECT_EQ(nResult, 1630);
    EXPECT_TRUE(WriteBmp(canvas, L"skin_message_box.bmp"));

    EXPECT_EQ(canvas.Pixel(200, 5), kTitleBand);
    EXPECT_EQ(canvas.Pixel(5, 100), RGB(255, 255, 255)) << "white body";
    EXPECT_EQ(canvas.Pixel(5, H - 30), RGB(0xF7, 0xFB, 0xFD)) << "button band";
    EXPECT_EQ(canvas.Pixel(W - 215, H - 27), kTitleBand) << "first button face (bitmap 176)";
    EXPECT_EQ(canvas.Pixel(W - 105, H - 27), kTitleBand) << "second button face";
    EXPECT_EQ(canvas.Pixel(25, H / 2), kTitleBand) << "the icon (bitmap 175)";
    // The white title text sits on the band; the message is centred
    // vertically in its label (36 to H - 54).
    RECT title = {10, 5, 200, 30};
    EXPECT_FALSE(canvas.InkIn(title, kTitleBand).empty());
    RECT message = {60, 36, W - 10, H - 54};
    int nTop = -1, nBottom = -1;
    for (int y = message.top; y < message.bottom; ++y)
        for (int x = message.left; x < message.right; ++x)
            if (canvas.Pixel(x, y) != RGB(255, 255, 255)) {
                nTop = nTop < 0 ? y : nTop;
                nBottom = y;
            }
    ASSERT_GE(nTop, 0) << "the message is drawn";
    EXPECT_LE(std::abs((nTop + nBottom) / 2 - (message.top + message.bottom) / 2), 5);
}

TEST_F(MessageBoxes, TheUninstallBoxShowsItsSkinAndIsSavedAsAScreenshot)
{
    const int UH = 206;
    DibCanvas canvas(UW, UH);
    Confirm([&](HWND h) {
        CaptureClient(h, canvas);
        Key(h, VK_ESCAPE);
    });
    EXPECT_TRUE(WriteBmp(canvas, L"uninstall_message_box.bmp"));
    EXPECT_EQ(canvas.Pixel(450, 5), kTitleBand);
    EXPECT_EQ(canvas.Pixel(5, 100), RGB(0xF2, 0xF3, 0xF5)) << "body";
    EXPECT_EQ(canvas.Pixel(20, UB + 72), RGB(0x9A, 0x9A, 0x9A)) << "edge of the unchecked box (bitmap 157)";
    EXPECT_EQ(canvas.Pixel(27, UB + 72), RGB(255, 255, 255)) << "inside of the unchecked box";
    EXPECT_FALSE(canvas.InkIn({10, 5, 400, 30}, kTitleBand).empty()) << "the product name as title";
    EXPECT_FALSE(canvas.InkIn({UW - 225, UB + 115, UW - 135, UB + 143}, RGB(0xF2, 0xF3, 0xF5)).empty())
        << "the Remove button";
}
