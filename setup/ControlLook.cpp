#include "setup/ControlLook.h"

#include "foundation/UiFont.h"
#include "skinui/ButtonCtrlEx.h"
#include "skinui/CheckButtonCtrl.h"
#include "skinui/LangText.h"
#include "skinui/SkinBitmap.h"
#include "skinui/StaticCtrl.h"

void SetLook(CommonCtrl* ctrl, const SkinLook& look)
{
    ctrl->SetUseBitmap(1);
    ctrl->SetBitmaps(GetSharedSkinBitmap(look.normal), GetSharedSkinBitmap(look.hover),
                     GetSharedSkinBitmap(look.pressed), nullptr);
}

void SetCheckedLook(CheckButtonCtrl* box, const SkinLook& look)
{
    box->SetCheckedBitmaps(GetSharedSkinBitmap(look.normal), GetSharedSkinBitmap(look.hover),
                           GetSharedSkinBitmap(look.pressed), nullptr);
}

void SetVisibleIfBuilt(CommonCtrl* ctrl, bool visible)
{
    if (ctrl)
        ctrl->SetVisible(visible);
}

ButtonCtrlEx* NewBitmapButton(HWND parent, const RECT& rc, int id, const SkinLook& look)
{
    auto* button = new ButtonCtrlEx(parent, rc.left, rc.top, rc.right, rc.bottom);
    button->SetId(id);
    SetLook(button, look);
    return button;
}

StaticCtrl* NewLabel(HWND parent, const RECT& rc, const wchar_t* text, HFONT font, COLORREF colour, UINT format)
{
    auto* label = new StaticCtrl(parent, rc.left, rc.top, rc.right, rc.bottom);
    label->SetText(text);
    label->SetFont(font);
    label->SetCurTextColor(colour);
    label->SetTextFormat(format);
    return label;
}

HFONT CreateUninstallButtonFont(HWND parent, const wchar_t* face)
{
    return IsJapaneseSystem() ? CreateScaledFont(12, 96, parent, face) : CreateScaledFont(11, 72, parent, face);
}
