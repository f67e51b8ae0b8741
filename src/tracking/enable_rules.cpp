// The enable rules over the per-protocol and per-contact byte flags.
#include "tracking/enable_rules.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/protocols.h"
#include "host/settings_keys.h"
#include "tracking/tracked_types.h"

#include <atomic>
#include <cstring>

const char* const notificationKindNames[KIND_COUNT] = {"History", "File", "Popup", "Sound", "Speak"};

namespace {

// Read at Load and at modules-loaded on the main thread, before any worker
// or handler asks; read from any thread afterwards.
struct InheritanceFlags {
    std::atomic<int> PerDefaultLogSubcontacts{1};
    std::atomic<int> PerDefaultNotifySubcontacts{0};
    std::atomic<bool> metacontactsAvailable{false};
};
InheritanceFlags flags;

// "%s_%s_Enabled" of every type and output, made at Load (main thread, before
// any handler or worker can ask), so a write's check builds no key.
SettingKey kindKeys[TRACKED_TYPE_COUNT][KIND_COUNT];

bool validType(int typeIndex) { return typeIndex >= 0 && typeIndex < TRACKED_TYPE_COUNT; }
bool validKind(int kind) { return kind >= 0 && kind < KIND_COUNT; }

bool kindEnabled(int typeIndex, ContactHandle contact, int kind, bool mayInherit);

// A subcontact without its own flag takes its metacontact's when the
// plug-in-wide flag of the kind's group says so, else it is off. Only one
// level: a companion that named a metacontact for a metacontact must not
// send this round in circles.
int inheritedDefault(int typeIndex, ContactHandle contact, int kind, bool mayInherit)
{
    ContactHandle meta = metacontactOf(contact);
    if (!meta) return 1;
    int inherit = kind >= LOG_KINDS_END ? flags.PerDefaultNotifySubcontacts.load() : flags.PerDefaultLogSubcontacts.load();
    if (!inherit || !mayInherit) return 0;
    return kindEnabled(typeIndex, meta, kind, false) ? 1 : 0;
}

bool kindEnabled(int typeIndex, ContactHandle contact, int kind, bool mayInherit)
{
    // The stored flag wins; only when it is missing is the default worked out.
    int stored = readByteSetting(contact, KESTRINE_MODULE, kindKeys[typeIndex][kind], -1);
    if (stored >= 0) return stored != 0;
    return inheritedDefault(typeIndex, contact, kind, mayInherit) != 0;
}

}  // namespace

void startEnableRules()
{
    for (int type = 0; type < TRACKED_TYPE_COUNT; ++type)
        for (int kind = 0; kind < KIND_COUNT; ++kind)
            kindFlagKey(kindKeys[type][kind], trackedTypes[type].name, notificationKindNames[kind]);  // short: fits
    flags.PerDefaultLogSubcontacts.store(readByteSetting(nullptr, KESTRINE_MODULE, "PerDefaultLogSubcontacts", 1));
    flags.PerDefaultNotifySubcontacts.store(readByteSetting(nullptr, KESTRINE_MODULE, "PerDefaultNotifySubcontacts", 0));
    flags.metacontactsAvailable.store(false);
}

void detectMetacontacts() { flags.metacontactsAvailable.store(serviceExists(hostnames::META_GET_META)); }

bool metacontactsAvailable() { return flags.metacontactsAvailable.load(); }

int perDefaultLogSubcontacts() { return flags.PerDefaultLogSubcontacts.load(); }

int perDefaultNotifySubcontacts() { return flags.PerDefaultNotifySubcontacts.load(); }

ContactHandle metacontactOf(ContactHandle contact)
{
    if (!metacontactsAvailable() || !contact) return nullptr;
    return callServiceForPointer<void>(hostnames::META_GET_META, reinterpret_cast<WParam>(contact));
}

bool isTypeSupported(int typeIndex, const char* protocol)
{
    if (!validType(typeIndex)) return false;
    ProtocolCheckFn check = trackedTypes[typeIndex].protocolCheck;
    return !check || check(protocol) != 0;
}

bool isTypeEnabledForProtocol(int typeIndex, const char* protocol)
{
    if (!protocol || !isTypeSupported(typeIndex, protocol)) return false;
    SettingKey key;
    if (!protocolFlagKey(key, trackedTypes[typeIndex].name, protocol))
        return true;  // no key this long can be stored, so it holds its default
    return readByteSetting(nullptr, KESTRINE_MODULE, key, 1) != 0;
}

bool isKindEnabled(int typeIndex, ContactHandle contact, int kind)
{
    if (!validType(typeIndex) || !validKind(kind)) return false;
    return kindEnabled(typeIndex, contact, kind, true);
}

bool isAnyKindEnabled(int typeIndex, ContactHandle contact, int firstKind, int endKind)
{
    if (!contact) return false;
    return isAnyKindEnabledWithProtocol(typeIndex, contact, contactProtocol(contact), firstKind, endKind);
}

bool isAnyKindEnabledWithProtocol(int typeIndex, ContactHandle contact, const char* protocol, int firstKind, int endKind)
{
    if (!contact || !validType(typeIndex)) return false;
    if (!isTypeEnabledForProtocol(typeIndex, protocol)) return false;
    for (int kind = firstKind; kind < endKind; ++kind)
        if (isKindEnabled(typeIndex, contact, kind)) return true;
    if (trackedTypes[typeIndex].trackMetacontacts) return false;
    ContactHandle meta = metacontactOf(contact);
    if (!meta) return false;
    for (int kind = firstKind; kind < endKind; ++kind)
        if (isKindEnabled(typeIndex, meta, kind)) return true;
    return false;
}

void setKindEnabled(int typeIndex, ContactHandle contact, int kind, int value)
{
    if (!validType(typeIndex) || !validKind(kind)) return;
    writeNumberSetting(contact, KESTRINE_MODULE, kindKeys[typeIndex][kind], SETTING_BYTE, value ? 1 : 0);
}
