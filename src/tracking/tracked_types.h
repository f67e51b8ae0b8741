// The table of watched contact properties. Every per-type behaviour of the
// plug-in comes from its rows and their hooks; every per-type loop runs over
// them in table order.
#pragma once

#include "host/host_api.h"

#include <cstdint>

constexpr int TRACKED_TYPE_COUNT = 7;

enum TypeIndex : int {
    TYPE_CLIENT,
    TYPE_LISTENING,
    TYPE_NICKNAME,
    TYPE_STATUS,
    TYPE_STATUS_MESSAGE,
    TYPE_XSTATUS,
    TYPE_XSTATUS_MESSAGE,
    NO_TYPE = -1,
};

typedef int (*ProtocolCheckFn)(const char* protocol);
// Nonzero when the new and the old text count as the same value.
typedef int (*EqualsFn)(const char16_t* newText, const char16_t* oldText);
// Display text of a value: `text` for text types, `number` for numeric ones;
// written into `out`, cut to capacity - 1 characters and terminated.
typedef void (*FormatFn)(char16_t* out, unsigned capacity, const char16_t* text, uint32_t number);
// Fills the type's extra variable pairs from `first` on; values are new
// blocks of the host's memory manager that the caller frees.
typedef void (*AddExtraVariablesFn)(ContactHandle contact, const char16_t** variables, int first);

// One watched property. Rows name only what they have: every field left out
// is absent (null, false, 0), and a type joins and absorbs no other.
struct TrackedType {
    const char* name = nullptr;         // prefix of keys and service names
    const char* description = nullptr;  // display name
    uint16_t iconId = 0;
    uint16_t eventType = 0;  // history-event type
    ProtocolCheckFn protocolCheck = nullptr;  // absent: every protocol carries the type
    EqualsFn equals = nullptr;                // absent: a case-sensitive comparison
    FormatFn format = nullptr;                // absent: texts are shown as they are
    uint32_t historyFlags = 0;
    bool canBeRemoved = false;
    bool residentCopy = false;
    int primaryType = NO_TYPE;    // TypeIndex this one joins
    int secondaryType = NO_TYPE;  // TypeIndex this one absorbs
    bool trackMetacontacts = false;
    const char* module = nullptr;  // PROTOCOL_MODULE: the contact's own protocol
    const char* setting = nullptr;
    bool isString = false;
    uint32_t defaultValue = 0;  // numeric types only; text types start from no text
    bool defaultTrackOnlyWhenNotOffline = false;
    const char* changedText = nullptr;
    const char* removedText = nullptr;
    const char16_t* popupChangedFormat = nullptr;
    const char16_t* popupRemovedFormat = nullptr;
    uint32_t defaultDelay = 0;  // seconds, 0..120
    int extraVariableCount = 0;
    AddExtraVariablesFn addExtraVariables = nullptr;
};

// The module sentinel: all bits set, as stored.
extern const char* const PROTOCOL_MODULE;

// Sized by its rows, not here: tracked_types.cpp asserts that they are
// TRACKED_TYPE_COUNT, so a count without a row (or a row without a count)
// does not compile.
extern const TrackedType trackedTypes[];

// The watched setting names, grouped by first letter: the setting-changed
// handler's filter. The first two letters of a name are looked up in tables
// (which watched names start with this letter, and which second letters they
// go on with), so nearly every name is turned away there, without a call.
// A name that passes is compared only with those sharing its first letter,
// in sorted order, each of its letters at most once: where it leaves one
// watched name, the next that could still match shares exactly the letters
// matched so far with it, which the table knows. Made as the library loads,
// right after the table, so no write pays for a check of whether it exists.
struct WatchedSettingNames {
    uint8_t groupOf[256];                          // 1 + the group of names with this first byte; 0: none
    uint32_t secondOf[TRACKED_TYPE_COUNT][8];      // per group, one bit per byte that follows the first letter
    uint8_t firstOf[TRACKED_TYPE_COUNT];           // per group, the index in `names` of its first name
    const char* names[2 * TRACKED_TYPE_COUNT];     // each group's names, sorted, the group ended by a null
    uint8_t sharedWithNext[2 * TRACKED_TYPE_COUNT];  // leading letters a name shares with the next; 0 at a group's end

    // The first filter, inline in the handler: whether a watched name starts
    // with the same two letters. `name` is terminated; its second byte may be it.
    bool mayHave(const char* name) const
    {
        const unsigned group = groupOf[static_cast<unsigned char>(name[0])];
        if (!group) return false;
        const auto second = static_cast<unsigned char>(name[1]);
        return (secondOf[group - 1][second >> 5] >> (second & 31)) & 1u;
    }

    // The whole name, once mayHave said it might be one.
    bool has(const char* name) const
    {
        const unsigned group = groupOf[static_cast<unsigned char>(name[0])];
        if (!group) return false;
        unsigned at = firstOf[group - 1];
        unsigned matched = 1;  // the first letter
        for (;;) {
            const char* watched = names[at];
            while (watched[matched] && watched[matched] == name[matched]) ++matched;
            if (watched[matched] == name[matched]) return true;
            // The names after it that share more with it differ from `name`
            // where it does; the first that shares less differs before.
            unsigned shared = sharedWithNext[at++];
            while (shared > matched) {
                if (sharedWithNext[at] < shared) shared = sharedWithNext[at];
                ++at;
            }
            if (shared < matched) return false;
        }
    }
};
extern const WatchedSettingNames watchedSettingNames;

// The database module a type's setting lives in for a contact of `protocol`:
// the type's module, or the protocol for the sentinel (null if none).
const char* moduleFor(const TrackedType& type, const char* protocol);
