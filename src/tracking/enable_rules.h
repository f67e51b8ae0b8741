// Whether a type is tracked for a protocol, and whether each output is on for
// a contact, with subcontacts inheriting from their metacontact. The rules
// keep no per-contact state: every answer comes from the database, and from
// the plug-in-wide inheritance flags read at start-up.
#pragma once

#include "host/host_api.h"

enum NotificationKind : int {
    KIND_HISTORY = 0,
    KIND_FILE = 1,
    KIND_POPUP = 2,
    KIND_SOUND = 3,
    KIND_SPEAK = 4,
    KIND_COUNT = 5,
    LOG_KINDS_END = 2,  // [0, 2) are the log kinds, [2, 5) the notification kinds
};

// Load, main thread: makes the per-contact flag keys of every type and
// output, and reads the plug-in-wide flags that say whether a
// subcontact without flags of its own inherits its metacontact's
// ("PerDefaultLogSubcontacts" for the log kinds, default 1;
// "PerDefaultNotifySubcontacts" for the notification kinds, default 0).
// Modules loaded: asks whether the metacontacts companion is there.
void startEnableRules();
void detectMetacontacts();
bool metacontactsAvailable();
int perDefaultLogSubcontacts();
int perDefaultNotifySubcontacts();

// Names that are parts of the per-contact keys.
extern const char* const notificationKindNames[KIND_COUNT];

bool isTypeSupported(int typeIndex, const char* protocol);
bool isTypeEnabledForProtocol(int typeIndex, const char* protocol);
bool isKindEnabled(int typeIndex, ContactHandle contact, int kind);
// Any kind of [firstKind, endKind) enabled, with the metacontact fallback.
bool isAnyKindEnabled(int typeIndex, ContactHandle contact, int firstKind, int endKind);
// The same, for a caller that has asked for the contact's protocol already.
bool isAnyKindEnabledWithProtocol(int typeIndex, ContactHandle contact, const char* protocol, int firstKind, int endKind);
void setKindEnabled(int typeIndex, ContactHandle contact, int kind, int value);

// The contact's metacontact, or null (also without the metacontacts companion).
ContactHandle metacontactOf(ContactHandle contact);
