#include "skinui/SkinMessageBox.h"

#include "skinui/SkinBoxCommon.h"

std::atomic<SkinMessageBox*> g_CurSkinMessageBox{nullptr};

namespace {

const int kWidth = 480;
const int kHeight = 225;
const int kTitleBandHeight = 36;
const int kButtonBandHeight = 54;
const COLORREF kButtonBandColor = 0xFDFBF7;
const COLORREF kWhite = 0xFFFFFF;

} // namespace

SkinMessageBox::SkinMessageBox(int nIconFlag) : m_nIconFlag(nIconFlag)
{
    m_bFixedSize = 1;
    m_nWidth = kWidth;
    m_nHeight = kHeight;
}

SkinMessageBox::~SkinMessageBox()
{
    m_repaint.Stop();
    if (m_hFont)
        DeleteObject(m_hFont);
}

void SkinMessageBox::SetTexts(const wchar_t* szTitle, const wchar_t* szMessage, const wchar_t* szFirstButton,
                              const wchar_t* szSecondButton)
{
    m_strTitle = szTitle ? szTitle : L"";
    m_strMessage = szMessage ? szMessage : L"";
    m_strFirstButton = szFirstButton ? szFirstButton : L"";
    m_strSecondButton = szSecondButton ? szSecondButton : L"";
}

void SkinMessageBox::SetTwoButtons(int nTwoButtons) { m_nTwoButtons = nTwoButtons; }

int SkinMessageBox::OnInitDialog(HWND hwnd)
{
    CommonDlg::OnInitDialog(hwnd);
    CreateControls();
    PlaceButtons();
    m_repaint.Start(this);
    return 1;
}

void SkinMessageBox::OnCreate()
{
}

void SkinMessageBox::CreateControls()
{
    const int w = kWidth, h = kHeight;
    m_hFont = CreateBoxFont(m_hWnd, 14, 0, L"微软雅黑");

    m_pLblTitle = CreateBoxTitle(m_hWnd, w, m_hFont, m_strTitle.c_str());
    m_pBtnClose = CreateBoxCloseButton(m_hWnd, w, m_hFont, m_bitmaps);

    if (m_nIconFlag) {
        m_pLblIcon = std::make_unique<StaticCtrl>(m_hWnd, 20, h / 2 - 15, 50, h / 2 + 15);
        m_pLblIcon->SetBitmaps(m_bitmaps.Load(175), nullptr, nullptr, nullptr);
    } else {
        m_pLblIcon = std::make_unique<StaticCtrl>(m_hWnd, 20, h / 2 - 34, 72, h / 2 + 18);
        m_pLblIcon->SetBitmaps(m_bitmaps.Load(192), nullptr, nullptr, nullptr);
    }
    m_pLblIcon->SetUseBitmap(1);

    const RECT rcMessage = m_nIconFlag ? RECT{60, 36, w - 10, h - 54} : RECT{104, 30, w - 15, h - 54};
    m_pLblMessage = CreateBoxMessage(m_hWnd, rcMessage, m_hFont, m_strMessage.c_str());

    auto makeButton = [&](int nId, const std::wstring& strText) {
        auto pButton = std::make_unique<ButtonCtrlEx>(m_hWnd, 0, 0, 0, 0);
        pButton->SetBitmaps(m_bitmaps.Load(176), m_bitmaps.Load(174), m_bitmaps.Load(177), nullptr);
        StyleBoxButton(*pButton, nId, m_hFont, strText.c_str());
        return pButton;
    };
    m_pBtnFirst = makeButton(IDC_MSGBOX_BUTTON1, m_strFirstButton);
    m_pBtnSecond = makeButton(IDC_MSGBOX_BUTTON2, m_strSecondButton);

    m_vecPaint = {m_pLblTitle.get(), m_pLblIcon.get(), m_pLblMessage.get(),
                  m_pBtnClose.get(), m_pBtnFirst.get(), m_pBtnSecond.get()};
    m_vecClick = {m_pBtnClose.get(), m_pBtnFirst.get(), m_pBtnSecond.get()};
}

void SkinMessageBox::PlaceButtons()
{
    const int w = kWidth, h = kHeight;
    RECT rcFirst = m_nTwoButtons ? RECT{w - 220, h - 43, w - 120, h - 11} : RECT{w / 2 - 50, h - 43, w / 2 + 50, h - 11};
    m_pBtnFirst->SetRect(&rcFirst);
    m_pBtnFirst->SetVisible(true);
    RECT rcSecond = {w - 110, h - 43, w - 10, h - 11};
    m_pBtnSecond->SetRect(&rcSecond);
    m_pBtnSecond->SetVisible(m_nTwoButtons != 0);
}

void SkinMessageBox::OnPaint()
{
    PaintBox(m_hWnd, kWidth, kHeight, m_vecPaint, [&](HDC hdcMem, const RECT& rc) {
        FillSolid(hdcMem, &rc, kWhite);
        RECT rcTitle = {rc.left, rc.top, rc.right, kTitleBandHeight};
        FillSolid(hdcMem, &rcTitle, kBoxTitleBandColor);
        RECT rcButtons = {rc.left, rc.bottom - kButtonBandHeight, rc.right, rc.bottom};
        FillSolid(hdcMem, &rcButtons, kButtonBandColor);
    });
}

int SkinMessageBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        return OnClose();
    return HandleBoxMessage(message, wParam, lParam, m_repaint, m_mouse, m_vecClick);
}

int SkinMessageBox::OnCommand(WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case IDC_CLOSE:
    case IDC_UNINSTALL_CANCEL:
    case IDC_MSGBOX_DEFAULT:
    case IDC_MSGBOX_BUTTON1:
    case IDC_MSGBOX_BUTTON2:
        m_nResult = LOWORD(wParam);
        Close();
        return 1;
    default:
        return 0;
    }
}

int SkinMessageBox::OnClose()
{
    m_repaint.Stop();
    return 0;
}

int SkinMessageBox::Run(HWND hParent)
{
    RunBoxModal<SkinMessageBox>(this, g_CurSkinMessageBox, hParent, SkinMessageBoxProc, "SkinMessageBox");
    return m_nResult;
}

INT_PTR CALLBACK SkinMessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ForwardToBox<SkinMessageBox>(hwnd, message, wParam, lParam);
}

int ShowSkinMessageBox(HWND hParent, const wchar_t* szTitle, const wchar_t* szText, const wchar_t* szButtonText)
{
    SkinMessageBox box(1);
    box.SetTexts(szTitle, szText, szButtonText, L"");
    return box.Run(hParent);
}

int AskSkinMessageBox(HWND hParent, const wchar_t* szTitle, const wchar_t* szText, const wchar_t* szFirstButtonText,
                      const wchar_t* szSecondButtonText)
{
    SkinMessageBox box(1);
    box.SetTexts(szTitle, szText, szFirstButtonText, szSecondButtonText);
    box.SetTwoButtons(1);
    return box.Run(hParent) == IDC_MSGBOX_BUTTON1 ? IDC_MSGBOX_BUTTON1 : IDC_MSGBOX_BUTTON2;
}
