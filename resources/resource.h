// Every resource, control and command id of the Windows program. Read by
// the resource compiler (velmora.rc) and by the C++ code of ui/; the GUI
// driver test uses the same names.
#ifndef VELMORA_RESOURCES_RESOURCE_H
#define VELMORA_RESOURCES_RESOURCE_H

// Menus. The two popup menus of the panel are named resources ("ID_POPUP"
// and "IDR_MENU2" in velmora.rc), loaded by name.
#define IDR_MAINMENU 101
#ifndef RC_INVOKED
#define RES_PANEL_MENU "ID_POPUP"
#define RES_TRACK_MENU "IDR_MENU2"
#endif

// Dialogs.
#define IDD_PANEL 133        // the main panel, a modeless child of the main window
#define IDD_TRACK 135        // per-track rules
#define IDD_FILE_PAGE 139    // options sheet: output file and player
#define IDD_ENGINE_PAGE 1045 // options sheet: engine rules
#define IDD_ABOUT 1046       // the About box

// Icon of the window class and the About box.
#define IDI_VELMORA 122

// Commands of the main window (menus, panel buttons, popup menus, keys).
#define IDM_OPEN 151
#define IDM_EXIT 152
#define IDM_SAVE 153            // convert in place or to the fixed output file
#define IDM_SAVE_AS 154         // convert with a save dialog
#define IDM_OPTIONS 155
#define IDM_TRACK_SETTINGS 156
#define IDM_HOME_PAGE 158
#define IDM_UPDATE_PAGE 169
#define IDM_HELP_CONTENTS 40001
#define IDM_ABOUT 40002

// IDD_PANEL, the main panel.
#define IDC_CONVERT 1        // "変換" (the dialog's default button)
#define IDC_QUIT 2           // "終了"
#define IDC_BROWSE 1002
#define IDC_FILE_FIELD 1014
#define IDC_PROGRESS 1016
#define IDC_TITLE_FIELD 1023
#define IDC_STOP 1026
#define IDC_PAUSE 1028       // always disabled
#define IDC_OPTIONS 1035
#define IDC_TRACK_LIST 1036
#define IDC_PLAY 1044

// IDD_ENGINE_PAGE, the engine page.
#define IDC_DELCP 1006
#define IDC_MAC 1007
#define IDC_DELKP 1019
#define IDC_P 1020
#define IDC_DELMULTI 1021
#define IDC_INNOTEOFF 1025
#define IDC_RSFLG 1027
#define IDC_DELTEXT 1029
#define IDC_USEUEX 1032
#define IDC_DELNOTEOFF 1033

// IDD_FILE_PAGE, the file page.
#define IDC_OUTPUT_BROWSE 1002
#define IDC_FIXED_OUTPUT 1005
#define IDC_OUTPUT_FILE 1014
#define IDC_PLAY_AFTER 1022
#define IDC_PLAYER_FILE 1023
#define IDC_PLAYER_BROWSE 1024
#define IDC_PLAYER_LABEL 1030
#define IDC_OUTPUT_LABEL 1031
#define IDC_COMP 1043

// IDD_TRACK, the track settings.
#define IDC_TRACK_DELCP 1037
#define IDC_TRACK_DELKP 1038
#define IDC_TRACK_P 1039
#define IDC_TRACK_DELMULTI 1040
#define IDC_TRACK_INNOTEOFF 1041
#define IDC_TRACK_DELNOTEOFF 1042

// Static texts, group boxes and icons without an id of their own.
#define IDC_STATIC_TEXT -1

// The string table.
#define IDS_FILTER_MIDI 2      // open command and the job's save dialog
#define IDS_FILTER_EXE 4       // file page: player
#define IDS_FILTER_SMF 5       // file page: output file
#define IDS_SOURCE_MISSING 6
#define IDS_CAPTION 7          // caption of every message box
#define IDS_TITLE 8            // window title and class name
#define IDS_PASS1_FAILED 9
#define IDS_OVERWRITE 10
#define IDS_DONE 11
#define IDS_NO_PLAYER 12
#define IDS_ENGINE_PAGE 14
#define IDS_OPTIONS_CAPTION 15
#define IDS_FILE_PAGE 16

#endif
