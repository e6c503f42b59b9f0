#include "setup/ControlLook.h"

#include "skinui/CheckButtonCtrl.h"
#include "skinui/SkinBitmap.h"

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
