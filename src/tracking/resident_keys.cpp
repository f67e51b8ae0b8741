// Resident stored copies: the last value seen of a type whose copy must not
// outlive one run of the host (Status, whose first value after a start is
// compared with offline).
#include "host/bindings.h"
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

void markProtocolResidentCopies(const char* protocol)
{
    for (const TrackedType& type : trackedTypes)
        if (type.residentCopy && type.module == PROTOCOL_MODULE && type.setting) markCopy(protocol, type.setting);
}
