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

struct TrackedType {
    const char* name;         // prefix of keys and service names
    const char* description;  // display name
    uint16_t iconId;
    uint16_t eventType;  // history-event type
    ProtocolCheckFn protocolCheck;
    EqualsFn equals;
    FormatFn format;
    uint32_t historyFlags;
    bool canBeRemoved;
    bool residentCopy;
    int primaryType;    // TypeIndex this one joins, or NO_TYPE
    int secondaryType;  // TypeIndex this one absorbs, or NO_TYPE
    bool trackMetacontacts;
    const char* module;  // PROTOCOL_MODULE: the contact's own protocol
    const char* setting;
    bool isString;
    uint32_t defaultValue;  // numeric types only; text types start from no text
    bool defaultTrackOnlyWhenNotOffline;
    const char* changedText;
    const char* removedText;
    const char16_t* popupChangedFormat;
    const char16_t* popupRemovedFormat;
    uint32_t defaultDelay;  // seconds, 0..120
    int extraVariableCount;
    AddExtraVariablesFn addExtraVariables;
};

// The module sentinel: all bits set, as stored.
extern const char* const PROTOCOL_MODULE;

extern const TrackedType trackedTypes[TRACKED_TYPE_COUNT];

// The database module a type's setting lives in for a contact of `protocol`:
// the type's module, or the protocol for the sentinel (null if none).
const char* moduleFor(const TrackedType& type, const char* protocol);

// Joins protocol and suffix ("/GetCaps") into a service name. A name that
// does not fit the 64-byte buffer is treated as a service that is missing.
intptr_t callProtocolService(const char* protocol, const char* suffix, WParam wParam, LParam lParam);
bool protocolServiceExists(const char* protocol, const char* suffix);
// A new copy (host memory manager) of the setting as wide text, or of the
// translated "<empty>" when it is missing or empty; never null.
char16_t* copySettingText(ContactHandle contact, const char* module, const char* setting);
// The contact's protocol name from the host, or null.
const char* contactProtocol(ContactHandle contact);
