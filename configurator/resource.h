// Resource and control numbers of the configurator's dialogs, bitmaps,
// icon and strings.
#pragma once

// Dialogs.
#define IDD_CONFIG_DIALOG 102
#define IDD_MAIN_SETTINGS 103
#define IDD_GAME_SETTINGS 107

// Icon and bitmaps.
#define IDR_MAINFRAME 128
#define IDB_BANNER 130
#define IDB_TABS 132

// Strings.
#define IDS_SUPPORT_PAGE 129
#define IDS_APP_TITLE 57344

// Controls of the main dialog.
#define IDC_TAB 1003
#define IDC_SAVE 1005
#define IDC_BANNER 1006
#define IDC_EXIT 1007
#define IDC_LAUNCH 1008
#define IDC_SUPPORT 1009
#define IDC_RESET_KEYS 1019

// Controls of the main settings page.
#define IDC_ADAPTER 1001
#define IDC_MODE 1002
#define IDC_WINDOWED 1004
#define IDC_DEVICE 1005
#define IDC_STENCIL 1007
#define IDC_SENSITIVITY 1020
#define IDC_SENSITIVITY_TEXT 1021
#define IDC_SWAP_Y 1022

// Controls of the game settings page (the key boxes are listed in
// GameSettingsPage.cpp, in binding order).
#define IDC_LANGUAGE 1001

#define IDC_STATIC (-1)
