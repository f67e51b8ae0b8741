// The per-type options record, its keys and defaults, and the three
// descriptor tables, shared by every type, through which it is loaded and
// edited.
#pragma once

#include "options/options_table.h"
#include "tracking/tracked_types.h"

#include <cstdint>
#include <memory>

constexpr int OPTION_TEXT_SIZE = 1024;  // wide characters, terminator included

// What PopupsDelayType holds: how long a popup stays.
enum PopupDelayType : uint16_t {
    POPUP_DELAY_FROM_COMPANION = 0,  // the companion's own time-out
    POPUP_DELAY_CUSTOM = 1,          // PopupsTimeout seconds
    POPUP_DELAY_PERMANENT = 2,       // until closed
};

struct TypeOptions {
    uint8_t TrackOnlyWhenNotOffline;
    uint8_t DontNotifyOnConnect;
    uint32_t Delay;  // seconds; loaded as a word
    char16_t FileName[OPTION_TEXT_SIZE];  // always absolute in memory
    uint8_t FileTrackChanges;
    uint8_t FileTrackRemoves;
    char16_t FileTemplateChanged[OPTION_TEXT_SIZE];
    char16_t FileTemplateRemoved[OPTION_TEXT_SIZE];
    uint8_t SpeakTrackChanges;
    uint8_t SpeakTrackRemoves;
    char16_t SpeakTemplateChanged[OPTION_TEXT_SIZE];
    char16_t SpeakTemplateRemoved[OPTION_TEXT_SIZE];
    uint8_t PopupsTrackChanges;
    uint8_t PopupsTrackRemoves;
    char16_t PopupsTemplateChanged[OPTION_TEXT_SIZE];
    char16_t PopupsTemplateRemoved[OPTION_TEXT_SIZE];
    uint16_t PopupsDelayType;  // a PopupDelayType
    uint16_t PopupsTimeout;    // seconds
    uint8_t PopupsWinColors;
    uint8_t PopupsDefaultColors;
    uint32_t PopupsBgColor;    // 0x00BBGGRR
    uint32_t PopupsTextColor;
    uint16_t PopupsLeftClick;  // 0 nothing, 1 close, 2 history, 3 message window
    uint16_t PopupsRightClick;
};

constexpr int GENERAL_CONTROL_COUNT = 9;
constexpr int POPUPS_CONTROL_COUNT = 14;
constexpr int SPEAK_CONTROL_COUNT = 4;

// The options of a type as last loaded. DESIGN: a loaded record is never
// changed again. Loading (at start-up, and after an options page is applied,
// both on the main thread) fills a staging record, then publishes a copy of
// it; readers on any thread hold the copy they got for as long as they use
// it. So a worker in the middle of a report never sees half of an Apply.
std::shared_ptr<const TypeOptions> TypeOptionsOf(int typeIndex);

// The rows of a type's pages. Every type has the same three constant tables;
// a type without a page (no popup companion, no own speech options at
// start-up) gets null for that page's table.
const OptionsControl* GeneralControlsOf(int typeIndex);
const OptionsControl* PopupsControlsOf(int typeIndex);  // null without popup options
const OptionsControl* SpeakControlsOf(int typeIndex);   // null without own speech options

// One of those tables bound to the type: its staging record, its name as the
// keys' prefix, its computed defaults and its protocol filter. An unknown
// type binds no rows.
OptionsTable TypeOptionsTable(int typeIndex, const OptionsControl* rows, int count);

// Modules loaded: computes the defaults and loads every type's options;
// pre-shutdown: back to the zeroed records of a plug-in that has not loaded
// them. Main thread.
void InitOptions();
void DeInitOptions();

// Loads one of the type's tables into its staging record and publishes the
// record: what an options page's Apply does after writing the settings.
void ReloadTypeOptions(int typeIndex, const OptionsControl* rows, int count);

// Publishes the type whose staging record this is, once the generic page
// procedure has reloaded a table bound to it after an Apply; a record of no
// type publishes nothing.
void PublishTypeOptionsOfRecord(const void* record);
