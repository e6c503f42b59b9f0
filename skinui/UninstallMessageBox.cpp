#include "skinui/UninstallMessageBox.h"

#include "foundation/UiFont.h"
#include "skinui/LangText.h"
#include "skinui/SkinBoxCommon.h"
#include "skinui/SkinMessageBox.h"

std::atomic<UninstallMessageBox*> g_CurUninstallMessageBox{nullptr};

namespace {

const int kWidth = 500;
const int kHeight = 206;
const COLORREF kBodyColor = 0xF5F3F2;
const COLORREF kCheckTextColor = 0x4A4A4A;

} // namespace

UninstallMessageBox::UninstallMessageBox()
{
    m_bFixedSize = 1;
    m_nWidth = kWidth;
    m_nHeight = kHeight;
}

UninstallMessageBox::~UninstallMessageBox()
{
    m_repaint.Stop();
    if (m_hFontTitle)
        DeleteObject(m_hFontTitle);
    if (m_hFontBody)
        DeleteObject(m_hFontBody);
}

int UninstallMessageBox::OnInitDialog(HWND hwnd)
{
    CommonDlg::OnInitDialog(hwnd);
    CreateControls();
    m_repaint.Start(this);
    return 1;
}

void UninstallMessageBox::OnCreate()
{
}

void UninstallMessageBox::CreateControls()
{
    const int w = kWidth, B = m_nBodyTop;
    const std::wstring strFace = GetDefaultFontFace();
    m_hFontTitle = CreateBoxFont(m_hWnd, 16, FW_BOLD, strFace.c_str());
    m_hFontBody = CreateBoxFont(m_hWnd, 14, 0, strFace.c_str());

    m_pLblTitle = CreateBoxTitle(m_hWnd, w, m_hFontTitle, GetTextProductName().c_str());
    m_pBtnClose = CreateBoxCloseButton(m_hWnd, w, m_hFontTitle, m_bitmaps);
    m_pLblMessage = CreateBoxMessage(m_hWnd, RECT{20, B + 25, w - 20, B + 55}, m_hFontTitle,
                                     GetLangText(E_Text_ConfirmRemoveProduct));

    m_pChkRemoveConfig = std::make_unique<CheckButtonCtrlEx>(m_hWnd, 20, B + 62, w - 20, B + 92);
    m_pChkRemoveConfig->SetId(IDC_CHECK_REMOVE_CONFIG);
    m_pChkRemoveConfig->SetUseBitmap(1);
    HBITMAP hUnchecked = m_bitmaps.Load(157), hHover = m_bitmaps.Load(158);
    HBITMAP hChecked = m_bitmaps.Load(159), hCheckedHover = m_bitmaps.Load(160);
    m_pChkRemoveConfig->SetBitmaps(hUnchecked, hHover, hChecked, nullptr);
    m_pChkRemoveConfig->SetCheckedBitmaps(hChecked, hCheckedHover, hUnchecked, nullptr);
    m_pChkRemoveConfig->SetImageRect(0, 3, 14, 14);
    const int nCheckWidth = m_pChkRemoveConfig->GetRect()->Width();
    const int nCheckHeight = m_pChkRemoveConfig->GetRect()->Height();
    m_pChkRemoveConfig->SetTextRect(24, 2, nCheckWidth - 25, nCheckHeight);
    m_pChkRemoveConfig->SetTextFormat(DT_WORDBREAK);
    m_pChkRemoveConfig->SetTextColors(kCheckTextColor, kCheckTextColor, kCheckTextColor, kCheckTextColor);
    m_pChkRemoveConfig->SetText(GetLangText(E_Text_RemoveConfig));
    m_pChkRemoveConfig->SetFont(m_hFontBody);
    m_pChkRemoveConfig->SetCheck(0);

    // The skin has no bitmaps 302 to 305 of their own; without a fill the
    // white captions would vanish into the body, so the buttons fall back to
    // the uninstall page's button skin.
    auto makeButton = [&](int nId, int left, int right, const wchar_t* szText) {
        auto pButton = std::make_unique<ButtonCtrlEx>(m_hWnd, left, B + 113, right, B + 145);
        HBITMAP hNormal = m_bitmaps.Load(302);
        if (hNormal)
            pButton->SetBitmaps(hNormal, m_bitmaps.Load(303), m_bitmaps.Load(304), m_bitmaps.Load(305));
        else
            pButton->SetBitmaps(m_bitmaps.Load(161), m_bitmaps.Load(162), m_bitmaps.Load(163), nullptr);
        StyleBoxButton(*pButton, nId, m_hFontBody, szText);
        return pButton;
    };
    m_pBtnCancel = makeButton(IDC_MSGBOX_BUTTON2, w - 120, w - 20, GetLangText(E_Text_Cancel));
    m_pBtnRemove = makeButton(IDC_MSGBOX_BUTTON1, w - 230, w - 130, GetLangText(E_Text_Remove));

    m_vecPaint = {m_pLblTitle.get(), m_pLblMessage.get(), m_pBtnClose.get(), m_pChkRemoveConfig.get(),
                  m_pBtnCancel.get(), m_pBtnRemove.get()};
    m_vecClick = {m_pBtnClose.get(), m_pChkRemoveConfig.get(), m_pBtnCancel.get(), m_pBtnRemove.get()};
}

void UninstallMessageBox::OnPaint()
{
    PaintBox(m_hWnd, kWidth, kHeight, m_vecPaint, [&](HDC hdcMem, const RECT& rc) {
        RECT rcTitle = {rc.left, rc.top, rc.right, m_nBodyTop};
        FillSolid(hdcMem, &rcTitle, kBoxTitleBandColor);
        RECT rcBody = {rc.left, m_nBodyTop, rc.right, rc.bottom};
        FillSolid(hdcMem, &rcBody, kBodyColor);
    });
}

int UninstallMessageBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        return OnClose();
    return HandleBoxMessage(message, wParam, lParam, m_repaint, m_mouse, m_vecClick);
}

int UninstallMessageBox::OnCommand(WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case IDC_CLOSE:
    case IDC_UNINSTALL_CANCEL:
    case IDC_MSGBOX_BUTTON2:
        m_nResult = 0;
        Close();
        return 1;
    case IDC_MSGBOX_DEFAULT:
    case IDC_MSGBOX_BUTTON1:
        m_nResult = 1;
        Close();
        return 1;
    case IDC_CHECK_REMOVE_CONFIG:
        m_pChkRemoveConfig->SetCheck(!m_pChkRemoveConfig->GetCheck());
        return 1;
    default:
        return 0;
    }
}

int UninstallMessageBox::OnClose()
{
    m_repaint.Stop();
    return 0;
}

bool UninstallMessageBox::IsRemoveConfigChecked() const
{
    return m_pChkRemoveConfig && m_pChkRemoveConfig->GetCheck();
}

int UninstallMessageBox::Run(HWND hParent)
{
    RunBoxModal<UninstallMessageBox>(this, g_CurUninstallMessageBox, hParent, UninstallMessageBoxProc,
                                     "UninstallMessageBox");
    return m_nResult;
}

INT_PTR CALLBACK UninstallMessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ForwardToBox<UninstallMessageBox>(hwnd, message, wParam, lParam);
}

bool AskUninstallConfirm(HWND hParent, bool* pbRemoveConfig)
{
    UninstallMessageBox box;
    const int nResult = box.Run(hParent);
    if (pbRemoveConfig)
        *pbRemoveConfig = box.IsRemoveConfigChecked();
    return nResult != 0;
}
