#pragma once

// How the main window's skinned controls look: their skin bitmaps by state,
// and their visibility when they may not exist.

#include <windows.h>

class ButtonCtrlEx;
class CommonCtrl;
class CheckButtonCtrl;
class StaticCtrl;

// Bitmap ids of a control's normal, hover and pressed looks (0: none); no
// control of the main window has a disabled look.
struct SkinLook
{
    UINT normal;
    UINT hover;
    UINT pressed;
};

// The 14 x 14 check box of the main window, unticked and ticked.
constexpr SkinLook kCheckBoxLook = {157, 158, 159};
constexpr SkinLook kCheckBoxTickedLook = {159, 160, 157};

// The look's shared bitmaps become the control's (or, for a box, its
// checked) bitmaps, and the control paints them.
void SetLook(CommonCtrl* ctrl, const SkinLook& look);
void SetCheckedLook(CheckButtonCtrl* box, const SkinLook& look);

// Shows or hides a control that may not have been built.
void SetVisibleIfBuilt(CommonCtrl* ctrl, bool visible);

// A button with its command id and look.
ButtonCtrlEx* NewBitmapButton(HWND parent, const RECT& rc, int id, const SkinLook& look);

// A label: its text, font (kept by the caller), colour and DrawText format.
StaticCtrl* NewLabel(HWND parent, const RECT& rc, const wchar_t* text, HFONT font, COLORREF colour, UINT format);

// The font of the uninstall pages' Uninstall/Continue and Cancel buttons in
// the face given: 12 px on a Japanese system, 11 pt elsewhere.  The caller
// owns it.
HFONT CreateUninstallButtonFont(HWND parent, const wchar_t* face);
