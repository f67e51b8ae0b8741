// The options of the calm rules (calm/calm_rules.h): which of the user's
// own statuses hold each noisy output back, bursts, the digest, and per
// tracked type the flapping window and its summary. Every one is off by
// default; plug-in-wide settings of module "Kestrine".
#pragma once

#include "host/statuses.h"
#include "options/options_table.h"
#include "options/type_options.h"
#include "tracking/tracked_types.h"

#include <cstdint>
#include <iterator>
#include <memory>

// The statuses the quiet sets can hold, in the page's order: a set holds a
// status as bit (status - STATUS_OFFLINE), so 40074 (do not disturb) is bit 3.
inline constexpr int calmQuietStatuses[] = {
    STATUS_AWAY,          STATUS_NOT_AVAILABLE, STATUS_OCCUPIED,     STATUS_DO_NOT_DISTURB,
    STATUS_FREE_FOR_CHAT, STATUS_INVISIBLE,     STATUS_ON_THE_PHONE, STATUS_OUT_TO_LUNCH,
};
constexpr int CALM_QUIET_STATUS_COUNT = static_cast<int>(std::size(calmQuietStatuses));
constexpr uint32_t QuietBitOf(int status)
{
    return status > STATUS_OFFLINE && status - STATUS_OFFLINE < 32 ? 1u << (status - STATUS_OFFLINE) : 0;
}

constexpr uint16_t CALM_MAX_BURST_COUNT = 1000;  // the recent ticks kept per type grow to this many
constexpr uint16_t CALM_MAX_MINUTES = 240;

// The quiet sets, one per noisy output (its row's quietSet in
// outputs/output_table.h), each under a key of its own.
constexpr int CALM_QUIET_SET_COUNT = 3;
inline constexpr const char* calmQuietSetKeys[CALM_QUIET_SET_COUNT] = {
    "CalmQuietPopupStatuses", "CalmQuietSoundStatuses", "CalmQuietSpeechStatuses"};

struct CalmOptions {
    uint32_t CalmQuietStatuses[CALM_QUIET_SET_COUNT];  // by quiet set, one bit per status (QuietBitOf)
    uint16_t CalmBurstCount;    // more than this many of one type within CalmBurstSeconds are summed up; 0 off
    uint16_t CalmBurstSeconds;  // 1 to 3600
    uint8_t CalmDigest;         // 1: when a protocol is back online, a popup of what was held
    char16_t CalmBurstTemplate[OPTION_TEXT_SIZE];   // the burst summary's title and spoken sentence
    char16_t CalmDigestTemplate[OPTION_TEXT_SIZE];  // the digest popup's text
    uint16_t CalmMinutes[TRACKED_TYPE_COUNT];       // "<type>_CalmMinutes": the flapping window; 0 off
    char16_t CalmTemplate[TRACKED_TYPE_COUNT][OPTION_TEXT_SIZE];  // "<type>_CalmTemplate": its summary popup
};

constexpr int CALM_WIDE_CONTROL_COUNT = CALM_QUIET_SET_COUNT * CALM_QUIET_STATUS_COUNT + 5;
constexpr int CALM_TYPE_CONTROL_COUNT = 2;

// The options as last loaded; never changed once published, like the types'
// records (type_options.h), so a worker holds a consistent copy.
std::shared_ptr<const CalmOptions> CalmOptionsOf();
// True when any rule that can hold a notification is on (a quiet set, a
// flapping window, bursts): the noisy path asks nothing else when false.
// The digest alone holds nothing. Any thread.
bool CalmRulesOn();
// True when the digest is on; asked by the acknowledgement handler.
bool CalmDigestOn();

// The contact's "Always notify" flag ("CalmAlwaysNotify", a byte of the
// contact): no quiet set, flapping window or burst holds its notifications
// back. Read on the worker; set from its menu item, on the main thread.
bool CalmAlwaysNotifies(ContactHandle contact);
void SetCalmAlwaysNotifies(ContactHandle contact, bool always);

// The page's tables: the plug-in-wide one, and one per type (its prefix,
// its computed default), bound to the staging record.
OptionsTable CalmWideOptionsTable();
OptionsTable CalmTypeOptionsTable(int typeIndex);  // no rows for an unknown type

// Modules loaded, after InitOptions: computes the defaults and loads every
// table. Main thread.
void InitCalmOptions();
// After the page's Apply reloaded its tables into the staging record.
void PublishCalmOptions();
// Pre-shutdown: back to "nothing loaded, every rule off". Main thread.
void DeInitCalmOptions();
