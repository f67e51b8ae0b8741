// Numbers of the plug-in's resources and of the controls in its dialogs,
// shared by kestrine.rc and the C++ code. Only #define lines: the resource
// compiler reads this file too.
//
// The same control number has different meanings in different dialogs, so
// each dialog has its own set of names. The runs that code indexes from a
// FIRST are asserted apart from their neighbours where they are indexed
// (calm_options.cpp, recent_changes_dialog_win32.cpp).
#ifndef KESTRINE_RESOURCE_H
#define KESTRINE_RESOURCE_H

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Dialog templates (child dialogs of the host's options dialog).
#define IDD_OPT_GENERAL 119            // General page, types that cannot be removed
#define IDD_OPT_POPUPS_REMOVABLE 120   // popup page, types that can be removed
#define IDD_OPT_GENERAL_REMOVABLE 121  // General page, types that can be removed
#define IDD_OPT_POPUPS 122             // popup page, types that cannot be removed
#define IDD_OPT_SPEAK_REMOVABLE 123    // Speak page, types that can be removed
#define IDD_OPT_SPEAK 124              // Speak page, types that cannot be removed
#define IDD_OPT_NOTIFICATIONS 215      // Notifications page (per-contact grid)

// Icons. The tracked types' icons are their iconId values.
#define IDI_NICKNAME 123
#define IDI_STATUS_MESSAGE 124
#define IDI_STATUS 125
#define IDI_CLIENT 126
#define IDI_XSTATUS 127
#define IDI_KESTRINE 128  // the plug-in's own icon
#define IDI_SPEAK 129     // Notifications page images, in image-list order:
#define IDI_FILE 130      //   134 off, 131 history, 130 file, 132 popup,
#define IDI_HISTORY 131   //   133 sound, 129 speak
#define IDI_POPUP 132
#define IDI_SOUND 133
#define IDI_OFF 134
#define IDI_LISTENING 135
#define IDI_XSTATUS_MESSAGE 136

// General page (dialogs 119 and 121).
#define IDC_GENERAL_WAIT_LABEL 1070
#define IDC_GENERAL_DELAY 1080
#define IDC_GENERAL_DELAY_SPIN 1081
#define IDC_GENERAL_DONT_NOTIFY_ON_CONNECT 1078
#define IDC_GENERAL_PROTOCOLS_GROUP 1066
#define IDC_GENERAL_PROTOCOLS_LABEL 1067
#define IDC_GENERAL_PROTOCOLS 1041
// Beside the protocol list: when tracking takes up a change at all.
#define IDC_GENERAL_TRACK_ONLY_ONLINE 1090
#define IDC_GENERAL_FILE_GROUP 1064
#define IDC_GENERAL_FILENAME_LABEL 1069
#define IDC_GENERAL_FILENAME 1060
#define IDC_GENERAL_BROWSE 1077
#define IDC_GENERAL_TRACK_CHANGES 1075
#define IDC_GENERAL_CHANGED_LABEL 1065
#define IDC_GENERAL_TEMPLATE_CHANGED 1058
#define IDC_GENERAL_TRACK_REMOVES 1076  // dialog 121 only
#define IDC_GENERAL_REMOVED_LABEL 1068  // dialog 121 only
#define IDC_GENERAL_TEMPLATE_REMOVED 1059  // dialog 121 only

// Popup page (dialogs 120 and 122).
#define IDC_POPUP_TRACKING_GROUP 1063
#define IDC_POPUP_TRACK_CHANGES 1075
#define IDC_POPUP_CHANGED_LABEL 1064
#define IDC_POPUP_TEMPLATE_CHANGED 1058
#define IDC_POPUP_TRACK_REMOVES 1076     // dialog 120 only
#define IDC_POPUP_REMOVED_LABEL 1065     // dialog 120 only
#define IDC_POPUP_TEMPLATE_REMOVED 1059  // dialog 120 only
#define IDC_POPUP_COLOURS_GROUP 1068
#define IDC_POPUP_BGCOLOR 1004
#define IDC_POPUP_BGCOLOR_LABEL 1069
#define IDC_POPUP_TEXTCOLOR 1005
#define IDC_POPUP_TEXTCOLOR_LABEL 1070
#define IDC_POPUP_WINCOLORS 1002
#define IDC_POPUP_DEFAULTCOLORS 1003
#define IDC_POPUP_DELAY_GROUP 1071
#define IDC_POPUP_DELAY_FROMPOPUP 1007
#define IDC_POPUP_DELAY_CUSTOM 1008
#define IDC_POPUP_DELAY_PERMANENT 1009
#define IDC_POPUP_TIMEOUT 1001
#define IDC_POPUP_TIMEOUT_SPIN 1061
#define IDC_POPUP_ACTIONS_GROUP 1072
#define IDC_POPUP_RIGHT_ACTION_LABEL 1073
#define IDC_POPUP_RIGHT_ACTION 1022
#define IDC_POPUP_LEFT_ACTION_LABEL 1074
#define IDC_POPUP_LEFT_ACTION 1023
#define IDC_POPUP_PREVIEW 1006

// Speak page (dialogs 123 and 124).
#define IDC_SPEAK_TRACK_CHANGES 1075
#define IDC_SPEAK_CHANGED_LABEL 1065
#define IDC_SPEAK_TEMPLATE_CHANGED 1058
#define IDC_SPEAK_TRACK_REMOVES 1076     // dialog 123 only
#define IDC_SPEAK_REMOVED_LABEL 1068     // dialog 123 only
#define IDC_SPEAK_TEMPLATE_REMOVED 1059  // dialog 123 only

// Notifications page (dialog 215).
#define IDC_NOTIFY_GRID 1079  // the host's contact-list control
#define IDC_NOTIFY_LEGEND_HISTORY 1061
#define IDC_NOTIFY_LEGEND_FILE 1207
#define IDC_NOTIFY_LEGEND_POPUP 1204
#define IDC_NOTIFY_LEGEND_SOUND 1205
#define IDC_NOTIFY_LEGEND_SPEAK 1208
// Style bits of the contact-list control on that page (the host control's own).
#define NOTIFY_GRID_STYLE 0x01F0

// Calm notifications page (dialog 300): quiet statuses, bursts, the digest,
// and per tracked type (in table order) the flapping window and its summary.
// Each sentence is one control; 3041 and 3045 are no longer used.
#define IDD_OPT_CALM 300
#define IDC_CALM_QUIET_GROUP 3000
#define IDC_CALM_QUIET_LABEL 3001
#define IDC_CALM_QUIET_POPUPS_LABEL 3002
#define IDC_CALM_QUIET_SOUNDS_LABEL 3003
#define IDC_CALM_QUIET_SPEECH_LABEL 3004
#define IDC_CALM_STATUS_NAME_FIRST 3005    // 3005 to 3012: the statuses' names, filled from the host
#define IDC_CALM_QUIET_POPUP_FIRST 3013    // 3013 to 3020: popups held, one box per status
#define IDC_CALM_QUIET_SOUND_FIRST 3021    // 3021 to 3028: sounds held
#define IDC_CALM_QUIET_SPEECH_FIRST 3029   // 3029 to 3036: speech held
#define IDC_CALM_BURST_GROUP 3037
#define IDC_CALM_BURST_COUNT_LABEL 3038
#define IDC_CALM_BURST_COUNT 3039
#define IDC_CALM_BURST_COUNT_SPIN 3040
#define IDC_CALM_BURST_SECONDS_LABEL 3042
#define IDC_CALM_BURST_SECONDS 3043
#define IDC_CALM_BURST_SECONDS_SPIN 3044
#define IDC_CALM_BURST_TEMPLATE_LABEL 3046
#define IDC_CALM_BURST_TEMPLATE 3047
#define IDC_CALM_DIGEST_GROUP 3048
#define IDC_CALM_DIGEST 3049
#define IDC_CALM_DIGEST_TEMPLATE_LABEL 3050
#define IDC_CALM_DIGEST_TEMPLATE 3051
#define IDC_CALM_FLAPPING_GROUP 3052
#define IDC_CALM_FLAPPING_LABEL 3053
#define IDC_CALM_MINUTES_HEADING 3054
#define IDC_CALM_SUMMARY_HEADING 3055
#define IDC_CALM_TYPE_NAME_FIRST 3056      // 3056 to 3062: the types' names
#define IDC_CALM_MINUTES_FIRST 3063        // 3063 to 3069: minutes per type
#define IDC_CALM_MINUTES_SPIN_FIRST 3070   // 3070 to 3076: their up-down controls
#define IDC_CALM_SUMMARY_FIRST 3077        // 3077 to 3083: summary template per type
#define IDC_CALM_LAST 3099                 // the page's ids end here

// Recent changes window (dialog 400): a window of its own, not an options
// page. Its type toggles are one per tracked type, in table order; its menu
// commands share the control range.
#define IDD_RECENT_CHANGES 400
#define IDC_RECENT_LIST 4000  // list view, one row per report, newest first unless sorted otherwise
#define IDC_RECENT_SEARCH_LABEL 4001
#define IDC_RECENT_SEARCH 4002
#define IDC_RECENT_COUNT 4003
#define IDC_RECENT_SAVE 4004
#define IDC_RECENT_CLOSE 4005
#define IDC_RECENT_CLEAR 4006      // asks, then empties the list and starts the journal afresh
#define IDC_RECENT_NEW_COUNT 4007  // how many rows came since the window was last closed
#define IDC_RECENT_CONTACT 4008    // drop-down: "All contacts" and every contact with reports
#define IDC_RECENT_JOURNAL 4009    // the journal's switch
#define IDC_RECENT_TYPE_FIRST 4010  // 4010 to 4016: the types' toggles
#define IDC_RECENT_TYPE_CLIENT 4010
#define IDC_RECENT_TYPE_LISTENING 4011
#define IDC_RECENT_TYPE_NICKNAME 4012
#define IDC_RECENT_TYPE_STATUS 4013
#define IDC_RECENT_TYPE_STATUS_MESSAGE 4014
#define IDC_RECENT_TYPE_XSTATUS 4015
#define IDC_RECENT_TYPE_XSTATUS_MESSAGE 4016
#define IDM_RECENT_COPY 4100        // context menu: the selected row to the clipboard
#define IDM_RECENT_KEEP_FIRST 4110  // 4110 to 4114: "Keep the last" choices, smallest first
#define IDC_RECENT_LAST 4199        // the window's ids end here

#endif
