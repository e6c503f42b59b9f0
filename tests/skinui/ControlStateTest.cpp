// The mouse state machine that every clickable skinned control shares: a
// table of mouse sequences, the state each leaves (read back as the colour
// the control draws) and the command it sends or not.
#include "skinui/ButtonColorCtrlEx.h"
#include "skinui/ButtonCtrlEx.h"
#include "skinui/CheckButtonCtrl.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/CtrlMouseDispatch.h"
#include "skinui/HyLinkCtrlEx.h"
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace skintest;

namespace {

const COLORREF kNormal = RGB(200, 0, 0);
const COLORREF kHover = RGB(0, 200, 0);
const COLORREF kPressed = RGB(0, 0, 200);
const COLORREF kDisabled = RGB(120, 120, 120);
const COLORREF kPaper = RGB(255, 255, 255);

// The control sits at {10, 10, 40, 30}.
const int L = 10, T = 10, R = 40, B = 30;
const int kInX = 25, kInY = 20, kOutX = 50, kOutY = 35;

enum Op { Move, Down, Up, Disable, Enable, Hide, Show };
struct Step
{
    Op op;
    int x;
    int y;
};
const Step MoveIn{Move, kInX, kInY}, MoveOut{Move, kOutX, kOutY};
const Step DownIn{Down, kInX, kInY}, DownOut{Down, kOutX, kOutY};
const Step UpIn{Up, kInX, kInY}, UpOut{Up, kOutX, kOutY};
const Step Off{Disable, 0, 0}, On{Enable, 0, 0}, Hidden{Hide, 0, 0}, Shown{Show, 0, 0};

struct Case
{
    const char* szName;
    std::vector<Step> steps;
    COLORREF clrState;  // the look after the steps
    int nClicks;        // WM_COMMANDs sent
};

const std::vector<Case> kCases = {
    {"nothing happened", {}, kNormal, 0},
    {"pointer enters", {MoveIn}, kHover, 0},
    {"pointer enters and leaves", {MoveIn, MoveOut}, kNormal, 0},
    {"press inside", {MoveIn, DownIn}, kPressed, 0},
    {"press and move inside keeps it pressed", {DownIn, MoveIn}, kPressed, 0},
    {"click inside", {MoveIn, DownIn, UpIn}, kHover, 1},
    {"press inside, release outside", {DownIn, UpOut}, kNormal, 0},
    {"press outside, release inside", {DownOut, UpIn}, kNormal, 0},
    {"drag out and back in loses the press", {DownIn, MoveOut, MoveIn, UpIn}, kHover, 0},
    {"release without press", {MoveIn, UpIn}, kHover, 0},
    {"second click after the first", {DownIn, UpIn, DownIn, UpIn}, kHover, 2},
    {"edges count as inside", {{Down, L, T}, {Up, R, B}}, kHover, 1},
    {"one pixel beyond the edge is outside", {{Down, R + 1, T}, {Up, R + 1, T}}, kNormal, 0},
    {"disabled shows its look", {Off}, kDisabled, 0},
    {"disabled ignores the mouse", {Off, MoveIn, DownIn, UpIn}, kDisabled, 0},
    {"re-enabled keeps the disabled look", {Off, On}, kDisabled, 0},
    {"re-enabled looks normal after the pointer moves off", {Off, On, MoveOut}, kNormal, 0},
    {"re-enabled reacts again", {Off, On, DownIn, UpIn}, kHover, 1},
    {"disabled while pressed sends nothing", {DownIn, Off, UpIn}, kDisabled, 0},
    {"hidden ignores the mouse", {Hidden, MoveIn, DownIn, UpIn, Shown}, kNormal, 0},
};

// A control kind made so that its state shows as the colour at (kInX, kInY).
struct Kind
{
    const char* szName;
    std::function<std::unique_ptr<ButtonCtrlEx>(HWND, HBITMAP[4])> make;
};

std::unique_ptr<ButtonCtrlEx> MakeButton(HWND hParent, HBITMAP bitmaps[4])
{
    auto p = std::make_unique<ButtonCtrlEx>(hParent, L, T, R, B);
    p->SetUseBitmap(1);
    p->SetBitmaps(bitmaps[0], bitmaps[1], bitmaps[2], bitmaps[3]);
    return p;
}

const std::vector<Kind> kKinds = {
    {"ButtonCtrlEx", MakeButton},
    {"HyLinkCtrlEx",
     [](HWND hParent, HBITMAP bitmaps[4]) -> std::unique_ptr<ButtonCtrlEx> {
         auto p = std::make_unique<HyLinkCtrlEx>(hParent, L, T, R, B);
         p->SetUseBitmap(1);
         p->SetBitmaps(bitmaps[0], bitmaps[1], bitmaps[2], bitmaps[3]);
         return p;
     }},
    {"CheckButtonCtrl",
     [](HWND hParent, HBITMAP bitmaps[4]) -> std::unique_ptr<ButtonCtrlEx> {
         auto p = std::make_unique<CheckButtonCtrl>(hParent, L, T, R, B);
         p->SetUseBitmap(1);
         p->SetBitmaps(bitmaps[0], bitmaps[1], bitmaps[2], bitmaps[3]);
         return p;
     }},
    {"CheckButtonCtrlEx",
     [](HWND hParent, HBITMAP bitmaps[4]) -> std::unique_ptr<ButtonCtrlEx> {
         auto p = std::make_unique<CheckButtonCtrlEx>(hParent, L, T, R, B);
         p->SetUseBitmap(1);
         p->SetBitmaps(bitmaps[0], bitmaps[1], bitmaps[2], bitmaps[3]);
         p->SetImageRect(0, 0, R - L, B - T);
         return p;
     }},
    {"ButtonColorCtrlEx",
     [](HWND hParent, HBITMAP[4]) -> std::unique_ptr<ButtonCtrlEx> {
         auto p = std::make_unique<ButtonColorCtrlEx>(hParent, L, T, R, B);
         p->SetBkColors(kNormal, kHover, kPressed, kDisabled);
         return p;
     }},
};

void Apply(ButtonCtrlEx& ctrl, const Step& step)
{
    switch (step.op) {
    case Move: ctrl.OnMouseMove(step.x, step.y); break;
    case Down: ctrl.OnLButtonDown(step.x, step.y); break;
    case Up: ctrl.OnLButtonUp(step.x, step.y); break;
    case Disable: ctrl.SetEnabled(false); break;
    case Enable: ctrl.SetEnabled(true); break;
    case Hide: ctrl.SetVisible(false); break;
    case Show: ctrl.SetVisible(true); break;
    }
}

COLORREF StateColor(ButtonCtrlEx& ctrl)
{
    DibCanvas canvas(60, 40, kPaper);
    ctrl.Draw(canvas.Dc());
    return canvas.Pixel(kInX, kInY);
}

} // namespace

TEST(ControlStateMachine, EveryClickableKindFollowsTheMouseTable)
{
    SolidBitmap normal(30, 20, kNormal), hover(30, 20, kHover), pressed(30, 20, kPressed), disabled(30, 20, kDisabled);
    HBITMAP bitmaps[4] = {normal, hover, pressed, disabled};
    for (const Kind& kind : kKinds) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(kind.szName) + ": " + c.szName);
            RecorderWindow parent;
            auto pCtrl = kind.make(parent.Hwnd(), bitmaps);
            pCtrl->SetId(1629);
            for (const Step& step : c.steps)
                Apply(*pCtrl, step);
            EXPECT_EQ(StateColor(*pCtrl), c.clrState);
            std::vector<RecorderWindow::Command> expected(c.nClicks, {1629, 0});
            EXPECT_EQ(parent.commands, expected);
        }
    }
}

TEST(ControlStateMachine, MouseOperationsReportWhetherTheControlTookThePoint)
{
    RecorderWindow parent;
    ButtonCtrlEx button(parent.Hwnd(), L, T, R, B);
    EXPECT_EQ(button.OnMouseMove(kInX, kInY), 1);
    EXPECT_EQ(button.OnMouseMove(kOutX, kOutY), 0);
    EXPECT_EQ(button.OnLButtonDown(kOutX, kOutY), 0);
    EXPECT_EQ(button.OnLButtonDown(kInX, kInY), 1);
    EXPECT_EQ(button.OnLButtonUp(kInX, kInY), 1);
    EXPECT_EQ(button.OnLButtonUp(kInX, kInY), 0) << "nothing is pressed any more";
    button.SetEnabled(false);
    EXPECT_EQ(button.OnLButtonDown(kInX, kInY), 0);
}

TEST(ControlStateMachine, TheCommandCarriesCommandAndIdOrTheIdAlone)
{
    RecorderWindow parent;
    ButtonCtrlEx withCommand(parent.Hwnd(), L, T, R, B);
    withCommand.SetCommand(1624);
    withCommand.SetId(1624);
    withCommand.OnLButtonDown(kInX, kInY);
    withCommand.OnLButtonUp(kInX, kInY);

    ButtonCtrlEx withId(parent.Hwnd(), L, T, R, B);
    withId.SetId(1629);
    withId.OnLButtonDown(kInX, kInY);
    withId.OnLButtonUp(kInX, kInY);

    std::vector<RecorderWindow::Command> expected = {{1624, 1624}, {1629, 0}};
    EXPECT_EQ(parent.commands, expected);
}

TEST(ControlStateMachine, ACheckBoxClickSendsACommandButLeavesItsCheckToTheOwner)
{
    RecorderWindow parent;
    SolidBitmap unchecked(30, 20, kNormal), checked(30, 20, kPressed);
    CheckButtonCtrl box(parent.Hwnd(), L, T, R, B);
    box.SetId(1624);
    box.SetUseBitmap(1);
    box.SetBitmaps(unchecked, unchecked, unchecked, nullptr);
    box.SetCheckedBitmaps(checked, checked, checked, nullptr);

    box.OnLButtonDown(kInX, kInY);
    box.OnLButtonUp(kInX, kInY);
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(box.GetCheck(), 0);
    EXPECT_EQ(StateColor(box), kNormal);

    box.SetCheck(!box.GetCheck());
    EXPECT_EQ(StateColor(box), kPressed) << "checked bitmaps while checked";
}

// The owner's dispatch fed by a real window: posted mouse messages go
// through the window's queue, the dispatch and the button, and the click
// comes back as WM_COMMAND.
TEST(OwnerMouseDispatch, PostedMouseMessagesOnARealWindowClickOnlyCompletedPresses)
{
    struct Case
    {
        const char* szName;
        std::vector<std::pair<UINT, POINT>> messages;  // message with MK_LBUTTON for moves while held
        bool bHeldMoves;
        size_t nCommands;
    };
    const POINT in = {kInX, kInY}, out = {kOutX, kOutY};
    const std::vector<Case> cases = {
        {"press and release inside", {{WM_MOUSEMOVE, in}, {WM_LBUTTONDOWN, in}, {WM_LBUTTONUP, in}}, false, 1},
        {"press inside, release outside", {{WM_LBUTTONDOWN, in}, {WM_MOUSEMOVE, out}, {WM_LBUTTONUP, out}}, true, 0},
        {"press outside slides onto the button", {{WM_LBUTTONDOWN, out}, {WM_MOUSEMOVE, in}, {WM_LBUTTONUP, in}}, true, 1},
        {"moves with the button up click nothing", {{WM_MOUSEMOVE, out}, {WM_MOUSEMOVE, in}, {WM_MOUSEMOVE, out}}, false, 0},
        {"release without a press", {{WM_MOUSEMOVE, in}, {WM_LBUTTONUP, in}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        RecorderWindow window(120, 80, true);
        ButtonCtrlEx button(window.Hwnd(), L, T, R, B);
        button.SetId(1629);
        CtrlMouseDispatch dispatch;
        std::vector<ButtonCtrlEx*> click = {&button};
        window.onMouse = [&](UINT message, WPARAM wParam, LPARAM lParam) {
            dispatch.Dispatch(message, wParam, lParam, click);
        };
        for (const auto& m : c.messages) {
            WPARAM wParam = (m.first == WM_LBUTTONDOWN || (m.first == WM_MOUSEMOVE && c.bHeldMoves)) ? MK_LBUTTON : 0;
            PostMessageW(window.Hwnd(), m.first, wParam, MAKELPARAM(m.second.x, m.second.y));
        }
        Pump();
        EXPECT_EQ(window.commands.size(), c.nCommands);
    }
}

TEST(OwnerMouseDispatch, APressReportsTheSumOfTheControlsThatTookIt)
{
    RecorderWindow parent;
    ButtonCtrlEx a(parent.Hwnd(), 0, 0, 20, 20), b(parent.Hwnd(), 10, 10, 30, 30);
    CtrlMouseDispatch dispatch;
    std::vector<ButtonCtrlEx*> click = {&a, &b};
    EXPECT_EQ(dispatch.Dispatch(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 15), click), 2);
    EXPECT_TRUE(dispatch.IsButtonDown());
    EXPECT_EQ(dispatch.Dispatch(WM_LBUTTONUP, 0, MAKELPARAM(100, 100), click), 0);
    EXPECT_FALSE(dispatch.IsButtonDown());
    EXPECT_EQ(dispatch.Dispatch(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100), click), 0);
    EXPECT_EQ(dispatch.Dispatch(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), click), 0) << "moves report nothing";
    // The y coordinate is a signed 16-bit value: a point above the window is
    // outside every control.
    EXPECT_EQ(dispatch.Dispatch(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, -3), click), 0);
}
