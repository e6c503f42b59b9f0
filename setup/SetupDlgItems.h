#pragma once

// The item records of the large uninstall layout's feedback and survey pages.

#include <windows.h>

#include <string>

#include "setup/ProductConfig.h"

class ButtonColorWithTitleCtrl;
class ButtonCtrlEx;
class CheckButtonCtrlEx;
class HyLinkCtrlEx;
class StaticCtrl;

// One uninstall reason of the feedback page with its controls.
struct ReasonItem
{
    CheckButtonCtrlEx* pCheck = nullptr;
    UninstallReason reason;
    RECT rcRow{};
    StaticCtrl* pDetail = nullptr;
    ButtonCtrlEx* pButton = nullptr;
    HyLinkCtrlEx* pLink = nullptr;
    HWND hComment = nullptr;
    RECT rcComment{};
};

// One tile of the survey page.
struct LinkItem
{
    ButtonColorWithTitleCtrl* pControl = nullptr;
    std::wstring strAddress;
};
