// The settings held in memory only: the tick counts and last statuses of
// suppression, and the last value seen of a type whose copy must not outlive
// one run of the host (Status, whose first value after a start is compared
// with offline).
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/settings_keys.h"
#include "tracking/resident_keys.h"
#include "tracking/tracked_types.h"


namespace {

void markCopy(const char* module, const char* setting)
{
    SettingKey key, name;
    if (storedCopyKey(key, module, setting) && residentName(name, key)) markSettingResident(name);
}

}  // namespace

void markFixedModuleResidentCopy(int typeIndex)
{
    const TrackedType& type = trackedTypes[typeIndex];
    if (type.residentCopy && type.module != PROTOCOL_MODULE && type.module && type.setting)
        markCopy(type.module, type.setting);
}

void markRunOnlySettingsResident()
{
    SettingKey creationResident;
    if (residentName(creationResident, CREATION_TICK_KEY)) markSettingResident(creationResident);
    int count = 0;
    ProtocolDescriptor** protocols = nullptr;
    callService(hostnames::PROTO_ENUM, reinterpret_cast<WParam>(&count), reinterpret_cast<LParam>(&protocols));
    for (int i = 0; protocols && i < count; ++i) {
        const char* name = protocols[i] ? protocols[i]->name : nullptr;
        if (!name || !*name) continue;
        // A key that would not fit is never written either: nothing to mark.
        SettingKey key, resident;
        if (connectTickKey(key, name) && residentName(resident, key)) markSettingResident(resident);
        if (lastStatusKey(key, name) && residentName(resident, key)) markSettingResident(resident);
        for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
            const TrackedType& type = trackedTypes[t];
            if (type.residentCopy && type.module == PROTOCOL_MODULE && type.setting) markCopy(name, type.setting);
        }
    }
}
