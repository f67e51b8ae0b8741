// The records of the companion plug-ins, as Kestrine hands them over. Like
// the host's records they begin with their size and are zero-filled first.
#pragma once

#include "host/host_api.h"

#include <cstdint>

extern "C" {

// "HistoryEvents/Register" (wParam: the record).
struct HistoryEventType {
    int cbSize;  // 44
    const char* module;
    const char* name;
    const char* description;
    uint16_t eventType;
    uint16_t padding;
    void* defaultIcon;
    intptr_t reserved1;
    uint32_t flags;
    intptr_t reserved2;
    const char* const* templates;
    int templateCount;
};
HOST_RECORD_SIZE(HistoryEventType, 44);

// HistoryEventType::flags: every type registers with HISTORY_TYPE_FLAGS,
// or'ed with its own (TrackedType::historyFlags) where it has any.
constexpr uint32_t HISTORY_TYPE_FLAGS = 0x0A;
constexpr uint32_t HISTORY_FLAGS_LISTENING = 0x400;
constexpr uint32_t HISTORY_FLAGS_STATUS = 0x500;  // status, x-status and its message

// "HistoryEvents/AddToHistory" (wParam: the record).
struct HistoryEventEntry {
    int cbSize;  // 36
    ContactHandle contact;
    uint16_t eventType;
    uint16_t padding;
    int templateNumber;  // 0 change, 1 removal
    const char16_t* const* variables;
    int variableCount;  // entries, two per variable
    void* additionalData;
    int additionalDataSize;
    uint32_t flags;
};
HOST_RECORD_SIZE(HistoryEventEntry, 36);

constexpr uint32_t HISTORY_EVENT_FLAGS = 4;  // HistoryEventEntry::flags of every entry added

constexpr int VARIABLES_FORMAT_WIDE = 1;

// "Vars/FormatStringEx": the template untouched, the variables beside it.
struct VariablesFormatEx {
    int cbSize;  // 36
    int flags;
    const char16_t* format;
    const char16_t* extraText;
    ContactHandle contact;
    int reserved1;
    int reserved2;
    const char16_t* const* variables;
    int variableEntryCount;
};
HOST_RECORD_SIZE(VariablesFormatEx, 36);

// "Vars/FormatString": the text after the built-in expansion.
struct VariablesFormat {
    int cbSize;  // 28
    int flags;
    const char16_t* format;
    const char16_t* extraText;
    ContactHandle contact;
    int reserved1;
    int reserved2;
};
HOST_RECORD_SIZE(VariablesFormat, 28);

// "Skin/Sounds/AddNew" (lParam: the record); a host service, kept here with
// the other registration records.
struct SoundRecord {
    int cbSize;  // 20
    const char* name;
    const char* description;
    const char* defaultFile;
    const char* section;
};
HOST_RECORD_SIZE(SoundRecord, 20);

// "Speak/Register" (wParam: the record).
struct SpeechRegistration {
    int cbSize;  // 28
    const char* module;
    const char* name;
    const char* description;
    const char* iconName;
    const char* const* templates;
    int templateCount;
};
HOST_RECORD_SIZE(SpeechRegistration, 28);

constexpr int SPEECH_ANNOUNCE_FLAGS = 2;

// "Speak/SayEx" (wParam: the record).
struct SpeechAnnouncement {
    int cbSize;  // 28
    const char* name;
    ContactHandle contact;
    int flags;
    int templateNumber;
    const char16_t* const* variables;
    int variableCount;
};
HOST_RECORD_SIZE(SpeechAnnouncement, 28);

constexpr int POPUP_TEXT_UNITS = 2048;  // per line, terminator included

typedef intptr_t(HOSTAPI_WINDOW* PopupWindowProc)(void* window, unsigned message, WParam wParam, LParam lParam);

}  // extern "C"

// The popup companion's record, in two forms with the same fields: wide
// texts for "PopUp/AddPopUpW", texts in the ANSI code page for
// "PopUp/AddPopUpEx" (wParam: the record).
template <typename Char>
struct PopupRecord {
    ContactHandle contact;
    void* icon;
    Char title[POPUP_TEXT_UNITS];
    Char text[POPUP_TEXT_UNITS];
    uint32_t backgroundColour;  // 0x00BBGGRR
    uint32_t textColour;
    PopupWindowProc windowProc;
    void* pluginData;
    int delaySeconds;  // 0 the companion's default, -1 until closed
    uint8_t reserved[16];
};
using PopupRequest = PopupRecord<char16_t>;
using PopupRequestAnsi = PopupRecord<char>;
HOST_RECORD_SIZE(PopupRequest, 8236);
HOST_RECORD_SIZE(PopupRequestAnsi, 4140);

extern "C" {

// Messages between the popup companion and a popup's window procedure.
enum : unsigned {
    POPUP_MESSAGE_LEFT_CLICK = 0x0111,   // WM_COMMAND
    POPUP_MESSAGE_RIGHT_CLICK = 0x007B,  // WM_CONTEXTMENU
    POPUP_MESSAGE_FREE_DATA = 0x0600,    // the popup goes away; free its data
    POPUP_MESSAGE_CLOSE = 0x0601,        // sent by the plug-in to close a popup
};

}  // extern "C"
