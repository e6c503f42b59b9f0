// The feedback page of the large uninstall layout: the question, the
// configured uninstall reasons as a list of radio-like items (a checked
// reason unfolds its detail text, button, link and comment box) and the
// Continue and Cancel buttons.  The reasons are not in the click list: the
// mouse dispatch reaches them itself, and the page's painter draws them.

#include "setup/SetupDlg.h"

#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "foundation/UiFont.h"
#include "setup/ControlLook.h"
#include "setup/PaintLock.h"
#include "setup/ProductConfig.h"
#include "setup/WebPage.h"
#include "skinui/AppInstance.h"
#include "skinui/CheckButtonCtrlEx.h"
#include "skinui/HyLinkCtrlEx.h"
#include "skinui/LangText.h"
#include "skinui/LangTextId.h"
#include "skinui/MemoryDc.h"
#include "skinui/StaticCtrl.h"

namespace {

constexpr int kPixels = 96;
constexpr COLORREF kInk = 0x4A4A4A;
constexpr COLORREF kLinkColour = 0xE58C19;
constexpr UINT kFormatLine = DT_VCENTER | DT_SINGLELINE;
constexpr UINT kFormatLinkLine = DT_BOTTOM | DT_SINGLELINE;

// Ids of a reason's controls: the check control's, and the one its button
// and link share.
constexpr int kReasonCheckIdBase = 1000;
constexpr int kReasonActionIdBase = 1100;

// Where a reason's parts sit: its row and check text below the area's top,
// the detail and comment box under the text, the box's height.
constexpr int kRowTop = 12;
constexpr int kRowHeight = 40;
constexpr int kRowInset = 10;
constexpr int kCheckedIndent = 20;
constexpr int kUncheckedGap = 12;
constexpr int kDetailGap = 7;
constexpr int kDetailHeight = 20;
constexpr int kDetailRoomForButton = 112;
constexpr int kActionHeight = 32;
constexpr int kLinkGap = 4;
// A link that does not fit after the detail text's last line gets a line
// of its own under it, this high.
constexpr int kLinkLineHeight = 20;
constexpr int kCommentGap = 8;
constexpr int kCommentHeight = 63;
constexpr int kRowEndGap = 21;
constexpr int kAreaEndGap = 10;
constexpr DWORD kCommentStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_PASSWORD;

// The check images alternate between two looks from row to row.
constexpr SkinLook kReasonLook[2] = {{197, 198, 195}, {201, 202, 199}};
constexpr SkinLook kReasonCheckedLook[2] = {{195, 195, 197}, {199, 199, 201}};
constexpr SkinLook kPageButtonLook = {302, 303, 304};
constexpr SkinLook kReasonButtonLook = {302, 303, 303};

// The reasons' own 14 px fonts, plain for an unchecked reason and bold for
// the checked one.  Made once: the layout runs on every click.
HFONT ReasonFont(HWND hWnd, bool bold)
{
    static HFONT fonts[2] = {};
    HFONT& font = fonts[bold ? 1 : 0];
    if (!font)
        font = CreateUiFont(14, bold, hWnd, GetDefaultFontFace().c_str());
    return font;
}

bool HasFlag(const ReasonItem& item, int flag)
{
    return (item.reason.nFlags & flag) != 0;
}

// The part of a reason that its flags name and that was built, or null.
template <class Ctrl>
Ctrl* Part(const ReasonItem& item, int flag, Ctrl* ctrl)
{
    return HasFlag(item, flag) ? ctrl : nullptr;
}

void ShowParts(const ReasonItem& item, bool show)
{
    SetVisibleIfBuilt(Part(item, UninstallReason::HasDetailText, item.pDetail), show);
    SetVisibleIfBuilt(Part(item, UninstallReason::HasButton, item.pButton), show);
    SetVisibleIfBuilt(Part(item, UninstallReason::HasLink, item.pLink), show);
}

// The width of a one-line text in a font.
int TextWidth(HDC hdc, HFONT font, const std::wstring& text)
{
    if (!hdc)
        return 0;
    HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
    SIZE size = {};
    GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
    if (old)
        SelectObject(hdc, old);
    return size.cx;
}

// Sets the rectangle, draws the control into the measuring context and
// returns where its text ended.
RECT PlaceAndMeasure(CommonCtrl* ctrl, const RECT& rc, HDC measure)
{
    ctrl->SetRect(&rc);
    ctrl->Draw(measure);
    return ctrl->GetTextRect();
}

// Moves the comment boxes to the places the layout gave them, without
// repainting.
void MoveCommentBoxes(const std::vector<std::pair<HWND, RECT>>& moves)
{
    for (const auto& move : moves) {
        const RECT& rc = move.second;
        MoveWindow(move.first, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
    }
}

CheckButtonCtrlEx* NewReasonCheck(HWND parent, const RECT& area, size_t index, const UninstallReason& reason,
                                  HFONT font)
{
    auto* check = new CheckButtonCtrlEx(parent, area.left + kRowInset, area.top + kRowTop, area.right - kRowInset,
                                        area.top + kRowHeight);
    SetLook(check, kReasonLook[index % 2]);
    SetCheckedLook(check, kReasonCheckedLook[index % 2]);
    check->SetImageRect(0, 3, 16, 16);
    check->SetTextRect(20, 3, check->GetRect()->Width() - 25, 28);
    check->SetTextFormat(DT_WORDBREAK);
    check->SetTextColors(kInk, kInk, kInk, kInk);
    check->SetText(GetLangText(reason.nTextId));
    check->SetFont(font);
    check->SetId(reason.nTextId + kReasonCheckIdBase);
    check->SetCommand(ID_OPTION_ITEM);
    check->SetCheck(0);
    return check;
}

ButtonCtrlEx* NewReasonButton(HWND parent, const UninstallReason& reason, HFONT font)
{
    ButtonCtrlEx* button = NewBitmapButton(parent, {}, reason.nTextId + kReasonActionIdBase, kReasonButtonLook);
    button->SetTextColors(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
    button->SetText(GetLangText(reason.nButtonTextId));
    button->SetFont(font);
    button->SetCommand(ID_OPTION_ITEM);
    return button;
}

HyLinkCtrlEx* NewReasonLink(HWND parent, const UninstallReason& reason, HFONT font, HFONT hoverFont)
{
    auto* link = new HyLinkCtrlEx(parent, 0, 0, 0, 0);
    link->SetTextFormat(kFormatLinkLine);
    link->SetTextColors(kLinkColour, kLinkColour, kLinkColour, kLinkColour);
    link->SetText(GetLangText(reason.nLinkTextId));
    link->SetHoverFont(hoverFont);
    link->SetFont(font);
    link->SetId(reason.nTextId + kReasonActionIdBase);
    link->SetCommand(ID_OPTION_ITEM);
    link->SetVisible(false);
    return link;
}

} // namespace

void SetupDlg::CreateFeedbackPage()
{
    const int W = m_nWidth;
    const int H = m_nHeight;
    const std::wstring face = GetUiFontFace();

    pLblQuestion = NewLabel(m_hWnd, {20, 49, W - 40, 75}, GetLangText(E_Text_AskUninstallReason),
                            CreateUiFont(16, true, m_hWnd, face.c_str()), kInk, kFormatLine);
    vecPaintCtrls.push_back(pLblQuestion);

    rcReasonArea = {20, 87, W - 20, H - 60};
    const RECT area = rcReasonArea;
    const HFONT uiFont = CreateScaledFont(14, kPixels, m_hWnd, face.c_str());
    // The links' font is the plain reason font, in which the layout
    // measures whether a link fits after its detail text.
    const HFONT linkFont = ReasonFont(m_hWnd, false);
    const HFONT linkHoverFont = CreateScaledFont(14, kPixels, m_hWnd, face.c_str(), true);
    const std::vector<UninstallReason> reasons = GetUninstallReasons();
    for (size_t i = 0; i < reasons.size(); ++i) {
        ReasonItem item;
        item.reason = reasons[i];
        item.pCheck = NewReasonCheck(m_hWnd, area, i, item.reason, uiFont);
        if (HasFlag(item, UninstallReason::HasDetailText)) {
            item.pDetail = NewLabel(m_hWnd, {area.left + 10, area.top + 52, area.right - 10, area.top + 92},
                                    GetLangText(item.reason.nDetailTextId), uiFont, kInk, DT_WORDBREAK);
            // The link follows the detail text's last line.
            item.pDetail->SetMeasureLines(HasFlag(item, UninstallReason::HasLink));
            item.pDetail->SetVisible(false);
        }
        if (HasFlag(item, UninstallReason::HasButton))
            item.pButton = NewReasonButton(m_hWnd, item.reason, uiFont);
        if (HasFlag(item, UninstallReason::HasLink))
            item.pLink = NewReasonLink(m_hWnd, item.reason, linkFont, linkHoverFont);
        if (HasFlag(item, UninstallReason::HasCommentBox)) {
            const int left = area.left + 10;
            item.hComment = CreateWindowExW(0, L"edit", L"", kCommentStyle, left, area.top + 104,
                                            (area.right - 10) - left, kCommentHeight, m_hWnd, nullptr, g_hInstance,
                                            nullptr);
            if (item.hComment) {
                SendMessageW(item.hComment, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont), TRUE);
                ShowWindow(item.hComment, SW_HIDE);
            } else {
                LogPrintf("CreateFeedbackPage: no comment box for reason %d (error %lu).\n", item.reason.nTextId,
                          GetLastError());
            }
        }
        vecReasonItems.push_back(item);
    }

    const HFONT buttonFont = CreateUninstallButtonFont(m_hWnd, face.c_str());
    pBtnUninstall = NewBitmapButton(m_hWnd, {W - 230, H - 49, W - 130, H - 17}, ID_BTN_UNINSTALL, kPageButtonLook);
    pBtnUninstall->SetTextColors(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x595959);
    pBtnUninstall->SetText(GetLangText(E_Text_Continue));
    pBtnUninstall->SetFont(buttonFont);
    // Continue waits for a reason.
    pBtnUninstall->SetEnabled(false);
    vecClickCtrls.push_back(pBtnUninstall);
    pBtnCancel = NewBitmapButton(m_hWnd, {W - 120, H - 49, W - 20, H - 17}, ID_BTN_CANCEL, kPageButtonLook);
    pBtnCancel->SetTextColors(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
    pBtnCancel->SetText(GetLangText(E_Text_Cancel));
    pBtnCancel->SetFont(buttonFont);
    vecClickCtrls.push_back(pBtnCancel);

    LayoutReasonItems();
}

// The list is laid out under the paint lock, so that the 500 ms painter
// never draws a half-made layout (and the measuring draws do not meet its
// draws of the same controls); the comment boxes move after it is released.
void SetupDlg::LayoutReasonItems()
{
    std::vector<std::pair<HWND, RECT>> moves;
    {
        const PaintLock lock(mtxPaint, dwPaintOwner);
        moves = PlaceReasonItems();
    }
    MoveCommentBoxes(moves);
}

std::vector<std::pair<HWND, RECT>> SetupDlg::PlaceReasonItems()
{
    std::vector<std::pair<HWND, RECT>> moves;
    const RECT area = rcReasonArea;
    const MemoryDc measure(m_hWnd);
    int y = area.top + kRowTop;
    bool anyChecked = false;
    for (ReasonItem& item : vecReasonItems) {
        if (!item.pCheck)
            continue;
        item.rcRow = {area.left + kRowInset, y, area.right - kRowInset, y + kRowHeight};
        RECT c = {item.rcRow.left + kRowInset, y + 8, item.rcRow.right - kRowInset, y + 28};
        // A text of more than one line makes the row taller.
        const RECT text = PlaceAndMeasure(item.pCheck, c, measure.Get());
        if (text.bottom > c.bottom)
            c.bottom = text.bottom;
        item.pCheck->SetRect(&c);

        const bool checked = item.pCheck->GetCheck() != 0;
        item.pCheck->SetFont(ReasonFont(m_hWnd, checked));
        int b = c.bottom;
        if (!checked) {
            b += kUncheckedGap;
        } else {
            anyChecked = true;
            c.left += kCheckedIndent;
            StaticCtrl* detail = Part(item, UninstallReason::HasDetailText, item.pDetail);
            RECT d = {};
            if (detail) {
                const int right = c.right - (HasFlag(item, UninstallReason::HasButton) ? kDetailRoomForButton : 10);
                d = {c.left, b + kDetailGap, right, b + kDetailGap + kDetailHeight};
                d.bottom = PlaceAndMeasure(detail, d, measure.Get()).bottom;
                detail->SetRect(&d);
                b = d.bottom;
            }
            // Without a detail text the button and link have nothing to
            // follow and take the area's top-left corner.
            const RECT corner = {area.left + 10, area.top + 12, area.left + 110, area.top + 44};
            if (ButtonCtrlEx* button = Part(item, UninstallReason::HasButton, item.pButton)) {
                const RECT rc = detail ? RECT{d.right, d.bottom - kActionHeight, area.right - 30, d.bottom} : corner;
                button->SetRect(&rc);
            }
            if (HyLinkCtrlEx* link = Part(item, UninstallReason::HasLink, item.pLink)) {
                RECT rc = corner;
                if (detail) {
                    const std::vector<int> lines = detail->GetLineWidths();
                    const int left = lines.empty() ? d.right : d.left + lines.back() + kLinkGap;
                    // The link ends where a button begins: over the button
                    // one click would open the reason's page twice.
                    const bool button = Part(item, UninstallReason::HasButton, item.pButton) != nullptr;
                    const int right = button ? d.right : area.right - 10;
                    const int width = TextWidth(measure.Get(), ReasonFont(m_hWnd, false), link->GetText());
                    if (right - left >= width) {
                        rc = {left, d.bottom - kActionHeight, right, d.bottom};
                    } else {
                        // No room after the last line: a line of its own,
                        // which the row grows by.
                        rc = {d.left, d.bottom, right, d.bottom + kLinkLineHeight};
                        b = rc.bottom;
                    }
                }
                link->SetRect(&rc);
            }
            if (HasFlag(item, UninstallReason::HasCommentBox) && item.hComment) {
                item.rcComment = {c.left, b + kCommentGap, c.right, b + kCommentGap + kCommentHeight};
                moves.emplace_back(item.hComment, item.rcComment);
                b = item.rcComment.bottom;
            }
            b += kRowEndGap;
        }
        item.rcRow.bottom = b;
        y = b;
    }
    rcReasonArea.bottom = y + kAreaEndGap;
    if (anyChecked && pBtnUninstall)
        pBtnUninstall->SetEnabled(true);
    return moves;
}

void SetupDlg::ShowFeedbackPage(bool show)
{
    std::vector<std::pair<HWND, RECT>> moves;
    {
        const PaintLock lock(mtxPaint, dwPaintOwner);
        SetVisibleIfBuilt(pBtnUninstall, show);
        SetVisibleIfBuilt(pBtnCancel, show);
        SetVisibleIfBuilt(pLblQuestion, show);
        for (const ReasonItem& item : vecReasonItems) {
            SetVisibleIfBuilt(item.pCheck, show);
            ShowParts(item, show);
        }
        if (show)
            moves = PlaceReasonItems();
    }
    for (const ReasonItem& item : vecReasonItems)
        if (!show && item.hComment)
            ShowWindow(item.hComment, SW_HIDE);
    MoveCommentBoxes(moves);
}

// The reasons' states, parts and layout change under the paint lock; the
// comment boxes are moved, shown and hidden, and a page is opened, after
// it is released: those calls send messages, and a browser may take long.
void SetupDlg::OnOptionItem(int id)
{
    std::vector<std::string> addresses;
    std::vector<std::pair<HWND, bool>> commentBoxes;
    std::vector<std::pair<HWND, RECT>> moves;
    {
        const PaintLock lock(mtxPaint, dwPaintOwner);
        for (ReasonItem& item : vecReasonItems) {
            const int textId = item.reason.nTextId;
            if (id == textId + kReasonActionIdBase) {
                // The configured address is ANSI text, as are the
                // parameters; the parameters alone are no page.
                if (item.reason.strAddress.empty())
                    LogPrintf("OnOptionItem: reason %d has no address, nothing opened.\n", textId);
                else
                    addresses.push_back(AppendClickParams(item.reason.strAddress));
            } else if (id == textId + kReasonCheckIdBase) {
                if (item.pCheck)
                    item.pCheck->SetCheck(1);
                ShowParts(item, true);
                if (HasFlag(item, UninstallReason::HasCommentBox) && item.hComment)
                    commentBoxes.emplace_back(item.hComment, true);
            } else {
                if (item.pCheck)
                    item.pCheck->SetCheck(0);
                ShowParts(item, false);
                if (item.hComment)
                    commentBoxes.emplace_back(item.hComment, false);
            }
        }
        moves = PlaceReasonItems();
    }
    MoveCommentBoxes(moves);
    for (const auto& box : commentBoxes) {
        ShowWindow(box.first, box.second ? SW_SHOW : SW_HIDE);
        if (box.second)
            EnableWindow(box.first, TRUE);
    }
    for (const std::string& address : addresses)
        OpenWebPage(AnsiToWide(address));
}
