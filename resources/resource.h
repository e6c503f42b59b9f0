// Resource ids of setup.exe (dialog templates, icon, strings, skin bitmaps).
#pragma once

// Icon of the program and of the main window.
#define IDI_SETUP               107

// The main window: an empty caption-less popup that the dialog object sizes
// and paints itself.
#define IDD_SETUP_MAIN          130
// Both skinned message boxes run on this empty popup.
#define IDD_SETUP_MESSAGE_BOX   173
// The debugging window of a download over several connections (never
// created by this program) and its controls.
#define IDD_DOWNLOAD_INFO       189
#define IDC_DOWNLOAD_LIST       1001
#define IDC_DOWNLOAD_LOG        1005
#define IDC_DOWNLOAD_INFO_BTN   1006
#define IDC_DOWNLOAD_LOG_BTN    1007

// Title and class name of the application.
#define IDS_APP_TITLE           103
#define IDS_APP_CLASS           109
// Origin of a setup that names none ("official").
#define IDS_DEFAULT_SOURCE      1500
